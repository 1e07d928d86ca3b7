/*
 * Checks the small shared tables and types of the engine: data types, result types, report
 * options, language names and exceptions. Most tests convert a value to its name, number or byte
 * form and back, and also try an input that has no match.
 */
#include "support/test_support.h"
#include <rtfreport/engine/core/conscom.h>

namespace rtfreport {
namespace {

TEST(DataType, TextNumberAndReverse) {
  struct Row {
    TQvDataType type;
    const char16_t* text;
    int32_t number;
  } rows[] = {{qvdtUnknown, u"Unknown", -1},
              {qvdtString, u"String", 0},
              {qvdtNumber, u"Number", 1},
              {qvdtBoolean, u"Boolean", 2},
              {qvdtDateTime, u"DateTime", 3}};
  for (const auto& r : rows) {
    EXPECT_EQ(DataTypeText(r.type), r.text);
    EXPECT_EQ(DataTypeNumber(r.type), r.number);
    // Unknown is left out of the reverse check here; the lines after the loop show that -1 and
    // unassigned numbers such as 7 both lead to it.
    if (r.number >= 0) {
      EXPECT_EQ(DataTypeFromNumber(r.number), r.type);
    }
  }
  EXPECT_EQ(DataTypeFromNumber(7), qvdtUnknown);
  EXPECT_EQ(DataTypeFromNumber(-1), qvdtUnknown);
}

TEST(ResultType, NamedValuesAndOpenRange) {
  EXPECT_EQ(UDFResultTypeName(udfrTPicture), u"udfrTPicture");
  TQvUDFResultType four = 4;  // legal value, no name
  EXPECT_EQ(UDFResultTypeName(four), u"");
  auto set = MakeResultTypes({udfrTQvReportVariable, 200});
  EXPECT_TRUE(set.test(1));
  EXPECT_TRUE(set.test(200));
  EXPECT_FALSE(set.test(2));
}

TEST(Options, DefaultsByteFormAndNames) {
  // Bits 1 and 3 are set, which gives 10.
  EXPECT_EQ(DefaultReportOptions.ToByte(), 0b1010);
  VUdOROOptions o = DefaultReportOptions;
  o.Include(qoProcessFormFields);
  o.Exclude(qoGraphicsBinary);
  EXPECT_TRUE(o.Contains(qoProcessFormFields));
  EXPECT_FALSE(o.Contains(qoGraphicsBinary));
  EXPECT_EQ(VUdOROOptions::FromByte(o.ToByte()), o);
  // Option names match in any case, and an unknown name gives -1.
  EXPECT_EQ(VUdOROOptionFromName(u"QOCLEARMISSEDFIELDS"), qoClearMissedFields);
  EXPECT_EQ(VUdOROOptionFromName(u"qoNothing"), -1);
}

TEST(LanguageIdents, TellingRowsAndOrder) {
  auto map = LanguageIdentMap();
  ASSERT_EQ(map.size(), 173u);
  // Strictly ascending order, ignoring case, also rules out duplicate names. Numbers may repeat:
  // two names in the rows below share 1072.
  for (size_t i = 1; i < map.size(); ++i)
    EXPECT_LT(CompareText(map[i - 1].name, map[i].name), 0) << ToUtf8(map[i].name);
  struct {
    const char16_t* name;
    int32_t id;
  } rows[] = {{u"wdLanguageNone", 0},
              {u"wdNoProofing", 1024},
              {u"wdArabic", 1025},
              {u"wdTraditionalChinese", 1028},
              {u"wdGerman", 1031},
              {u"wdEnglishUS", 1033},
              {u"wdFrench", 1036},
              {u"wdJapanese", 1041},
              {u"wdRussian", 1049},
              {u"wdAfrikaans", 1078},
              {u"wdSimplifiedChinese", 2052},
              {u"wdEnglishUK", 2057},
              {u"wdSpanishModernSort", 3082},
              {u"wdFrenchWestIndies", 7180},
              {u"wdSesotho", 1072},
              {u"wdSutu", 1072}};
  for (const auto& r : rows) {
    // Starts at a value no row expects, so a lookup that leaves it untouched is noticed.
    int32_t id = -1;
    EXPECT_TRUE(LanguageIdentFromName(r.name, id)) << ToUtf8(r.name);
    EXPECT_EQ(id, r.id) << ToUtf8(r.name);
  }
}

TEST(Exceptions, ClassNamesAndMessages) {
  EXPECT_THROW_MSG(throw EBadRtfFormat(u"Template is not RTF file."), EBadRtfFormat,
                   "Template is not RTF file.");
  // The message is compared as UTF-8, where this one character takes two bytes.
  EXPECT_THROW_MSG(throw EIllegalIFUse(u"\u00e9"), EIllegalIFUse, "\xc3\xa9");
  try {
    throw EIOError(u"x");
  } catch (const Exception& e) {
    // Caught through the base class, the exception still reports the class that was thrown.
    EXPECT_STREQ(e.ClassName(), "EIOError");
  }
}

}  // namespace
}  // namespace rtfreport
