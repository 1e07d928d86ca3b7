/*
 * Keeps report variables as name=value lines, each with a record for its data type, and converts
 * values to and from a stored text that does not depend on the locale. A TQvReportVariable holds
 * only a name and finds its line in the owner's list at every access, or, when local, keeps text
 * and type in itself. Writing a float to a line may be put off: SetAsFloat leaves the digits in
 * the record and marks the line stale, AsFloat can answer from the record, and RefreshLine makes
 * the text later.
 */
#include <rtfreport/engine/core/qvvariables.h>
#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/platform/date_text.h>
#include <rtfreport/platform/float_text.h>
#include <rtfreport/platform/locale_decimal.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

// --- TQvVarList -------------------------------------------------------------

TQvDataType TQvVarList::DataType(int index) const {
  auto* rec = static_cast<TQvVarListObject*>(Objects(index));
  return rec != nullptr ? rec->FDataType : qvdtUnknown;
}

// Makes the record if the line has none, which SetAsFloat counts on before it uses Record.
void TQvVarList::SetDataType(int index, TQvDataType type) {
  if (auto* rec = static_cast<TQvVarListObject*>(Objects(index)))
    rec->FDataType = type;
  else
    SetObject(index, std::make_unique<TQvVarListObject>(type));
}

void TQvVarList::Assign(const TQvVarList& source) {
  // Without this test, Clear would empty the very list that is to be copied.
  if (&source == this) return;
  Clear();
  for (int i = 0; i < source.Count(); ++i) {
    auto* rec = static_cast<TQvVarListObject*>(source.Objects(i));
    // Only the type goes into the new record; a number remembered by the source is left behind, so
    // the copy is read from its text.
    AddObject(source.Strings(i),
              rec != nullptr ? std::make_unique<TQvVarListObject>(rec->FDataType) : nullptr);
  }
}

// The line must already have a record. Settings is kept by address, not copied, so it has to live
// until the text has been made.
void TQvVarList::SetPendingNumber(int index, const TFloatRec& digits, long double number,
                                  const TFormatSettings& Settings) {
  TQvVarListObject* rec = Record(index);
  rec->FDigits = digits;
  rec->FNumber = number;
  rec->FHasNumber = true;
  rec->FSettings = &Settings;
  MarkStale(index);
}

bool TQvVarList::PendingNumber(int index, long double& number) const {
  // Once the line is no longer stale its text counts, and the number in the record may be out of
  // date.
  if (!IsStale(index)) return false;
  number = Record(index)->FNumber;
  return true;
}

void TQvVarList::RefreshLine(int index, std::u16string& text) const {
  TQvVarListObject* rec = Record(index);
  // Without settings no number was ever put off for this line, so there is nothing to build the
  // text from.
  if (rec == nullptr || rec->FSettings == nullptr) return;
  TQvReportVariable::StoredDigits(rec->FNumberText, rec->FDigits, *rec->FSettings);
  // The line keeps its name; only the value is new.
  const size_t eq = text.find(u'=');
  if (eq == std::u16string::npos) return;
  // Cuts just after the first equals sign: with a new value of 13.5, Total=12 shrinks to Total=
  // and ends as Total=13.5.
  text.resize(eq + 1);
  text += rec->FNumberText;
}

// --- Stored forms -------------------------------------------------------------

