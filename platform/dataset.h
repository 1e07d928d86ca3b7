// The dataset and field abstraction the engine reads its data through: a
// cursor over records, typed fields of the current record, bookmarks and the
// counted display-control lock. The engine never edits, posts or opens a
// dataset; everything here is read-only apart from cursor moves.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <rtfreport/platform/exception.h>
#include <rtfreport/platform/format_settings.h>
#include <rtfreport/platform/locale_decimal.h>

namespace rtfreport {

// Failed field access (a type a field cannot be read as, a bookmark that
// names no record).
RTFREPORT_EXCEPTION_CLASS(EDatabaseError, Exception);

enum class TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftWideMemo
};

// How a field type holds its value: the one thing the conversions between
// types depend on.
enum class TFieldKind : uint8_t { fkNone, fkText, fkInteger, fkFloat, fkBoolean, fkBytes };
TFieldKind FieldKindOf(TFieldType type);
// The type's name as the platform spells it ("ftString" ...).
std::u16string_view FieldTypeName(TFieldType type);

// Opaque to the engine; a dataset hands them out and takes them back.
using TBookmark = int64_t;

// One column of a dataset, reading the dataset's current record. Reading a
// field as another type converts as the platform does: a string field read
// as a number converts its text (EConvertError when it cannot); a type that
// has no such reading raises EDatabaseError "Cannot access field 'NAME' as
// type T". A null reads as "", 0, False or 0.0.
class TField {
 public:
  TField(std::u16string fieldName, TFieldType dataType);
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;
  virtual ~TField() = default;

  const std::u16string& FieldName() const { return FFieldName; }
  TFieldType DataType() const { return FDataType; }
  // Memo, formatted memo, wide memo, blob and graphic fields.
  bool IsBlob() const;

  virtual bool IsNull() const = 0;
  virtual std::u16string AsString() const;
  // The text of AsString written with `Settings` in place of the dataset's
  // own: a report prints numbers and dates the way it formats them. A field
  // that overrides AsString (one that hands another field's value on, say)
  // overrides this too.
  virtual std::u16string AsStringIn(const TFormatSettings& Settings) const;
  // The same text without a copy where the field stores text (valid while
  // the dataset is not changed); otherwise a view into a buffer of the field
  // that the next call overwrites.
  virtual std::u16string_view AsStringView() const;
  virtual int64_t AsInteger() const;
  virtual double AsFloat() const;
  virtual double AsCurrency() const;
  virtual bool AsBoolean() const;
  // Days since 1899-12-30, the time of day as fraction.
  virtual double AsDateTime() const;
  // Raw bytes: blob and byte fields as stored, text fields in UTF-8.
  virtual std::string AsBytes() const;
  virtual int64_t BlobSize() const;
  // For the number formats, which read a field's text back as a number:
  // when AsString writes the field's value in the general form (FloatToStr),
  // the digits that text spells and the decimal separator it uses, and true.
  // False for anything else (a null, a type written otherwise, a value that
  // is not finite). A subclass that writes such a field differently in
  // AsString must return false here.
  virtual bool GeneralNumberDigits(TFloatRec& Digits, char16_t& Separator) const;

 protected:
  // The stored value in the form of the field's kind; called only on a
  // record where the field is not null. A subclass implements the ones its
  // types need; the others raise the access error.
  virtual int64_t NativeInteger() const;
  virtual double NativeFloat() const;
  virtual bool NativeBoolean() const;
  virtual std::u16string_view NativeText() const;
  virtual std::string_view NativeBytes() const;
  // The locale that number and date texts are written and read with.
  virtual const TFormatSettings& FormatSettings() const;

  [[noreturn]] void AccessError(std::u16string_view typeName) const;

 private:
  std::u16string FFieldName;
  TFieldType FDataType;
  mutable std::u16string FTextBuffer;  // backs AsStringView of non-text kinds
};

// Bookmarks of selected rows, filled by an event handler; items from 0.
class TBookmarkList {
 public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TBookmark Items(int32_t i) const { return FItems.at(static_cast<size_t>(i)); }
  void Add(TBookmark bookmark) { FItems.push_back(bookmark); }
  void Clear() { FItems.clear(); }

 private:
  std::vector<TBookmark> FItems;
};

// A cursor over records. On an empty dataset Bof and Eof are both true.
// First sets Bof; Last sets Eof (the cursor stands on the last record);
// Next that cannot move sets Eof, Prior that cannot move sets Bof, and a
// move that succeeds clears both.
class TDataSet {
 public:
  TDataSet() = default;
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;
  virtual ~TDataSet() = default;

  const std::u16string& Name() const { return FName; }
  void SetName(std::u16string name) { FName = std::move(name); }

  virtual int32_t FieldCount() const = 0;
  // Fields in a stable order from 0; EDatabaseError "List index out of
  // bounds (I)" outside it.
  virtual TField& Fields(int32_t i) = 0;
  // First field whose name matches without regard to case; null when none.
  TField* FindField(std::u16string_view name);

  virtual bool Eof() const = 0;
  virtual bool Bof() const = 0;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual void Prior() = 0;
  virtual void Last() = 0;
  virtual int64_t RecordCount() const = 0;
  // The current record's bookmark; GotoBookmark puts the cursor back on it
  // (EDatabaseError "Record not found" for one this dataset did not give).
  virtual TBookmark GetBookmark() const = 0;
  virtual void GotoBookmark(TBookmark bookmark) = 0;

  // Counted: n DisableControls need n EnableControls; an extra
  // EnableControls leaves the count at 0.
  bool ControlsDisabled() const { return FDisableCount > 0; }
  void DisableControls() { ++FDisableCount; }
  void EnableControls() {
    if (FDisableCount > 0) --FDisableCount;
  }
  int32_t DisableCount() const { return FDisableCount; }

  // A dataset's cursor serves one run at a time: a report claims it for the
  // run (as often as the run lists it) and gives it back at the end. False
  // when another user holds it; two runs moving one cursor would print
  // each other's records. Safe to call from any thread.
  bool Claim(const void* User);
  void Release(const void* User);

 private:
  std::u16string FName;
  int32_t FDisableCount = 0;
  std::atomic<const void*> FUser{nullptr};
  int32_t FClaims = 0;  // by FUser, touched by it alone
};

}  // namespace rtfreport
