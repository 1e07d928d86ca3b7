// Printing one value: a report variable's or constant's text, or a dataset
// field, under its format function, as RTF text with the report's language
// prefix and the keyword's trailing RTF.
//
// One writer serves one run: it takes the report's Lang, code page and
// UnicodeByDefault when it is made (none of them changes during a run) and
// keeps its buffers between values, so that printing a plain text costs no
// allocation once the buffers have grown. Everything goes to the output
// given to it, which the run points at its current output.
#pragma once

#include <string>
#include <string_view>

#include <rtfreport/engine/core/conscom.h>
#include <rtfreport/engine/core/qvvariables.h>
#include <rtfreport/platform/codepage.h>
#include <rtfreport/platform/date_picture.h>
#include <rtfreport/platform/date_time.h>

namespace rtfreport {

class TField;
class TStream;
class TQvRunContext;

class TQvValueWriter {
 public:
  TQvValueWriter(TQvRunContext& Report, TStream& Out);
  TQvValueWriter(const TQvValueWriter&) = delete;
  TQvValueWriter& operator=(const TQvValueWriter&) = delete;

  TStream& Output() const { return *FOut; }

  // A value given as text (a variable's text, a constant, a function result
  // held in a variable). Numbers, dates and booleans are formatted, FIMG,
  // FLNK and FRTF handed over to their renderers; `Trailing` always follows.
  // Raises EIllegalFunctionUse "Unknown format function N" for a format
  // number outside the table.
  void WriteFormattedValue(std::u16string_view Text, const TQvFieldFormat& Format,
                           std::u16string_view Trailing);

  // The text a field prints as: booleans as TrueValue/FalseValue whatever
  // the format, dates and times as their date part (or under FDTM's
  // picture), anything else with trailing blanks removed and then
  // formatted.
  std::u16string GetFieldText(const TField& Field, const TQvFieldFormat& Format);

  // A field of the current record: pictures (FIMG, graphic fields),
  // hyperlinks and RTF fragments are handed over, everything else printed
  // as GetFieldText.
  void WriteFieldValue(TField& Field, const TQvFieldFormat& Format, std::u16string_view Trailing);

  // FDTM's picture: the command-pool entry NDtStr, trimmed; a quoted literal
  // without its quotes, any other text the name of a report variable holding
  // the picture (EIOError "Get variable: report variable not found: NAME").
  std::u16string DatePicture(const TQvFieldFormat& Format);
  // FBOOL: TrueValue for a text equal to it or to "true" in any case,
  // FalseValue for anything else.
  const std::u16string& BooleanText(std::u16string_view Value) const;

 private:
  // "\lang" L " " + txt2rtf(Text) + Trailing, in one write.
  void WritePlain(std::u16string_view Text, std::u16string_view Trailing);
  void WriteTrailing(std::u16string_view Trailing);
  void MergeFragment(std::u16string_view Fragment, std::u16string_view Trailing);
  // Sets FText to the value under FDTM's picture.
  std::u16string_view FormatDate(TDateTime Value, const TQvFieldFormat& Format);
  // Sets FText to a date text read in the locale and shown under the picture.
  std::u16string_view FormatDateText(std::u16string_view Text, const TQvFieldFormat& Format);
  // DatePicture, kept for a quoted literal: the pool entry of a run never
  // changes, and a column of dates asks for the same picture every record.
  const std::u16string& Picture(const TQvFieldFormat& Format);
  // The text of GetFieldText, as a view into the field or into FText.
  std::u16string_view FieldText(const TField& Field, const TQvFieldFormat& Format);

  TQvRunContext& FReport;
  const TCodePage& FCodePage;
  bool FUnicodeByDefault;
  bool FAllUnicode;  // values land in fonts of other scripts
  TStream* FOut;
  std::string FLangPrefix;            // "\langL "
  std::string FValueBytes;            // the bytes of one value
  std::u16string FText;               // a formatted value
  std::u16string FFieldText;          // a field's text in the report's locale
  int32_t FLiteralPictureIndex = -1;  // pool entry FLiteralPicture comes from
  std::u16string FLiteralPicture;
  std::u16string FPicture;        // a picture read from a variable
  TQvReportVariable FPictureVar;  // that variable
  // The last date picture printed with, prepared when it has numbers only.
  std::u16string FPreparedPicture;
  bool FPictureSeen = false;
  // The literal picture's pool entry when FPreparedPicture is that literal.
  int32_t FPreparedLiteralIndex = -1;
  bool FPictureNumeric = false;
  TNumericDatePicture FNumericPicture;
};

}  // namespace rtfreport