namespace {

// The width counts digits without the sign and never shortens: at width 2, 7 gives 07, -7 gives
// -07 and 123 stays 123.
void AppendDigits(std::u16string& out, int value, int width) {
  std::u16string digits = IntToStr(value < 0 ? -value : value);
  if (value < 0) out.push_back(u'-');
  for (int i = static_cast<int>(digits.size()); i < width; ++i) out.push_back(u'0');
  out += digits;
}

// Characters `from`..`to` (1-based) of `s` as an integer; the platform's
// conversion error passes through.
int Slice(const std::u16string& s, size_t from, size_t to) {
  return StrToInt(std::u16string_view(s).substr(from - 1, to - from + 1));
}

// In a negative date-time the fraction counts away from zero, so the time is subtracted: day -2 at
// 06:00 is -2.25, not -1.75.
TDateTime Combine(TDateTime date, TDateTime time) {
  return date >= 0 ? date + time : date - time;
}

// Takes the parts from fixed places, as in {2024-03-15,14:05:09:250}: year at 2 to 5, month at 7,
// day at 10, hour at 13, milliseconds at 22 to 24. The date form is 12 characters long and the
// full form 25. Braces, dashes and colons are not checked.
TDateTime ParseStoredDate(const std::u16string& value, const char16_t* what, bool withTime) {
  if (value.size() < 12) throw Exception(value + what);
  TDateTime date = EncodeDate(Slice(value, 2, 5), Slice(value, 7, 8), Slice(value, 10, 11));
  // A text of another length, or without the comma, yields the date alone even when the time was
  // asked for.
  if (!withTime || value.size() != 25 || value[11] != u',') return date;
  TDateTime time = EncodeTime(Slice(value, 13, 14), Slice(value, 16, 17), Slice(value, 19, 20),
                              Slice(value, 22, 24));
  return Combine(date, time);
}

}  // namespace

std::u16string TQvReportVariable::StoredNumber(long double value, const TFormatSettings& fs) {
  return StoredDigits(FloatToDecimal(value, 15, 9999), fs);
}

std::u16string TQvReportVariable::StoredDigits(const TFloatRec& digits, const TFormatSettings& fs) {
  std::u16string text;
  StoredDigits(text, digits, fs);
  return text;
}

// Formats with the report's settings at 15 significant digits, then turns the decimal separator
// into a point, so that 2,5 is stored as 2.5. The readers below reverse this.
void TQvReportVariable::StoredDigits(std::u16string& text, const TFloatRec& digits,
                                     const TFormatSettings& fs) {
  DecimalToStrF(text, digits, TFloatFormat::ffGeneral, 15, 0, fs);
  if (fs.DecimalSeparator != u'.') {
    size_t at = text.find(fs.DecimalSeparator);
    if (at != std::u16string::npos) text[at] = u'.';
  }
}

std::u16string TQvReportVariable::StoredDate(TDateTime value) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  std::u16string out = u"{";
  AppendDigits(out, y, 4);
  out += u"-";
  AppendDigits(out, m, 2);
  out += u"-";
  AppendDigits(out, d, 2);
  out += u"}";
  return out;
}

std::u16string TQvReportVariable::StoredDateTime(TDateTime value) {
  int h, n, s, ms;
  DecodeTime(value, h, n, s, ms);
  std::u16string out = StoredDate(value);
  // Takes off the closing brace from StoredDate so that the time can follow inside the same pair.
  out.pop_back();
  out += u",";
  AppendDigits(out, h, 2);
  out += u":";
  AppendDigits(out, n, 2);
  out += u":";
  AppendDigits(out, s, 2);
  out += u":";
  AppendDigits(out, ms, 3);
  out += u"}";
  return out;
}

std::u16string TQvReportVariable::StoredBoolean(bool value, std::u16string_view trueValue,
                                                std::u16string_view falseValue) {
  // With equal texts true and false could not be told apart, so the fixed words are stored;
  // AsBoolean knows True whatever the settings.
  if (trueValue == falseValue) return value ? u"True" : u"False";
  return std::u16string(value ? trueValue : falseValue);
}

// --- TQvReportVariable ------------------------------------------------------

TQvReportVariable::TQvReportVariable(TQvRunContext* VarOwner)
    : FOwnerBaseReport(VarOwner),
      FLocal(VarOwner == nullptr),
      FOwnFmtSett(VarOwner != nullptr ? nullptr
                                      : std::make_unique<TFormatSettings>(DefaultFormatSettings())),
      FFmtSett(VarOwner != nullptr ? &VarOwner->FormatSettings() : FOwnFmtSett.get()) {}

// A real change of mode drops the local text and type, while the list is left alone. Setting the
// present mode again keeps the value.
void TQvReportVariable::SetLocal(bool value) {
  if (value == FLocal) return;
  FLocal = value;
  FLocalValue.clear();
  FLocalType = qvdtUnknown;
}

