/*
 * Splits an output pattern once into text, number and field parts, then joins them into a file
 * name for each record. The constructor does the checking and raises a usage error for a pattern
 * it cannot resolve. NameOf reads the fields as they stand at the call, so the dataset must
 * already be on the wanted record. Field values are made independent of the locale and cleaned for
 * use in a path, while typed text goes in unchanged.
 */
#include "cli/batch_names.h"

#include <cstdio>

#include "cli/cli_options.h"
#include <rtfreport/platform/date_time.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport::cli {

namespace {

[[noreturn]] void Fail(const std::string& text) {
  throw EUsageError(FromUtf8("-o: " + text));
}

bool IsDateType(TFieldType type) {
  return type == TFieldType::ftDate || type == TFieldType::ftTime || type == TFieldType::ftDateTime;
}

// Dates as the ISO form with "_" and "-" for the separators a file name
// cannot hold; midnight leaves the time out.
std::u16string DateText(double value, TFieldType type) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  DecodeDate(value, y, mo, d);
  DecodeTime(value, h, mi, s, ms);
  char text[40];
  // Milliseconds are not written, so values that differ only there give the same text. 14:30 on 5
  // March 2024 gives 2024-03-05_14-30-00.
  if (type == TFieldType::ftTime)
    std::snprintf(text, sizeof text, "%02d-%02d-%02d", h, mi, s);
  else if (h == 0 && mi == 0 && s == 0)
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, mo, d);
  else
    std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d", y, mo, d, h, mi, s);
  return FromUtf8(text);
}

// The same text on every machine: names must agree between the shards of
// a batch, whatever their locales.
std::u16string FieldText(const TField& field) {
  // SafeNamePart turns this empty text into "_".
  if (field.IsNull()) return u"";
  if (IsDateType(field.DataType())) return DateText(field.AsDateTime(), field.DataType());
  static const TFormatSettings invariant;
  return field.AsStringIn(invariant);
}

bool UnsafeInName(char16_t c) {
  return c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' ||
         c == u'"' || c == u'<' || c == u'>' || c == u'|';
}

}  // namespace

std::string SafeNamePart(std::u16string_view value, bool atStart) {
  // Without this, an empty field in "{City}/{#}.doc" would leave "/1.doc", a path from the root.
  if (value.empty()) return "_";
  std::u16string safe(value);
  for (char16_t& c : safe)
    if (UnsafeInName(c)) c = u'_';
  // A leading dot would hide the file, and "." or ".." would name a folder.
  for (size_t i = 0; atStart && i < safe.size() && safe[i] == u'.'; ++i) safe[i] = u'_';
  return ToUtf8(safe);
}

TBatchNames::TBatchNames(std::string_view pattern, TDataSet& records) {
  std::string text;
  auto flushText = [&] {
    if (!text.empty()) FParts.push_back(Part{Part::Kind::Text, std::move(text), nullptr});
    text.clear();
  };
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // Tested before single braces, so "{{#}}" comes out as the text "{#}" and not as a number.
    if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
      text += c;
      ++i;
      continue;
    }
    if (c == '}')
      Fail("a '}' closes no '{' in '" + std::string(pattern) + "' (write }} for a brace)");
    if (c != '{') {
      text += c;
      continue;
    }
    const size_t close = pattern.find('}', i);
    if (close == std::string_view::npos)
      Fail("a '{' is not closed in '" + std::string(pattern) + "' (write {{ for a brace)");
    std::string name = ToUtf8(Trim(FromUtf8(pattern.substr(i + 1, close - i - 1))));
    // The loop's own step then moves past the closing brace.
    i = close;
    flushText();
    if (name == "#") {
      FParts.push_back(Part{Part::Kind::Number, "", nullptr});
      continue;
    }
    // Only the first dot splits, so "C.a.b" asks dataset C for the field "a.b".
    const size_t dot = name.find('.');
    if (dot != std::string::npos) {
      if (!SameText(FromUtf8(name.substr(0, dot)), records.Name()))
        Fail("{" + name + "}: only fields of " + ToUtf8(records.Name()) +
             ", the dataset of --each, can name a report");
      name = name.substr(dot + 1);
    }
    TField* field = records.FindField(FromUtf8(name));
    if (field == nullptr) Fail("{" + name + "}: " + ToUtf8(records.Name()) + " has no such field");
    if (FieldKindOf(field->DataType()) == TFieldKind::fkBytes)
      Fail("{" + name + "}: a field of bytes cannot name a report");
    // The pointer is borrowed, so the dataset's fields must outlive this object.
    FParts.push_back(Part{Part::Kind::Field, "", field});
  }
  flushText();
}

std::string TBatchNames::NameOf(int64_t number) const {
  std::string name;
  for (const Part& part : FParts) {
    // In "{Country}/{City}.doc" both fields count as starts; in "x{City}" the field does not, and
    // its leading dots stay.
    const bool atStart = name.empty() || name.back() == '/';
    switch (part.kind) {
      case Part::Kind::Text:
        name += part.text;
        break;
      case Part::Kind::Number:
        name += std::to_string(number);
        break;
      case Part::Kind::Field:
        name += SafeNamePart(FieldText(*part.field), atStart);
        break;
    }
  }
  return name;
}

}  // namespace rtfreport::cli
