/*
 * Turns the text that names a data source into a TSourceText. ParseSourceText first builds the
 * password-free form that its errors show, then splits off the query, keeps the four parameters of
 * its own and, for a PostgreSQL URI, puts the others back on the location. The kind comes from the
 * URI scheme or the file extension, and CheckParams runs last because its rules depend on that
 * kind. SplitParams serves both the parsing and the password removal, so both cut the parameters
 * at the same places.
 */
#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include <rtfreport/platform/ustring.h>
#include <rtfreport/sources/source_error.h>
#include <rtfreport/sources/source_text.h>

namespace rtfreport {

namespace {

std::string LowerCaseAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Only `text` is folded to lower case, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool IsKeyChar(char c, bool first) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         (!first && c >= '0' && c <= '9');
}

// Whether a parameter KEY= starts at `pos`.
bool KeyStartsAt(std::string_view query, size_t pos) {
  // The key needs at least one character and an "=" right after it: "b=1" starts a parameter,
  // while "=1", "b =1" and "1b=1" do not.
  size_t i = pos;
  while (i < query.size() && IsKeyChar(query[i], i == pos)) ++i;
  return i > pos && i < query.size() && query[i] == '=';
}

struct Param {
  std::string key;
  std::string value;
};

// KEY=VALUE pairs; a value ends at an "&" that starts another KEY=.
std::vector<Param> SplitParams(std::string_view query) {
  std::vector<Param> params;
  size_t start = 0;
  while (start < query.size()) {
    size_t end = start;
    // In "sql=SELECT a&b FROM t&link=id" the first "&" is followed by "b" and a space, so the
    // search goes on; the second is followed by "link=" and ends the value "SELECT a&b FROM t".
    for (;;) {
      end = query.find('&', end);
      if (end == std::string_view::npos || KeyStartsAt(query, end + 1)) break;
      ++end;
    }
    // With no "&" left, `end` is npos and substr limits the oversized count to the rest of the
    // query.
    std::string_view item = query.substr(start, end - start);
    size_t eq = item.find('=');
    if (eq == std::string_view::npos)
      params.push_back(Param{std::string(item), ""});
    else
      params.push_back(Param{std::string(item.substr(0, eq)), std::string(item.substr(eq + 1))});
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return params;
}

// The match is case-sensitive: "Table" is not ours, so it goes to the connection of a URI and is
// an error for a file.
std::optional<std::string>* OurParam(TSourceText& source, std::string_view key) {
  if (key == "table") return &source.table;
  if (key == "sql") return &source.sql;
  if (key == "master") return &source.master;
  if (key == "link") return &source.link;
  return nullptr;
}

bool KindOfFile(std::string_view path, TSourceKind& kind) {
  const std::string ext =
      LowerCaseAscii(std::filesystem::path(std::string(path)).extension().string());
  if (ext == ".csv")
    kind = TSourceKind::skCsv;
  else if (ext == ".json")
    kind = TSourceKind::skJson;
  else if (ext == ".db" || ext == ".sqlite" || ext == ".sqlite3")
    kind = TSourceKind::skSqlite;
  else if (ext == ".mdb" || ext == ".accdb")
    kind = TSourceKind::skAccess;
  else
    return false;
  return true;
}

// Expects s.kind and s.shown to be set. An absent parameter and an empty one differ here:
// "?table=" passes the test for presence and is then refused as empty.
void CheckParams(const TSourceText& s) {
  auto fail = [&](std::u16string_view reason) { throw DataSourceError(s.shown, reason); };
  if (s.master.has_value() != s.link.has_value())
    fail(s.master ? u"?master= needs ?link=FIELD (or link=MASTERFIELD:DETAILFIELD)"
                  : u"?link= needs ?master=DATASET");
  if (s.master && s.master->empty()) fail(u"?master= names no dataset");
  if (s.link && (s.link->empty() || s.link->front() == ':' || s.link->back() == ':'))
    fail(u"?link= expects FIELD or MASTERFIELD:DETAILFIELD");
  switch (s.kind) {
    case TSourceKind::skCsv:
    case TSourceKind::skJson:
      if (s.table || s.sql) fail(u"?table= and ?sql= are for database sources");
      break;
    case TSourceKind::skAccess:
      if (s.sql) fail(u"an Access database is read by ?table=, not ?sql=");
      if (!s.table) fail(u"an Access database needs ?table=TABLE");
      break;
    case TSourceKind::skSqlite:
    case TSourceKind::skPostgres:
      if (s.table && s.sql) fail(u"give ?table= or ?sql=, not both");
      if (!s.table && !s.sql) fail(u"a database needs ?table=TABLE or ?sql=QUERY");
      break;
  }
  if (s.table && s.table->empty()) fail(u"?table= names no table");
  if (s.sql && s.sql->empty()) fail(u"?sql= holds no query");
}

}  // namespace

bool IsPostgresUri(std::string_view text) {
  return StartsWithNoCase(text, "postgresql://") || StartsWithNoCase(text, "postgres://");
}

std::string WithoutPassword(std::string_view text) {
  std::string out(text);
  size_t scheme = out.find("://");
  if (scheme != std::string::npos) {
    // user:password@host: the user information ends at the last "@" before
    // the path, query or end.
    size_t authority = scheme + 3;
    size_t authorityEnd = out.find_first_of("/?", authority);
    if (authorityEnd == std::string::npos) authorityEnd = out.size();
    size_t at = out.rfind('@', authorityEnd);
    if (at != std::string::npos && at >= authority) {
      size_t colon = out.find(':', authority);
      if (colon != std::string::npos && colon < at) out.erase(colon, at - colon);
    }
  }
  size_t query = out.find('?');
  if (query == std::string::npos) return out;
  std::string kept = out.substr(0, query);
  char separator = '?';
  // The query is rebuilt from its parts, so a parameter written without "=" comes out with one.
  // The first parameter kept gets the "?", even when a password stood before it.
  for (const Param& p : SplitParams(std::string_view(out).substr(query + 1))) {
    if (LowerCaseAscii(p.key) == "password") continue;
    kept += separator + p.key + "=" + p.value;
    separator = '&';
  }
  return kept;
}

TSourceText ParseSourceText(std::string_view text) {
  TSourceText s;
  s.shown = WithoutPassword(text);
  const size_t question = text.find('?');
  const std::string_view location = text.substr(0, question);
  const std::string_view query =
      question == std::string_view::npos ? std::string_view() : text.substr(question + 1);
  std::string extra;  // a URI's own parameters
  const bool uri = IsPostgresUri(text);
  for (Param& p : SplitParams(query)) {
    if (auto* ours = OurParam(s, p.key)) {
      if (ours->has_value())
        throw DataSourceError(s.shown, u"?" + FromUtf8(p.key) + u"= is given twice");
      *ours = std::move(p.value);
    } else if (uri) {
      extra += (extra.empty() ? "?" : "&") + p.key + "=" + p.value;
    } else {
      throw DataSourceError(
          s.shown, u"unknown parameter '" + FromUtf8(p.key) + u"' (table, sql, master or link)");
    }
  }
  if (uri) {
    s.kind = TSourceKind::skPostgres;
    // IsPostgresUri has matched the scheme, so "://" is present. Below, min turns a missing "/" or
    // "?" into the end of the text.
    const size_t authority = text.find("://") + 3;
    const size_t authorityEnd = std::min(text.find_first_of("/?", authority), text.size());
    const size_t at = text.rfind('@', authorityEnd);
    const size_t colon = text.find(':', authority);
    // A missing colon is npos, which is greater than `at`, so the test fails and no password is
    // recorded.
    if (at != std::string_view::npos && at >= authority && colon < at)
      s.passwords.emplace_back(text.substr(colon + 1, at - colon - 1));
    for (const Param& p : SplitParams(extra.empty() ? "" : std::string_view(extra).substr(1)))
      if (LowerCaseAscii(p.key) == "password") s.passwords.push_back(p.value);
    s.location = std::string(location) + extra;
  } else {
    if (!KindOfFile(location, s.kind))
      throw DataSourceError(
          s.shown,
          u"unknown data source type (expected .csv, .json, .db, .sqlite, .sqlite3, .mdb, "
          u".accdb or a postgresql:// URI)");
    s.location = std::string(location);
  }
  CheckParams(s);
  return s;
}

}  // namespace rtfreport