void TQvReportVariable::Reset(bool Local) {
  FVarName.clear();
  FLocal = Local;
  FLocalValue.clear();
  FLocalType = qvdtUnknown;
}

// Turns the 1-based number, where 0 means not found, into a list index. Variables are not created
// here: a missing one raises an error, with op saying what was being tried.
int TQvReportVariable::LineIndex(const char16_t* op) const {
  int n = FOwnerBaseReport->GetVarNumber(FVarName);
  if (n == 0) throw EIOError(std::u16string(op) + u": report variable not found: " + FVarName);
  return n - 1;
}

std::u16string TQvReportVariable::StoredValue() const {
  if (FLocal) return FLocalValue;
  return FOwnerBaseReport->VarList().ValueFromIndex(LineIndex(u"Get variable"));
}

void TQvReportVariable::Store(std::u16string text, TQvDataType type) {
  if (FLocal) {
    FLocalValue = std::move(text);
    FLocalType = type;
    return;
  }
  TQvVarList& list = FOwnerBaseReport->VarList();
  int i = LineIndex(u"Set variable");
  list.SetNameValue(i, FVarName, text);
  list.SetDataType(i, type);
}

// A local variable just takes the new name. Otherwise the line is rewritten under it with its
// value kept, and FVarName changes last, so a refused renaming leaves the variable on its old
// line.
void TQvReportVariable::ChangeVarName(const std::u16string& NewVarName) {
  if (!FLocal) {
    TQvVarList& list = FOwnerBaseReport->VarList();
    int n = FOwnerBaseReport->GetVarNumber(FVarName);
    if (n == 0) throw EIOError(u"Report variable not found: " + FVarName);
    // The variable's own line is found as well, so renaming it to the name it already has is
    // refused too.
    if (FOwnerBaseReport->GetVarNumber(NewVarName) > 0)
      throw EIOError(u"Can't set variable name to " + NewVarName +
                     u", because variable with the same name already exists");
    list.SetStrings(n - 1, NewVarName + u"=" + list.ValueFromIndex(n - 1));
  }
  FVarName = NewVarName;
}

TQvDataType TQvReportVariable::DataType() const {
  if (FLocal) return FLocalType;
  return FOwnerBaseReport->VarList().DataType(LineIndex(u"Get variable"));
}

void TQvReportVariable::SetDataType(TQvDataType type) {
  if (FLocal) {
    FLocalType = type;
    return;
  }
  FOwnerBaseReport->VarList().SetDataType(LineIndex(u"Set variable"), type);
}

std::u16string TQvReportVariable::AsString() const {
  std::u16string value = StoredValue();
  switch (DataType()) {
    case qvdtNumber:
      if (FmtSett().DecimalSeparator != u'.') {
        size_t at = value.find(u'.');
        if (at != std::u16string::npos) value[at] = FmtSett().DecimalSeparator;
      }
      return value;
    case qvdtDateTime:
      // The shortest stored date has 12 characters; anything shorter is returned as it stands
      // instead of raising an error.
      if (value.size() <= 11) return value;
      // The twelfth character tells the forms apart: a comma when a time follows, the closing
      // brace when the date stands alone.
      if (value[11] == u',')
        return DateTimeToStr(ParseStoredDate(value, u" is not a valid datetime value", true),
                             FmtSett());
      return DateToStr(ParseStoredDate(value, u" is not a valid date value", false), FmtSett());
    default:
      return value;
  }
}

void TQvReportVariable::SetAsString(std::u16string_view value) {
  Store(std::u16string(value), qvdtString);
}

