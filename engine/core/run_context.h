// What the layers below the report read from the report that runs them: its
// settings (locale, code page, options, language, the True/False texts), its
// quote tests, its variables, its function list, the datasets of the run in
// progress and the string pool of the template being compiled or run.
//
// The report component implements this; the expression evaluator, the
// renderers, the template reader and the passes hold a reference to it and
// never to the component itself, so none of them depends on the layer that
// orchestrates a run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <rtfreport/engine/core/conscom.h>
#include <rtfreport/platform/codepage.h>
#include <rtfreport/platform/format_settings.h>

namespace rtfreport {

class TDataSet;
class TObject;
class TQvCommandStream;
class TStringList;
class TQvVarList;
class TQvUDFList;  // user-defined functions: known only by pointer here
class TQvImageFormat;

class TQvRunContext {
 public:
  TQvRunContext() = default;
  TQvRunContext(const TQvRunContext&) = delete;
  TQvRunContext& operator=(const TQvRunContext&) = delete;

  // --- Settings -------------------------------------------------------------
  // The locale numbers and dates are shown in.
  virtual const TFormatSettings& FormatSettings() const = 0;
  // The code page of the template and the output.
  virtual const TCodePage& CodePage() const = 0;
  virtual VUdOROOptions Options() const = 0;
  virtual uint16_t Lang() const = 0;
  virtual uint8_t Charset() const = 0;
  virtual bool UnicodeByDefault() const = 0;
  // Whether the run's values write every character beyond ASCII as a \u
  // escape: its template selects fonts of other scripts, which read the
  // code page's bytes as their own script's.
  virtual bool ValuesInUnicode() const = 0;
  virtual const std::u16string& TrueValue() const = 0;
  virtual const std::u16string& FalseValue() const = 0;
  virtual char16_t DecimalRSeparator() const = 0;
  virtual char16_t DecimalRTerminator() const = 0;

  // --- Quoted strings inside keywords -----------------------------------------
  // Which characters open one, which closes what, and whether a whole text
  // is one quoted literal.
  virtual bool IsQuoteChar(char16_t Ch) const = 0;
  virtual bool IsClosingQuote(char16_t OpenCh, char16_t Ch) const = 0;
  virtual bool IsQuotedLiteral(std::u16string_view S) const = 0;

  // --- Report variables -------------------------------------------------------
  virtual TQvVarList& VarList() = 0;
  virtual const TQvVarList& VarList() const = 0;
  // 1-based number of the first line named `ident`; 0 if none.
  virtual int GetVarNumber(std::u16string_view ident) const = 0;
  // EIOError when a variable of that name exists.
  virtual void CreateVar(const std::u16string& Name, const std::u16string& Value) = 0;
  virtual void CreateVar(const std::u16string& Name, long double Value) = 0;

  // --- Where values land ------------------------------------------------------
  // Whether the run in progress writes inside a table.
  virtual bool InTable() const { return false; }
  // The output's header tables, which merged RTF fragments extend: fonts,
  // colours and styles, one entry a line as the template reader lifted
  // them. Null when no run is in progress.
  virtual TStringList* RTFFont() const { return nullptr; }
  virtual TStringList* RTFColor() const { return nullptr; }
  virtual TStringList* RTFStyle() const { return nullptr; }

  // --- Functions and datasets -------------------------------------------------
  // The report as the sender that function handlers and events receive.
  virtual TObject* ReportObject() = 0;
  // The report's user-defined functions; null when it has none.
  virtual TQvUDFList* UDFList() const = 0;
  // Dataset position that an alias names, or -1; and the datasets of the run
  // in progress by position (none between runs).
  virtual int32_t AliasIndex(std::u16string_view Alias) const = 0;
  virtual int32_t DataSetCount() const = 0;
  virtual TDataSet* DataSetAt(int32_t Index) const = 0;

  // --- Pictures -----------------------------------------------------------------
  // The screen resolution pictures are measured against (96 unless set).
  virtual int32_t PixelsPerInch() const = 0;
  // The number of colours in the palette picture borders pick from.
  virtual uint16_t ColorCount() const = 0;
  // The output colour table's number for palette colour `ColorIndex`
  // (below ColorCount), which is added to the table when missing.
  virtual int32_t UsePaletteColor(uint16_t ColorIndex) = 0;
  // Lets the application adjust a picture's format (OnImageFormat), when it
  // asked to.
  virtual void ImageFormat(int32_t FormatIndex, TQvImageFormat& Format) = 0;

  // --- The template being compiled or run ---------------------------------------
  // Its command stream, whose string pool also holds what format functions
  // keep (an FDTM picture).
  virtual TQvCommandStream& CommandStream() = 0;
  virtual const TQvCommandStream& CommandStream() const = 0;

 protected:
  ~TQvRunContext() = default;
};

}  // namespace rtfreport
