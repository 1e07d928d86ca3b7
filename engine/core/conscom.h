// The vocabulary every part of the engine shares: value data types, function
// result kinds, report options, image borders, the parsed format of a value,
// the row types of the two built-in tables, and the five exception classes.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <rtfreport/platform/exception.h>
#include <rtfreport/platform/float_format.h>

namespace rtfreport {

// --- Data type of a value -------------------------------------------------

enum TQvDataType : uint8_t {
  qvdtUnknown = 0,
  qvdtString = 1,
  qvdtNumber = 2,
  qvdtBoolean = 3,
  qvdtDateTime = 4,
};

// "Unknown", "String", "Number", "Boolean", "DateTime".
std::u16string DataTypeText(TQvDataType type);
// The stored number: -1 unknown, 0 string, 1 number, 2 boolean, 3 date-time.
int32_t DataTypeNumber(TQvDataType type);
// Reverse of DataTypeNumber; any number outside 0..3 gives qvdtUnknown.
TQvDataType DataTypeFromNumber(int32_t number);

// --- Result type of a function --------------------------------------------

// An open 8-bit number: four values are named, any other is a legal value of
// the type that no call accepts.
using TQvUDFResultType = uint8_t;
inline constexpr TQvUDFResultType udfrNil = 0;
inline constexpr TQvUDFResultType udfrTQvReportVariable = 1;
inline constexpr TQvUDFResultType udfrTPicture = 2;
inline constexpr TQvUDFResultType udfrTMemoryStream = 3;

struct TQvUDFResultTypeIdent {
  TQvUDFResultType value;
  const char16_t* name;
};
extern const TQvUDFResultTypeIdent UDFResultTypeIdents[4];
// The name of a named result type; empty for the others.
std::u16string UDFResultTypeName(TQvUDFResultType value);

using TQvUDFResultTypes = std::bitset<256>;
TQvUDFResultTypes MakeResultTypes(std::initializer_list<TQvUDFResultType> values);

// --- Report options ---------------------------------------------------------

enum VUdOROOption : uint8_t {
  qoGraphicsWmfCompatible = 0,
  qoGraphicsBinary = 1,
  qoClearMissedFields = 2,
  qoDotAsColon = 3,
  qoNumericFormatClearZero = 4,
  qoKeepFrtfPar = 5,
  qoProcessFormFields = 6,
};
inline constexpr int VUdOROOptionCount = 7;

// The option names as typed ("qoClearMissedFields" ...), in bit order.
std::u16string_view VUdOROOptionName(VUdOROOption option);
// -1 when `name` names no option (compared without regard to case).
int VUdOROOptionFromName(std::u16string_view name);

// A set of options held in one byte (bit n = option n).
class VUdOROOptions {
 public:
  constexpr VUdOROOptions() = default;
  constexpr VUdOROOptions(std::initializer_list<VUdOROOption> options) {
    for (auto o : options) FBits |= static_cast<uint8_t>(1u << o);
  }
  static constexpr VUdOROOptions FromByte(uint8_t bits) {
    VUdOROOptions o;
    o.FBits = static_cast<uint8_t>(bits & 0x7F);
    return o;
  }
  constexpr bool Contains(VUdOROOption o) const { return (FBits >> o) & 1u; }
  constexpr void Include(VUdOROOption o) { FBits |= static_cast<uint8_t>(1u << o); }
  constexpr void Exclude(VUdOROOption o) { FBits &= static_cast<uint8_t>(~(1u << o)); }
  constexpr uint8_t ToByte() const { return FBits; }
  constexpr bool operator==(const VUdOROOptions&) const = default;

 private:
  uint8_t FBits = 0;
};

inline constexpr VUdOROOptions DefaultReportOptions{qoGraphicsBinary, qoDotAsColon};

// --- Pictures -----------------------------------------------------------------

// 0 none, 1 single, 2 double, 3 thick, 4 shadowed, 5 dotted, 6 hairline.
using TQvImageBorderType = uint8_t;

struct TQvImageBorder {
  TQvImageBorderType BrType = 0;
  float Width = 0;          // points
  uint16_t ColorIndex = 0;  // into the 16-colour palette
};

// --- Parsed format function of one output ---------------------------------

// The middle member is read as `precision` (number formats), `ImgFmt` (FIMG)
// or `NDtStr` (FDTM: pool index of the picture argument).
struct TQvFieldFormat {
  int32_t fmtnumber = 0;
  union {
    int32_t precision = 0;
    int32_t ImgFmt;
    int32_t NDtStr;
  };
  int32_t decimals = 0;
};

// Row of the format-function table.
struct TQvBaseFormatIDs {
  int32_t id;
  const char16_t* name;
  int32_t argmin;
  int32_t argmax;
  TQvUDFResultTypes argtype;
  bool isfloat;
  TFloatFormat floatformat;
};

// Which arguments of a built-in call name report variables that the call
// creates when they are missing.
enum class TQvCreatedVariables : uint8_t {
  cvNone,
  cvEvery,  // every argument (VAR)
  cvTotal,  // the second: the total an accumulator adds into (SUM, CTN, CTS)
};

// Row of the built-in function table (ids are negative).
struct TQVBaseFunctionIDs {
  int32_t id;
  const char16_t* name;
  int32_t argmin;
  int32_t argmax;
  TQvUDFResultType ResultType;
  TQvCreatedVariables CreatesVariables = TQvCreatedVariables::cvNone;
};

// One entry per dataset of a run: its controls were disabled before the run.
using TQvControlStatus = std::vector<bool>;

// --- Language identifiers -------------------------------------------------

struct TQvLanguageIdent {
  int32_t id;
  const char16_t* name;
};
// 173 rows ordered by name without regard to case; for naming a numeric Lang.
std::span<const TQvLanguageIdent> LanguageIdentMap();
// The identifier of a name such as "wdEnglishUS"; false when unknown.
bool LanguageIdentFromName(std::u16string_view name, int32_t& id);

// --- Exceptions -------------------------------------------------------------

RTFREPORT_EXCEPTION_CLASS(EBadRtfFormat, Exception);
RTFREPORT_EXCEPTION_CLASS(EIOError, Exception);
RTFREPORT_EXCEPTION_CLASS(EIllegalScanUse, Exception);
RTFREPORT_EXCEPTION_CLASS(EIllegalFunctionUse, Exception);
RTFREPORT_EXCEPTION_CLASS(EIllegalIFUse, Exception);

}  // namespace rtfreport
