#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <random>

#include "support/test_support.h"
#include <rtfreport/engine/render/format_function.h>
#include <rtfreport/engine/render/format_table.h>
#include <rtfreport/engine/render/value_writer.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/date_time.h>
#include <rtfreport/platform/float_text.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/platform/stream.h>

// Counts heap allocations while a test asks for it, to hold the writer to
// its promise of no allocation per plain value.
namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

// malloc and free pair up here, which the compiler cannot see through the
// inlined new-expressions of other code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (gCounting) ++gAllocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace rtfreport {
namespace {

TQvFieldFormat Fmt(int32_t fmtnumber, int32_t decimals = 2, int32_t precision = 18) {
  TQvFieldFormat f;
  f.fmtnumber = fmtnumber;
  f.precision = precision;
  f.decimals = decimals;
  return f;
}

class ValueWriter : public ::testing::Test {
 protected:
  ValueWriter() {
    report.SetFormatSettings(LocaleFormatSettings("en_US"));
    report.SetLang(1033);
  }
  TQvValueWriter& Writer() {
    if (!writer) writer = std::make_unique<TQvValueWriter>(report, out);
    return *writer;
  }
  // Everything written so far, then cleared.
  std::string Take() {
    std::string bytes = out.Bytes();
    out.Clear();
    return bytes;
  }
  std::string Value(std::u16string_view text, const TQvFieldFormat& format,
                    std::u16string_view trailing = u"\\b0 ") {
    Writer().WriteFormattedValue(text, format, trailing);
    return Take();
  }
  // The format of a keyword as the compile pass would parse it.
  TQvFieldFormat Parsed(std::u16string keyword) {
    TQvFieldFormat f;
    ParseFormatFunction(report, keyword, f);
    return f;
  }
  void SetOption(VUdOROOption option) {
    VUdOROOptions options = report.Options();
    options.Include(option);
    report.SetOptions(options);
  }

