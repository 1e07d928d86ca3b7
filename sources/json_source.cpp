/*
 * Loads JSON, from bytes or a file, into an in-memory dataset. The data is either an array of
 * objects, whose columns are learned from the keys and values met, or an object that declares its
 * fields beside its rows. simdjson's on-demand parser walks the text, is rewound, and walks it
 * again to store the cells in space reserved from the first walk. The column list, its index by
 * name and the row counter serve both walks. Errors carry a line and column where the place is
 * known. Built without simdjson, both entry points raise an error instead.
 */
#include <rtfreport/platform/ustring.h>
#include <rtfreport/platform/whole_file.h>
#include <rtfreport/sources/json_source.h>
#include <rtfreport/sources/source_error.h>

#ifdef RTFREPORT_HAVE_SIMDJSON

#include <simdjson.h>

#include <unordered_map>
#include <vector>

#include <rtfreport/sources/cell_values.h>

namespace rtfreport {

namespace {

namespace od = simdjson::ondemand;

// What the values of an untyped column have been so far.
enum class JsonKind { none, string, integer, number, boolean };

// Words for the message about mixed types. Integers and other numbers read alike, as JSON has one
// number type. Merge does not pass `none`, having returned before that.
std::u16string KindText(JsonKind kind, bool plural) {
  switch (kind) {
    case JsonKind::string:
      return plural ? u"strings" : u"a string";
    case JsonKind::integer:
    case JsonKind::number:
      return plural ? u"numbers" : u"a number";
    case JsonKind::boolean:
      return plural ? u"booleans" : u"a boolean";
    case JsonKind::none:
      break;
  }
  return u"nothing";
}

// A column that held nothing but nulls is still `none` at the end and becomes a text column.
TFieldType KindType(JsonKind kind) {
  switch (kind) {
    case JsonKind::integer:
      return TFieldType::ftLargeint;
    case JsonKind::number:
      return TFieldType::ftFloat;
    case JsonKind::boolean:
      return TFieldType::ftBoolean;
    default:
      return TFieldType::ftString;
  }
}

// For an array of objects, `type` follows from `kind` once all rows are scanned; for declared
// fields it is set from the declaration and `kind` stays `none`.
struct JsonColumn {
  std::string key;
  JsonKind kind = JsonKind::none;  // untyped shape only
  TFieldType type = TFieldType::ftString;
  int64_t bytes = 0;  // all its texts together, to reserve the arena once
};

// Together with equal_to<>, the is_transparent tag lets the index be searched by a string_view,
// without building a std::string for each key.
struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
};

// One load over one document, in two passes: the first learns the columns
// and sizes and checks the values, the second fills the dataset.
class JsonLoader {
 public:
  // Both arguments are kept by reference and must outlive the loader.
  JsonLoader(const simdjson::padded_string& json, const std::string& path)
      : FJson(json), FPath(path) {}

  std::unique_ptr<TMemoryDataSet> Load(std::u16string name, const TFormatSettings& fs);

 private:
  // document -> array-of-objects | "{" "fields" ":" fields "," "rows" ":" rows "}"
  void ScanObjects(od::array rows);
  void FillObjects(od::array rows, TMemoryDataSet& dataSet);
  void ReadFields(od::object document);
  template <bool kFill>
  void WalkTypedRows(od::array rows, TMemoryDataSet* dataSet);
  template <bool kFill>
  void TypedValue(int32_t col, od::value value, TMemoryDataSet* dataSet);

  int32_t ColumnOf(std::string_view key, int32_t predicted) const;
  void Merge(JsonColumn& column, JsonKind kind, const char* at);
  void CheckTrailing();

  // Unwraps a simdjson result or raises its error. Fail does not return, so callers only see a
  // value that was set.
  template <typename T, typename R>
  T Take(R&& result) {
    T value;
    if (auto error = std::move(result).get(value)) Fail(error);  // get() consumes
    return value;
  }
  od::array TopArray(od::value value, const char* what);
  std::u16string Row() const { return u"row " + IntToStr(FRow) + u": "; }
  // The bytes of a string value as it stands, quotes included; one beyond
  // the cell limit is refused before it is unescaped.
  int64_t StringBytes(od::value& value, const char* at) const {
    const size_t size = value.raw_json_token().size();
    if (size > kMaxCellBytes + 2) Fail(at, Row() + std::u16string(kCellTooLong));
    return static_cast<int64_t>(size);
  }

  [[noreturn]] void Fail(simdjson::error_code error);
  [[noreturn]] void Fail(const char* at, std::u16string_view reason) const;

