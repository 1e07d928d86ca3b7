#include <rtfreport/sources/db_values.h>

namespace rtfreport {

bool IsPictureBytes(std::string_view b) {
  auto starts = [&](std::string_view magic) { return b.substr(0, magic.size()) == magic; };
  if (starts("\x89PNG\r\n\x1A\n") || starts("\xFF\xD8\xFF") || starts("GIF87a") ||
      starts("GIF89a") || starts("\xD7\xCD\xC6\x9A"))
    return true;
  // A BMP file header is 14 bytes and its info header follows.
  if (starts("BM") && b.size() > 14 + 4) return true;
  // EMF: record type 1 (the header) and " EMF" at offset 40.
  return starts(std::string_view("\x01\x00\x00\x00", 4)) && b.size() > 44 &&
         b.substr(40, 4) == " EMF";
}

void MarkPictureColumns(TMemoryDataSet& dataSet) {
  for (int32_t col = 0; col < dataSet.FieldCount(); ++col) {
    if (dataSet.Fields(col).DataType() != TFieldType::ftBlob) continue;
    bool any = false, all = true;
    for (dataSet.First(); all && !dataSet.Eof(); dataSet.Next()) {
      const TField& field = dataSet.Fields(col);
      if (field.IsNull()) continue;
      any = true;
      all = IsPictureBytes(field.AsBytes());
    }
    if (any && all) dataSet.RetypeField(col, TFieldType::ftGraphic);
  }
  dataSet.First();
}

}  // namespace rtfreport
