// Report variables: the report's NAME=VALUE list with a data type per line,
// and TQvReportVariable, a typed view onto one line or a free-standing local
// value. Values are stored as locale-independent text and converted on every
// read and write.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <rtfreport/engine/core/conscom.h>
#include <rtfreport/platform/date_time.h>
#include <rtfreport/platform/format_settings.h>
#include <rtfreport/platform/locale_decimal.h>
#include <rtfreport/platform/string_list.h>

namespace rtfreport {

class TQvRunContext;

// The record attached to a variable line: its data type.
class TQvVarListObject : public TObject {
 public:
  explicit TQvVarListObject(TQvDataType type = qvdtUnknown) : FDataType(type) {}
  TQvDataType FDataType;
  // The number the line's value was known to read as when it was stored:
  // while the text is still FNumberText, reading it back needs no
  // conversion (an accumulator reads and writes its line on every record).
  std::u16string FNumberText;
  long double FNumber = 0;
  bool FHasNumber = false;
  // While the line is stale: the digits its text will spell, written with
  // these settings when somebody reads the line.
  TFloatRec FDigits;
  const TFormatSettings* FSettings = nullptr;
};

class TQvVarList : public TStringList {
 public:
  // The type attached to line `index`; qvdtUnknown for a line without one.
  TQvDataType DataType(int index) const;
  // Attaches a record when the line has none.
  void SetDataType(int index, TQvDataType type);
  // The record attached to line `index`, or null.
  TQvVarListObject* Record(int index) const {
    return static_cast<TQvVarListObject*>(Objects(index));
  }
  // Replaces the lines with copies of `source`'s, each with its own copy of
  // the data type record.
  void Assign(const TQvVarList& source);

  // A number stored into line `index` (which has a record and is named
  // exactly as the caller writes the name) without writing its text yet:
  // an accumulator is rewritten on every record and read once at the end.
  // `Settings` must outlive the line's next reading.
  void SetPendingNumber(int index, const TFloatRec& digits, long double number,
                        const TFormatSettings& Settings);
  // The number of a line whose text is still pending; false when the line
  // is written out.
  bool PendingNumber(int index, long double& number) const;

 protected:
  void RefreshLine(int index, std::u16string& text) const override;
};

class TQvReportVariable {
 public:
  // Local exactly when `VarOwner` is absent. A variable reads and writes
  // numbers and dates in its report's current format settings (it must not
  // outlive the report); one without a report keeps the defaults of the
  // moment it was made.
  explicit TQvReportVariable(TQvRunContext* VarOwner);

  bool Local() const { return FLocal; }
  void SetLocal(bool value);
  // Back to the state of a variable just made for the same report and then
  // given `Local`, nameless and empty, keeping the buffers (for pools).
  void Reset(bool Local);
  const std::u16string& Name() const { return FVarName; }
  // Sets the name without any check.
  void SetVarName(std::u16string VarName) { FVarName = std::move(VarName); }
  // The same, reusing the name's storage (for pooled variables).
  void AssignVarName(std::u16string_view VarName) { FVarName.assign(VarName); }
  // Renames the line too (a non-local variable); see the messages in the .cpp.
  void ChangeVarName(const std::u16string& NewVarName);

  std::u16string AsString() const;
  void SetAsString(std::u16string_view value);
  long double AsFloat() const;
  void SetAsFloat(long double value);
  int64_t AsInteger() const;
  void SetAsInteger(int64_t value);
  TDateTime AsDate() const;
  void SetAsDate(TDateTime value);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime value);
  bool AsBoolean() const;
  void SetAsBoolean(bool value);

  TQvDataType DataType() const;
  void SetDataType(TQvDataType type);
  std::u16string DataTypeText() const { return rtfreport::DataTypeText(DataType()); }
  int32_t DataTypeNumber() const { return rtfreport::DataTypeNumber(DataType()); }

  // The stored text, as kept in the line or the local value.
  std::u16string StoredValue() const;

  // Stored forms shared with the report's CreateVar.
  static std::u16string StoredNumber(long double value, const TFormatSettings& fs);
  // The same for a number already rounded to the 15 digits stored.
  static std::u16string StoredDigits(const TFloatRec& digits, const TFormatSettings& fs);
  static void StoredDigits(std::u16string& text, const TFloatRec& digits,
                           const TFormatSettings& fs);
  static std::u16string StoredDate(TDateTime value);
  static std::u16string StoredDateTime(TDateTime value);
  static std::u16string StoredBoolean(bool value, std::u16string_view trueValue,
                                      std::u16string_view falseValue);

 private:
  // 0-based line index of this variable in the owner's list; raises EIOError
  // "<op>: report variable not found: NAME" when there is none.
  int LineIndex(const char16_t* op) const;
  void Store(std::u16string text, TQvDataType type);
  const TFormatSettings& FmtSett() const { return *FFmtSett; }

  TQvRunContext* FOwnerBaseReport;
  std::u16string FVarName;
  bool FLocal;
  std::u16string FLocalValue;
  TQvDataType FLocalType = qvdtUnknown;
  // The report's settings, not a copy: the evaluator makes several
  // variables per expression and record.
  std::unique_ptr<TFormatSettings> FOwnFmtSett;  // only without a report
  const TFormatSettings* FFmtSett;
};

}  // namespace rtfreport