  VUdORO report;
  TMemoryStream out;
  std::unique_ptr<TQvValueWriter> writer;
};

TEST_F(ValueWriter, PlainTextGetsTheLanguagePrefixAndTrailingRtf) {
  EXPECT_EQ(Value(u"a{b}\\c", Fmt(fmtNOFORMAT)), "\\lang1033 a\\{b\\}\\\\c\\b0 ");
  EXPECT_EQ(Value(u"", Fmt(fmtNOFORMAT), u""), "\\lang1033 ");
  // The language is taken when the writer is made (once per run).
  report.SetLang(1049);
  EXPECT_EQ(Value(u"x", Fmt(fmtNOFORMAT)), "\\lang1033 x\\b0 ");
  writer.reset();
  EXPECT_EQ(Value(u"x", Fmt(fmtNOFORMAT)), "\\lang1049 x\\b0 ");
}

TEST_F(ValueWriter, UnicodeTextUnderACyrillicCodePage) {
  report.SetCodePage(1251);
  report.SetUnicodeByDefault(true);
  EXPECT_EQ(Value(u"\u0430", Fmt(fmtNOFORMAT), u"}"), "\\lang1033 {\\uc1 \\u1072 \\'E0}}");
  // Like the language, taken when the writer is made.
  report.SetUnicodeByDefault(false);
  writer.reset();
  EXPECT_EQ(Value(u"\u0430", Fmt(fmtNOFORMAT), u"}"), "\\lang1033 \xE0}");
}

TEST_F(ValueWriter, NumberFormats) {
  EXPECT_EQ(Value(u"123.5", Parsed(u"FFIX(x)")), "\\lang1033 123.50\\b0 ");
  EXPECT_EQ(Value(u"123.7", Parsed(u"FFIX(x, 10:0)")), "\\lang1033 124\\b0 ");
  EXPECT_EQ(Value(u"7.2", Parsed(u"FFIXR(x)")), "\\lang1033 7-20\\b0 ");
  EXPECT_EQ(Value(u"not a number", Parsed(u"FFIX(x)")), "\\lang1033 not a number\\b0 ");
  SetOption(qoNumericFormatClearZero);
  EXPECT_EQ(Value(u"0", Parsed(u"FNUM(x)")), "\\lang1033 \\b0 ");
}

TEST_F(ValueWriter, DatesWithALiteralPictureOrOneNamedByAVariable) {
  EXPECT_EQ(Value(u"5/12/2010", Parsed(u"FDTM(d, 'dd.mm.yyyy')")), "\\lang1033 12.05.2010\\b0 ");
  EXPECT_EQ(Value(u"5/12/2010 1:45 PM", Parsed(u"FDTM(d, \"yyyy-mm-dd hh:nn\")")),
            "\\lang1033 2010-05-12 13:45\\b0 ");
  report.CreateVar(u"pic", u"mmmm d, yyyy");
  EXPECT_EQ(Value(u"5/12/2010", Parsed(u"FDTM(d, pic )")), "\\lang1033 May 12, 2010\\b0 ");
  // "/" is the locale's date separator.
  TFormatSettings fs = report.FormatSettings();
  fs.DateSeparator = u'.';
  fs.ShortDateFormat = u"d/M/yyyy";
  report.SetFormatSettings(fs);
  EXPECT_EQ(Value(u"12.5.2010", Parsed(u"FDTM(d, 'dd/mm/yy')")), "\\lang1033 12.05.10\\b0 ");

  EXPECT_THROW_MSG(Value(u"12.5.2010", Parsed(u"FDTM(d, nopic)")), EIOError,
                   "Get variable: report variable not found: nopic");
  EXPECT_THROW_MSG(Value(u"soon", Parsed(u"FDTM(d, 'dd')")), EConvertError,
                   "'soon' is not a valid date and time");
}

TEST_F(ValueWriter, Booleans) {
  const TQvFieldFormat fbool = Parsed(u"FBOOL(b)");
  EXPECT_EQ(Value(u"True", fbool, u""), "\\lang1033 True");
  EXPECT_EQ(Value(u"true", fbool, u""), "\\lang1033 True");
  EXPECT_EQ(Value(u"yes", fbool, u""), "\\lang1033 False");
  EXPECT_EQ(Value(u"", fbool, u""), "\\lang1033 False");
  report.SetTrueValue(u"Ja");
  report.SetFalseValue(u"Nein");
  EXPECT_EQ(Value(u"Ja", fbool, u""), "\\lang1033 Ja");
  EXPECT_EQ(Value(u"ja", fbool, u""), "\\lang1033 Nein");  // exact, unlike "true"
  EXPECT_EQ(Value(u"TRUE", fbool, u""), "\\lang1033 Ja");
}

TEST_F(ValueWriter, PicturesLinksAndFragmentsAreHandedOver) {
  // A picture file that is not there is named instead; the trailing RTF
  // follows the picture or the hyperlink.
  EXPECT_EQ(Value(u"img{1}.png", Parsed(u"FIMG(f, 3)")), "#Can't load file img\\{1\\}.png\\b0 ");
  EXPECT_EQ(Value(u"http://x/{a}", Parsed(u"FLNK(u)")),
            "{\\field{\\*\\fldinst {\\lang1033 HYPERLINK \"http://x/\\{a\\}\" }}"
            "{\\fldrslt \\lang1033 http://x/\\{a\\}}}\\b0 ");
  // A fragment is RTF already: its bytes in the output code page, merged
  // (its last paragraph mark blanked); a character the page lacks becomes
  // a \u escape.
  writer.reset();
  report.SetCodePage(1251);
  EXPECT_EQ(Value(u"{\\b \u0416}\\par ", Parsed(u"FRTF(r)")), "{\\b \xC6}\r\r\r\r\r\\b0 ");
  EXPECT_EQ(Value(u"{\u4E2D\\b}", Parsed(u"FRTF(r)")), "{\\u20013?\\b}\\b0 ");
}

TEST_F(ValueWriter, UnknownFormatNumber) {
  EXPECT_THROW_MSG(Value(u"x", Fmt(FormatRowCount)), EIllegalFunctionUse,
                   "Unknown format function 12");
}

class FieldWriter : public ValueWriter {
 protected:
  FieldWriter() {
    TFormatSettings fs = LocaleFormatSettings("en_US");
    fs.ShortDateFormat = u"M/d/yy";
    data.SetFormatSettings(fs);
    report.SetFormatSettings(fs);  // the report's settings are the ones printed
    for (auto [name, type] : {std::pair{u"s", TFieldType::ftString},
                              {u"n", TFieldType::ftFloat},
                              {u"b", TFieldType::ftBoolean},
                              {u"dt", TFieldType::ftDateTime},
                              {u"d", TFieldType::ftDate},
                              {u"g", TFieldType::ftGraphic},
                              {u"m", TFieldType::ftMemo}})
      data.AddField(name, type);
  }
  // One record; the columns not given are null.
  void Record(std::u16string_view s, double n, bool b, TDateTime dt) {
    data.Append();
    data.SetString(0, s);
    data.SetFloat(1, n);
    data.SetBoolean(2, b);
    data.SetDateTime(3, dt);
    data.Last();
  }
  TField& F(const char16_t* name) { return *data.FindField(name); }
  std::string Field(const char16_t* name, const TQvFieldFormat& format,
                    std::u16string_view trailing = u"\\b0 ") {
    Writer().WriteFieldValue(F(name), format, trailing);
    return Take();
  }

