// What the database loaders share: telling pictures among blobs, and the
// date forms databases store.
#pragma once

#include <string_view>

#include <rtfreport/platform/memory_dataset.h>

namespace rtfreport {

// Bytes that begin as a PNG, JPEG, GIF, BMP, placeable WMF or EMF file.
bool IsPictureBytes(std::string_view bytes);

// Every blob column of `dataSet` whose cells that are not null all hold
// pictures, and at least one does, becomes a graphic column. The cursor
// ends on the first record.
void MarkPictureColumns(TMemoryDataSet& dataSet);

// Seconds since 1970-01-01 and Julian day numbers as days since 1899-12-30.
inline double UnixTimeToDateTime(double seconds) {
  return 25569.0 + seconds / 86400.0;
}
inline double JulianDayToDateTime(double day) {
  return day - 2415018.5;
}

}  // namespace rtfreport