  const simdjson::padded_string& FJson;
  const std::string& FPath;
  // Declared before FDoc, which works on the parser's buffers, and so destroyed after it.
  od::parser FParser;
  od::document FDoc;
  std::vector<JsonColumn> FColumns;
  std::unordered_map<std::string, int32_t, KeyHash, std::equal_to<>> FColumnIndex;
  bool FIterating = false;  // FDoc can tell positions
  int64_t FRow = 0;         // 1-based, of the row being read
  int64_t FRecords = 0;
  std::string FScratch;
  std::u16string FReason;
};

std::unique_ptr<TMemoryDataSet> JsonLoader::Load(std::u16string name, const TFormatSettings& fs) {
  FDoc = Take<od::document>(FParser.iterate(FJson));
  // Set only after iterate() has succeeded; until then Fail must not ask FDoc for a place.
  FIterating = true;
  bool typed = Take<od::json_type>(FDoc.type()) == od::json_type::object;
  if (typed) {
    ReadFields(Take<od::object>(FDoc.get_object()));
  } else if (Take<od::json_type>(FDoc.type()) == od::json_type::array) {
    ScanObjects(Take<od::array>(FDoc.get_array()));
    CheckTrailing();
  } else {
    Fail(nullptr, u"expected an array of objects, or an object with \"fields\" and \"rows\"");
  }

  auto dataSet = std::make_unique<TMemoryDataSet>();
  dataSet->SetName(std::move(name));
  dataSet->SetFormatSettings(fs);
  // Added in the order of FColumns, so one column number serves both the list and the dataset.
  for (auto& column : FColumns) dataSet->AddField(FromUtf8(column.key), column.type);
  dataSet->Reserve(FRecords);
  for (int32_t col = 0; col < static_cast<int32_t>(FColumns.size()); ++col) {
    // Declared fields of other types may have counted bytes as well; only text columns use the
    // sum.
    if (FieldKindOf(FColumns[col].type) == TFieldKind::fkText) {
      dataSet->ReserveData(col, FColumns[col].bytes);
    }
  }

  // Rewinding also lets the parser reuse its string buffer, so views unescaped in the first pass
  // are no longer valid; the column names were copied for this reason. The row number restarts so
  // that errors of the second pass name the right row.
  FDoc.rewind();
  FRow = 0;
  if (typed) {
    od::object document = Take<od::object>(FDoc.get_object());
    WalkTypedRows<true>(TopArray(Take<od::value>(document["rows"]), "rows"), dataSet.get());
  } else {
    FillObjects(Take<od::array>(FDoc.get_array()), *dataSet);
  }
  dataSet->First();
  return dataSet;
}

// --- array of objects ---------------------------------------------------------

int32_t JsonLoader::ColumnOf(std::string_view key, int32_t predicted) const {
  // Rows usually repeat one key order: try the column after the last one.
  if (predicted < static_cast<int32_t>(FColumns.size()) && FColumns[predicted].key == key) {
    return predicted;
  }
  // A key out of the usual order costs one hash look-up. On -1, ScanObjects adds a column, while a
  // row of declared fields is refused.
  auto it = FColumnIndex.find(key);
  return it == FColumnIndex.end() ? -1 : it->second;
}

// Nulls arrive as `none` and change nothing. A column holding 1, null, 2.5 goes from none to
// integer, stays integer, then widens to number, and a later 3 does not narrow it. A string after
// that raises the error, as a boolean would.
void JsonLoader::Merge(JsonColumn& column, JsonKind kind, const char* at) {
  if (kind == JsonKind::none || column.kind == kind) return;
  if (column.kind == JsonKind::none) {
    column.kind = kind;
    return;
  }
  auto isNumber = [](JsonKind k) { return k == JsonKind::integer || k == JsonKind::number; };
  if (isNumber(column.kind) && isNumber(kind)) {
    column.kind = JsonKind::number;
    return;
  }
  Fail(at, Row() + u"\"" + FromUtf8(column.key) + u"\" is " + KindText(kind, false) +
               u", but earlier rows hold " + KindText(column.kind, true));
}

// Columns stand in the order their keys are first met, and a row may lack some of them. After
// {"a":1}, the row {"b":2,"a":3} starts with prediction 0, which is "a"; "b" is unknown and
// becomes column 1. The prediction is then 2, past the end, so "a" is found as 0 through the
// index.
void JsonLoader::ScanObjects(od::array rows) {
  for (auto element : rows) {
    ++FRow;
    od::value row = Take<od::value>(element);
    // The place is noted before the value is read, as reading moves the parser on.
    const char* rowAt = row.raw_json_token().data();
    if (Take<od::json_type>(row.type()) != od::json_type::object) {
      Fail(rowAt, u"row " + IntToStr(FRow) + u" is not an object");
    }
    int32_t predicted = 0;
    for (auto member : Take<od::object>(row.get_object())) {
      od::field field = Take<od::field>(member);
      std::string_view key = Take<std::string_view>(field.unescaped_key());
      int32_t col = ColumnOf(key, predicted);
      if (col < 0) {
        col = static_cast<int32_t>(FColumns.size());
        // The key is a view into the parser's buffer, so the column and the index each keep a
        // copy.
        FColumns.push_back(JsonColumn{std::string(key)});
        FColumnIndex.emplace(key, col);
      }
      predicted = col + 1;
      od::value value = field.value();
      const char* at = value.raw_json_token().data();
      JsonKind kind = JsonKind::none;
      switch (Take<od::json_type>(value.type())) {
        case od::json_type::string:
          kind = JsonKind::string;
          FColumns[col].bytes += StringBytes(value, at);
          break;
        case od::json_type::number:
          // Only numbers that fit int64_t count as integers. 2.0 is a number, and so is
          // 9223372036854775808, one past the largest int64_t; either one makes the whole column
          // floating-point.
          kind = Take<od::number_type>(value.get_number_type()) == od::number_type::signed_integer
                     ? JsonKind::integer
                     : JsonKind::number;
          break;
        case od::json_type::boolean:
          // type() goes by the first character, so the token is read, and its value dropped, to
          // have a misspelt one such as "trux" refused in this pass.
          Take<bool>(value.get_bool());
          kind = JsonKind::boolean;
          break;
        case od::json_type::null:
          Take<bool>(value.is_null());
          break;
        default:
          Fail(at, Row() + u"\"" + FromUtf8(key) + u"\" holds an array or object; only " +
                       u"strings, numbers, booleans and null can be cells");
      }
      Merge(FColumns[col], kind, at);
    }
  }
  FRecords = FRow;
  // Types wait until all rows are seen, since a single 2.5 in the last row still turns an integer
  // column into a number column.
  for (auto& column : FColumns) column.type = KindType(column.kind);
}

// Relies on ScanObjects having passed over the same text: each key has its column and each value
// that is not null fits its column's kind, so neither is tested again. For a null or an absent
// key, the cell stays as Append left it.
void JsonLoader::FillObjects(od::array rows, TMemoryDataSet& dataSet) {
  for (auto element : rows) {
    ++FRow;
    dataSet.Append();
    int32_t predicted = 0;
    od::object row = Take<od::object>(Take<od::value>(element).get_object());
    for (auto member : row) {
      od::field field = Take<od::field>(member);
      int32_t col = ColumnOf(Take<std::string_view>(field.unescaped_key()), predicted);
      predicted = col + 1;
      od::value value = field.value();
      if (Take<od::json_type>(value.type()) == od::json_type::null) continue;
      switch (FColumns[col].kind) {
        case JsonKind::string:
          dataSet.SetStringUtf8(col, Take<std::string_view>(value.get_string()));
          break;
        case JsonKind::integer:
          dataSet.SetInteger(col, Take<int64_t>(value.get_int64()));
          break;
        case JsonKind::number:
          // get_double() reads whole numbers too, so in a column holding 1 and 2.5 the 1 is stored
          // as 1.0.
          dataSet.SetFloat(col, Take<double>(value.get_double()));
          break;
        case JsonKind::boolean:
          dataSet.SetBoolean(col, Take<bool>(value.get_bool()));
          break;
        // Not reached: such a column has only nulls, which were skipped above.
        case JsonKind::none:
          break;
      }
    }
  }
}

// --- {"fields": [...], "rows": [...]} -----------------------------------------

od::array JsonLoader::TopArray(od::value value, const char* what) {
  const char* at = value.raw_json_token().data();
  if (Take<od::json_type>(value.type()) != od::json_type::array) {
    Fail(at, u"\"" + Ascii(what) + u"\" must be an array");
  }
  return Take<od::array>(value.get_array());
}

// fields -> "[" { "{" "name" ":" string [ "," "type" ":" string ] "}" } "]"
void JsonLoader::ReadFields(od::object document) {
  // Declares the columns, then makes the first pass over the rows. The order matters, because the
  // walk checks each row against the finished column list.
  od::value fields;
  if (document["fields"].get(fields)) Fail(nullptr, u"the object has no \"fields\" array");
  for (auto element : TopArray(fields, "fields")) {
    od::value item = Take<od::value>(element);
    const char* at = item.raw_json_token().data();
    // Counted from 1. Each earlier element has either added a column or raised an error, so the
    // size gives the place.
    const std::u16string number = IntToStr(static_cast<int64_t>(FColumns.size()) + 1);
    // The members in their order, each step checked: the parser's look-up by
    // key goes back over what it passed, and in malformed JSON that walk
    // is not checked (it crashed, or worse).
    od::object object;
    // A field without "type" is a string field.
    std::string_view name, typeName = "string";
    // Tells a missing name from an empty one, which gets past this check.
    bool named = false;
    if (item.get_object().get(object)) Fail(at, u"field " + number + u" needs a \"name\" string");
    for (auto member : object) {
      od::field field = Take<od::field>(member);
      const std::string_view key = Take<std::string_view>(field.unescaped_key());
      // Members other than these two are passed over.
      if (key == "name") {
        if (field.value().get_string().get(name))
          Fail(at, u"field " + number + u" needs a \"name\" string");
        named = true;
      } else if (key == "type" && field.value().get_string().get(typeName)) {
        Fail(at, u"the \"type\" of field " + number + u" must be a string");
      }
    }
    if (!named) Fail(at, u"field " + number + u" needs a \"name\" string");
    JsonColumn column{std::string(name)};
    if (!FieldTypeFromName(typeName, column.type)) {
      Fail(at, u"unknown type " + QuoteCell(typeName) + u" of field " + number);
    }
    // The index stores the place the column takes in the push_back below, and copies the key
    // before `column` is moved. Names must differ exactly: "Id" and "id" are two fields.
    if (!FColumnIndex.emplace(column.key, static_cast<int32_t>(FColumns.size())).second) {
      Fail(at, u"field " + number + u" repeats the name " + QuoteCell(name));
    }
    FColumns.push_back(std::move(column));
  }
  od::value rows;
  // Found by key, so "rows" may also stand before "fields" in the text.
  if (document["rows"].get(rows)) Fail(nullptr, u"the object has no \"rows\" array");
  WalkTypedRows<false>(TopArray(rows, "rows"), nullptr);
  FRecords = FRow;
}

// rows -> "[" { "[" value { "," value } "]" | "{" { name ":" value } "}" } "]"
template <bool kFill>
void JsonLoader::WalkTypedRows(od::array rows, TMemoryDataSet* dataSet) {
  // One walk serves both passes, so they accept the same row shapes. With kFill false, values are
  // checked and measured and there is no dataset; with kFill true, they are stored.
  const int32_t count = static_cast<int32_t>(FColumns.size());
  for (auto element : rows) {
    ++FRow;
    // Compiled only into the filling pass; in the other one `dataSet` is null.
    if constexpr (kFill) dataSet->Append();
    od::value row = Take<od::value>(element);
    const char* rowAt = row.raw_json_token().data();
    od::json_type type = Take<od::json_type>(row.type());
    if (type == od::json_type::array) {
      int32_t found = 0;
      for (auto item : Take<od::array>(row.get_array())) {
        od::value value = Take<od::value>(item);
        // Values beyond the last column are counted but not read, so the message gives the full
        // number: five values for three fields give "expected 3 values, found 5".
        if (found < count) TypedValue<kFill>(found, value, dataSet);
        ++found;
      }
      if (found != count) {
        Fail(rowAt, Row() + u"expected " + IntToStr(count) + u" values, found " + IntToStr(found));
      }
    } else if (type == od::json_type::object) {
      // Unlike an array, an object may leave fields out and give them in any order; only an
      // unknown name is refused.
      int32_t predicted = 0;
      for (auto member : Take<od::object>(row.get_object())) {
        od::field field = Take<od::field>(member);
        std::string_view key = Take<std::string_view>(field.unescaped_key());
        int32_t col = ColumnOf(key, predicted);
        if (col < 0) Fail(rowAt, Row() + u"unknown field " + QuoteCell(key));
        predicted = col + 1;
        TypedValue<kFill>(col, field.value(), dataSet);
      }
    } else {
      Fail(rowAt, u"row " + IntToStr(FRow) + u" is neither an array nor an object");
    }
  }
}

// A value of a typed column: strings read as CSV cells are, numbers and
// booleans from their JSON text.
template <bool kFill>
void JsonLoader::TypedValue(int32_t col, od::value value, TMemoryDataSet* dataSet) {
  JsonColumn& column = FColumns[col];
  // Taken before the value is read, so that a later error can point to its start.
  const char* at = value.raw_json_token().data();
  std::string_view text;
  switch (Take<od::json_type>(value.type())) {
    case od::json_type::null:
      return;
    case od::json_type::string:
      // The first pass only measures a string. It is converted in the second, so text that does
      // not fit its column's type is reported from there.
      if constexpr (!kFill) {
        column.bytes += StringBytes(value, at);
        return;
      }
      text = Take<std::string_view>(value.get_string());
      break;
    case od::json_type::number:
    case od::json_type::boolean:
      // Read once so that a malformed token fails as the parser sees it.
      if (Take<od::json_type>(value.type()) == od::json_type::number) {
        Take<double>(value.get_double());
      } else {
        Take<bool>(value.get_bool());
      }
      // The raw token can run on over blanks up to the next comma or bracket, so these are cut
      // off: "12 " becomes "12". The number is passed on as written, not as the double read above.
      text = value.raw_json_token();
      while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
      // This also runs in the second pass, but Load uses the sum only before that, to reserve
      // space.
      column.bytes += static_cast<int64_t>(text.size());
      break;
    default:
      Fail(at, Row() + u"\"" + FromUtf8(column.key) + u"\" holds an array or object");
  }
  if constexpr (kFill) {
    // FScratch and FReason are members so that their memory is reused from cell to cell; FReason
    // is read only after a failure.
    if (!StoreCellText(*dataSet, col, column.type, text, FScratch, FReason)) {
      Fail(at, Row() + FReason);
    }
  }
}

// --- errors -------------------------------------------------------------------

void JsonLoader::CheckTrailing() {
  // current_location() gives an error once the text is used up, so success here means that
  // something follows the closing bracket, as in "[] x".
  const char* at = nullptr;
  if (!FDoc.current_location().get(at)) Fail(at, u"unexpected text after the data");
}

void JsonLoader::Fail(simdjson::error_code error) {
  const char* at = nullptr;
  // With no place to be had, `at` is null and the message goes out without line and column.
  if (!FIterating || FDoc.current_location().get(at)) at = nullptr;
  Fail(at, Ascii(simdjson::error_message(error)));
}

void JsonLoader::Fail(const char* at, std::u16string_view reason) const {
  const char* begin = FJson.data();
  // A place just past the last byte is still accepted, for text that ends too early.
  if (at == nullptr || at < begin || at > begin + FJson.size()) {
    throw DataSourceError(FPath, reason);
  }
  int64_t line = 1, column = 1;
  for (const char* p = begin; p < at; ++p) {
    if (*p == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  throw DataSourceError(FPath, line, column, reason);
}

}  // namespace

std::unique_ptr<TMemoryDataSet> ParseJsonDataSet(std::string_view bytes, const std::string& path,
                                                 std::u16string name, const TFormatSettings& fs) {
  // simdjson reads some bytes past the end of its input, so the text is copied into a buffer with
  // padding.
  simdjson::padded_string json(bytes);
  return JsonLoader(json, path).Load(std::move(name), fs);
}

std::unique_ptr<TMemoryDataSet> LoadJsonDataSet(const std::string& path, std::u16string name,
                                                const TFormatSettings& fs) {
  simdjson::padded_string json;
  // The file is read straight into the padded buffer, which saves the copy ParseJsonDataSet makes.
  ReadWholeFile(path, [&](size_t size) {
    json = simdjson::padded_string(size);
    return json.data();
  });
  return JsonLoader(json, path).Load(std::move(name), fs);
}

}  // namespace rtfreport

#else  // configured with RTFREPORT_JSON=OFF

namespace rtfreport {

namespace {
// Both functions keep their signatures in this build, so callers compile and link unchanged, and
// the error comes only when JSON is asked for. As this never returns, they need no return
// statement.
[[noreturn]] void NoJson(const std::string& path) {
  throw DataSourceError(path,
                        u"JSON files cannot be read: this build has no JSON support "
                        u"(it was configured with -DRTFREPORT_JSON=OFF; rebuild with "
                        u"RTFREPORT_JSON=ON and libsimdjson-dev installed)");
}
}  // namespace

std::unique_ptr<TMemoryDataSet> ParseJsonDataSet(std::string_view, const std::string& path,
                                                 std::u16string, const TFormatSettings&) {
  NoJson(path);
}

std::unique_ptr<TMemoryDataSet> LoadJsonDataSet(const std::string& path, std::u16string,
                                                const TFormatSettings&) {
  NoJson(path);
}

}  // namespace rtfreport

#endif
