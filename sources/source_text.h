// The text that names a data source, as `-d NAME=SOURCE` and OpenDataSource
// take it:
//
//   LOCATION[?KEY=VALUE[&KEY=VALUE]...]
//
// LOCATION is a file, its kind told by its extension (.csv, .json, .db,
// .sqlite, .sqlite3, .mdb, .accdb, in any case), or a postgresql:// (or
// postgres://) connection URI. The keys are table, sql, master and link;
// a URI may carry further parameters, which go to the connection.
//
// A value runs to the next "&" that starts another KEY= and is taken as
// written, without %-decoding, so that ?sql= holds any SQL text (a "%" of
// LIKE, an "&" in a string) as long as no "&WORD=" stands inside it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rtfreport {

enum class TSourceKind { skCsv, skJson, skSqlite, skAccess, skPostgres };

struct TSourceText {
  TSourceKind kind = TSourceKind::skCsv;
  // The file, or the URI to connect with (its own parameters kept, ours
  // taken out; the password kept).
  std::string location;
  // The whole text with any password removed: what messages name.
  std::string shown;
  std::optional<std::string> table, sql, master, link;
  // The passwords the text holds, for taking them out of messages that
  // might echo them.
  std::vector<std::string> passwords;
};

// Raises EDataSourceError "SOURCE: REASON" for a text that names no known
// kind of source or whose parameters do not fit it.
TSourceText ParseSourceText(std::string_view text);

// `text` with the password of a URI's user information and any
// "password=" parameter removed.
std::string WithoutPassword(std::string_view text);

// Whether `text` looks like a connection URI rather than a file.
bool IsPostgresUri(std::string_view text);

}  // namespace rtfreport
