// The twelve format functions a keyword may be wrapped in, as data: the
// parser checks argument counts against it, the compile pass checks what a
// wrapped function call returns against `argtype`, and the number formatter
// takes its style from `floatformat`.
#pragma once

#include <array>
#include <cstdint>

#include <rtfreport/engine/core/conscom.h>

namespace rtfreport {

// Row numbers of the format table; `fmtnumber` of TQvFieldFormat holds one.
enum TQvFormatRow : int32_t {
  fmtNOFORMAT = 0,  // no format function
  fmtFEXP = 1,
  fmtFFIX = 2,
  fmtFNUM = 3,
  fmtFCUR = 4,
  fmtFIMG = 5,
  fmtFLNK = 6,
  fmtFFIXR = 7,
  fmtFNUMR = 8,
  fmtFDTM = 9,
  fmtFBOOL = 10,
  fmtFRTF = 11,
};
inline constexpr int32_t FormatRowCount = 12;

namespace format_table_detail {
using enum TFloatFormat;
// Result kinds as bits of TQvUDFResultTypes.
inline constexpr unsigned long long kVar = 1ull << udfrTQvReportVariable;
inline constexpr unsigned long long kPic = 1ull << udfrTPicture;
}  // namespace format_table_detail

// `floatformat` matters only where `isfloat` is true.
inline constexpr std::array<TQvBaseFormatIDs, FormatRowCount> FormatTable = [] {
  using namespace format_table_detail;
  return std::array<TQvBaseFormatIDs, FormatRowCount>{{
      {fmtNOFORMAT, u"NOFORMAT", 1, 1, TQvUDFResultTypes(), false, ffGeneral},
      {fmtFEXP, u"FEXP", 1, 2, TQvUDFResultTypes(kVar), true, ffExponent},
      {fmtFFIX, u"FFIX", 1, 2, TQvUDFResultTypes(kVar), true, ffFixed},
      {fmtFNUM, u"FNUM", 1, 2, TQvUDFResultTypes(kVar), true, ffNumber},
      {fmtFCUR, u"FCUR", 1, 2, TQvUDFResultTypes(kVar), true, ffCurrency},
      {fmtFIMG, u"FIMG", 1, 2, TQvUDFResultTypes(kVar | kPic), false, ffGeneral},
      {fmtFLNK, u"FLNK", 1, 1, TQvUDFResultTypes(kVar), false, ffGeneral},
      {fmtFFIXR, u"FFIXR", 1, 2, TQvUDFResultTypes(kVar), true, ffFixed},
      {fmtFNUMR, u"FNUMR", 1, 2, TQvUDFResultTypes(kVar), true, ffNumber},
      {fmtFDTM, u"FDTM", 2, 2, TQvUDFResultTypes(kVar), false, ffGeneral},
      {fmtFBOOL, u"FBOOL", 1, 1, TQvUDFResultTypes(kVar), false, ffGeneral},
      {fmtFRTF, u"FRTF", 1, 1, TQvUDFResultTypes(kVar), false, ffGeneral},
  }};
}();

// The row a format number names, or null outside the table.
constexpr const TQvBaseFormatIDs* FormatRow(int32_t fmtnumber) {
  return fmtnumber >= 0 && fmtnumber < FormatRowCount ? &FormatTable[fmtnumber] : nullptr;
}

// Row i must sit at index i: fmtnumber is both.
static_assert([] {
  for (int32_t i = 0; i < FormatRowCount; ++i)
    if (FormatTable[i].id != i) return false;
  return true;
}());

}  // namespace rtfreport