  TMemoryDataSet data;
};

TEST_F(FieldWriter, FieldTextByType) {
  Record(u"1234.5  ", 1234.5, true, EncodeDate(2010, 5, 12) + EncodeTime(13, 45, 0, 0));
  struct FieldCase {
    const char16_t* field;
    TQvFieldFormat format;
    const char16_t* text;
  };
  const FieldCase cases[] = {
      {u"s", Fmt(fmtNOFORMAT), u"1234.5"},  // trailing blanks go
      {u"s", Fmt(fmtFNUM), u"1,234.50"},
      {u"n", Fmt(fmtNOFORMAT), u"1234.5"},
      {u"n", Fmt(fmtFFIX, 0), u"1235"},
      {u"b", Fmt(fmtNOFORMAT), u"True"},
      {u"b", Fmt(fmtFFIX), u"True"},  // no format applies to a boolean field
      {u"b", Fmt(fmtFBOOL), u"True"},
      // A short date-time's text is printed whole (the time is cut only
      // after a long date, below).
      {u"dt", Fmt(fmtNOFORMAT), u"5/12/10 1:45:00 PM"},
      {u"dt", Parsed(u"FDTM(x,'yyyy-mm-dd hh:nn')"), u"2010-05-12 13:45"},
      {u"dt", Fmt(fmtFFIX), u"5/12/10 1:45:00 PM"},
      {u"d", Fmt(fmtNOFORMAT), u""},                 // null
      {u"d", Parsed(u"FDTM(x,'dd.mm.yyyy')"), u""},  // null: no day 0 invented
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(ToUtf8(c.field) + " " + ToUtf8(FormatTable[c.format.fmtnumber].name));
    EXPECT_EQ(ToUtf8(Writer().GetFieldText(F(c.field), c.format)), ToUtf8(c.text));
  }
}

// A float field under a number format is formatted from its digits, not by
// reading its text back; the result must be what the text gives, for every
// number format, magnitude and locale.
TEST_F(FieldWriter, NumberFormatsOnFloatFieldsMatchTheirText) {
  std::mt19937_64 random(7);
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                -1.0,
                                0.5,
                                2.675,
                                1234.5,
                                8356.10,
                                -19854.91,
                                0.005,
                                0.015,
                                999999999999999.0,
                                1e15,
                                1e17,
                                1e21,
                                1.5e-5,
                                123456789.125,
                                4.35,
                                1e-300,
                                1.7976931348623157e308,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity()};
  for (int i = 0; i < 3000; ++i) {
    const double mantissa = static_cast<double>(random() % 100000000000) / 100.0;
    const int shift = static_cast<int>(random() % 41) - 20;
    values.push_back((random() % 2 ? -1 : 1) * mantissa * std::pow(10.0, shift));
    double raw;
    const uint64_t bits = random();
    std::memcpy(&raw, &bits, sizeof raw);
    values.push_back(raw);
  }
  for (const char* locale : {"en_US", "de_DE"}) {
    SCOPED_TRACE(locale);
    report.SetFormatSettings(LocaleFormatSettings(locale));
    data.SetFormatSettings(LocaleFormatSettings(locale));
    for (double v : values) {
      Record(FloatToStr(v, data.FormatSettings()), v, false, 0);
      for (int32_t fmt : {fmtFEXP, fmtFFIX, fmtFNUM, fmtFCUR, fmtFFIXR, fmtFNUMR}) {
        for (auto [decimals, precision] : {std::pair{2, 18}, {0, 18}, {4, 6}, {18, 15}}) {
          const TQvFieldFormat format = Fmt(fmt, decimals, precision);
          const std::u16string fromText = Writer().GetFieldText(F(u"s"), format);
          ASSERT_EQ(ToUtf8(Writer().GetFieldText(F(u"n"), format)), ToUtf8(fromText))
              << ToUtf8(FloatToStr(v, data.FormatSettings())) << " "
              << ToUtf8(FormatTable[fmt].name) << " " << decimals << "/" << precision;
        }
      }
    }
  }
}

// The report prints numbers and dates in its own locale, whatever the
// dataset's: plain and formatted values of one report never disagree.
TEST_F(FieldWriter, TheReportsLocaleGovernsFieldText) {
  Record(u"1234.5", 1234.5, true, EncodeDate(2010, 5, 12) + EncodeTime(13, 45, 0, 0));
  report.SetFormatSettings(LocaleFormatSettings("de_DE"));
  EXPECT_EQ(Writer().GetFieldText(F(u"n"), Fmt(fmtNOFORMAT)), u"1234,5");
  EXPECT_EQ(Writer().GetFieldText(F(u"n"), Fmt(fmtFFIX, 2)), u"1234,50");
  EXPECT_EQ(Writer().GetFieldText(F(u"dt"), Fmt(fmtNOFORMAT)), u"12.05.2010");
  EXPECT_EQ(Writer().GetFieldText(F(u"s"), Fmt(fmtNOFORMAT)), u"1234.5");  // text stays
}