long double TQvReportVariable::AsFloat() const {
  // Read in place: accumulators read their line on every record.
  std::u16string_view stored;
  if (FLocal) {
    stored = FLocalValue;
  } else {
    const TQvVarList& list = FOwnerBaseReport->VarList();
    const int i = LineIndex(u"Get variable");
    long double pending;
    // Asked before the line is read, because reading it is what calls for the postponed text.
    if (list.PendingNumber(i, pending)) return pending;
    stored = list.ValueViewFromIndex(i);
    const TQvVarListObject* rec = list.Record(i);
    // The remembered number holds only while the line still has the text it was made with; a line
    // changed by other means is parsed afresh.
    if (rec != nullptr && rec->FHasNumber && FmtSett().DecimalSeparator == u'.' &&
        stored == rec->FNumberText)
      return rec->FNumber;
  }
  // A blank value counts as zero, so a variable can be added to before it was ever set.
  if (IsBlank(stored)) return StrToFloat(u"0", FmtSett());
  if (FmtSett().DecimalSeparator == u'.') return StrToFloat(stored, FmtSett());
  std::u16string value(stored);
  size_t at = value.find(u'.');
  if (at != std::u16string::npos) value[at] = FmtSett().DecimalSeparator;
  return StrToFloat(value, FmtSett());
}

void TQvReportVariable::SetAsFloat(long double value) {
  // The value is cut to 15 significant digits first, and what is remembered comes from these
  // digits. One third therefore reads back as 0.333333333333333, whether its text has been made or
  // not.
  const TFloatRec digits = FloatToDecimal(value, 15, 9999);
  if (FLocal) {
    Store(StoredDigits(digits, FmtSett()), qvdtNumber);
    return;
  }
  TQvVarList& list = FOwnerBaseReport->VarList();
  const int i = LineIndex(u"Set variable");
  // Comes before the record is used, since it creates a missing one.
  list.SetDataType(i, qvdtNumber);
  // The text waits until somebody reads the line, unless the line would
  // also change its name's case (SetNameValue below writes FVarName).
  long double number;
  if (FmtSett().DecimalSeparator == u'.' && list.NameIs(i, FVarName) &&
      DecimalToFloat(digits, number)) {
    list.SetPendingNumber(i, digits, number, FmtSett());
    return;
  }
  // Otherwise the text is made now in the line's record, whose storage is
  // reused from record to record, and the record remembers what it reads as.
  TQvVarListObject* rec = list.Record(i);
  StoredDigits(rec->FNumberText, digits, FmtSett());
  list.SetNameValue(i, FVarName, rec->FNumberText);
  // When the digits can't be converted back, or the separator is not a point, the flag is off and
  // AsFloat parses the text.
  rec->FHasNumber = FmtSett().DecimalSeparator == u'.' && DecimalToFloat(digits, rec->FNumber);
}

// Blank text gives 0. Other text goes to the conversion unchanged, with no rounding of a stored
// fraction.
int64_t TQvReportVariable::AsInteger() const {
  std::u16string value = StoredValue();
  if (IsBlank(value)) return 0;
  return StrToInt64(value);
}

void TQvReportVariable::SetAsInteger(int64_t value) {
  Store(IntToStr(value), qvdtNumber);
}

// A stored time is passed over, so a full date-time gives its day only.
TDateTime TQvReportVariable::AsDate() const {
  return ParseStoredDate(StoredValue(), u" is not a valid date value", false);
}

void TQvReportVariable::SetAsDate(TDateTime value) {
  Store(StoredDate(value), qvdtDateTime);
}

TDateTime TQvReportVariable::AsDateTime() const {
  return ParseStoredDate(StoredValue(), u" is not a valid datetime value", true);
}

void TQvReportVariable::SetAsDateTime(TDateTime value) {
  Store(StoredDateTime(value), qvdtDateTime);
}

// The word true counts in any case, but the report's own TrueValue must match exactly. Every other
// text, blank included, is false and raises no error.
bool TQvReportVariable::AsBoolean() const {
  std::u16string value = StoredValue();
  if (SameText(value, u"TRUE")) return true;
  return FOwnerBaseReport != nullptr && value == FOwnerBaseReport->TrueValue();
}

void TQvReportVariable::SetAsBoolean(bool value) {
  // A variable without a report (never made by the engine) uses the defaults.
  if (FOwnerBaseReport == nullptr)
    Store(value ? u"True" : u"False", qvdtBoolean);
  else
    Store(StoredBoolean(value, FOwnerBaseReport->TrueValue(), FOwnerBaseReport->FalseValue()),
          qvdtBoolean);
}

}  // namespace rtfreport