TEST_F(FieldWriter, DateTimeTextIsCutAtASpaceAfterTheEighthCharacter) {
  TFormatSettings fs = LocaleFormatSettings("de_DE");
  data.SetFormatSettings(fs);
  report.SetFormatSettings(fs);
  Record(u"", 0, false, EncodeDate(2010, 5, 12) + EncodeTime(13, 45, 0, 0));
  EXPECT_EQ(Writer().GetFieldText(F(u"dt"), Fmt(fmtNOFORMAT)), u"12.05.2010");
  // Midnight has no time part to cut.
  data.Append();
  data.SetDateTime(3, EncodeDate(2010, 5, 12));
  data.Last();
  EXPECT_EQ(Writer().GetFieldText(F(u"dt"), Fmt(fmtNOFORMAT)), u"12.05.2010");
  // A space right after the eighth character stands after it.
  Record(u"", 0, false, EncodeDate(2010, 5, 12) + EncodeTime(13, 45, 0, 0));
  fs = LocaleFormatSettings("en_US");
  fs.ShortDateFormat = u"MM/dd/yy";
  data.SetFormatSettings(fs);
  report.SetFormatSettings(fs);
  EXPECT_EQ(Writer().GetFieldText(F(u"dt"), Fmt(fmtNOFORMAT)), u"05/12/10");
}

TEST_F(FieldWriter, TextFieldsUnderDateAndBooleanFormats) {
  Record(u"5/12/2010", 0, false, 0);
  EXPECT_EQ(Writer().GetFieldText(F(u"s"), Parsed(u"FDTM(x,'yyyy')")), u"2010");
  data.Append();
  data.SetString(0, u"TRUE ");
  data.Last();
  EXPECT_EQ(Writer().GetFieldText(F(u"s"), Parsed(u"FBOOL(x)")), u"True");
}

TEST_F(FieldWriter, WritingFields) {
  Record(u"{x}", 2.5, false, 0);
  data.SetString(6, u"{\\i memo}");
  EXPECT_EQ(Field(u"s", Fmt(fmtNOFORMAT)), "\\lang1033 \\{x\\}\\b0 ");
  EXPECT_EQ(Field(u"n", Parsed(u"FFIX(x,1)")), "\\lang1033 2.5\\b0 ");
  EXPECT_EQ(Field(u"b", Fmt(fmtNOFORMAT)), "\\lang1033 False\\b0 ");
  EXPECT_EQ(Field(u"s", Parsed(u"FLNK(x)")),
            "{\\field{\\*\\fldinst {\\lang1033 HYPERLINK \"\\{x\\}\" }}"
            "{\\fldrslt \\lang1033 \\{x\\}}}\\b0 ");
  EXPECT_EQ(Field(u"m", Parsed(u"FRTF(x)")), "{\\i memo}\\b0 ");
  // Pictures: a graphic field is one even without FIMG (a null one writes
  // only the trailing RTF); a number is neither a picture nor its file.
  EXPECT_EQ(Field(u"g", Fmt(fmtNOFORMAT)), "\\b0 ");
  EXPECT_THROW_MSG(Field(u"n", Parsed(u"FIMG(x)")), EInvalidCast, "Invalid class typecast");
  EXPECT_THROW_MSG(Field(u"s", Fmt(-1)), EIllegalFunctionUse, "Unknown format function -1");
}

// Null stream: the writer's own cost, not the memory stream's growth.
class TNullStream : public TStream {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t count) override { return count; }
  int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
  void SetSize(int64_t) override {}
};

TEST_F(FieldWriter, PlainValuesCostNoAllocationOnceTheBuffersHaveGrown) {
  Record(u"Alfreds Futterkiste, Obere Str. 57", 1.5, true, 0);
  TNullStream null;
  TQvValueWriter w(report, null);
  const std::u16string text = u"Ana Trujillo Emparedados y helados {Mexico}";
  const TQvFieldFormat none = Fmt(fmtNOFORMAT);
  w.WriteFormattedValue(text, none, u"\\b0 ");
  w.WriteFieldValue(F(u"s"), none, u"\\b0 ");
  // The counter sees allocations at all.
  static std::u16string* volatile sink = nullptr;
  gAllocations = 0;
  gCounting = true;
  sink = new std::u16string(text);
  gCounting = false;
  delete sink;
  ASSERT_GE(gAllocations.load(), 1);

  gAllocations = 0;
  gCounting = true;
  for (int i = 0; i < 100; ++i) {
    w.WriteFormattedValue(text, none, u"\\b0 ");
    w.WriteFieldValue(F(u"s"), none, u"\\b0 ");
    w.WriteFieldValue(F(u"b"), none, u"\\b0 ");
  }
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
}

}  // namespace
}  // namespace rtfreport
