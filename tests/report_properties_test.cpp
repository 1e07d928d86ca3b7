#include "engine/expr/qvfunc.h"
#include "engine/report/vudoro.h"
#include "platform/form_text.h"
#include "support/test_support.h"

namespace rtfreport {
namespace {

// The stored form of a report holding variables of every type.
TEST(StoredForm, PropertiesAndVarDataTypesRoundTrip) {
  TComponent form(nullptr);
  form.SetName(u"Form1");
  auto& report = CreateOwned<VUdORO>(form);
  report.SetName(u"VUdORO1");
  report.SetInFile(u"QuickStart_template.rtf");
  report.SetOutFile(u"DE_VIV_Quick_Start.doc");
  report.SetTrueValue(u"Yes");
  report.SetLang(1033);
  report.SetCharset(238);
  report.SetPixelsPerInch(120);
  report.SetDisableControls(false);
  VUdOROOptions options = report.Options();
  options.Include(qoClearMissedFields);
  report.SetOptions(options);
  report.CreateVar(u"s", u"text with 'quote'");
  report.CreateVar(u"n", 1.5);
  report.CreateVar(u"b", true);
  report.CreateVar(u"d", 45000.0, true);
  report.VarList().Add(u"u=untyped");

  std::string text = WriteComponentText(form);
  // count 5, then 0 string, 1 number, 2 boolean, 3 date-time, -1 unknown
  EXPECT_NE(text.find("VarDataTypes = {"), std::string::npos) << text;
  EXPECT_NE(text.find("05000000000000000100000002000000"
                      "03000000FFFFFFFF"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Options = [qoGraphicsBinary, qoClearMissedFields, qoDotAsColon]"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("UnicodeByDefault"), std::string::npos) << "defaults are not written";

  TComponent form2(nullptr);
  form2.SetName(u"Form1");
  auto& copy = CreateOwned<VUdORO>(form2);
  copy.SetName(u"VUdORO1");
  ReadComponentText(text, form2);
  EXPECT_EQ(copy.InFile(), u"QuickStart_template.rtf");
  EXPECT_EQ(copy.OutFile(), u"DE_VIV_Quick_Start.doc");
  EXPECT_EQ(copy.TrueValue(), u"Yes");
  EXPECT_EQ(copy.Lang(), 1033);
  EXPECT_EQ(copy.Charset(), 238);
  EXPECT_EQ(copy.PixelsPerInch(), 120);
  EXPECT_FALSE(copy.DisableControls());
  EXPECT_EQ(copy.Options(), options);
  ASSERT_EQ(copy.VarList().Count(), 5);
  const TQvDataType types[] = {qvdtString, qvdtNumber, qvdtBoolean, qvdtDateTime, qvdtUnknown};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(copy.VarList().DataType(i), types[i]) << i;
  EXPECT_EQ(copy.VarList().Strings(0), u"s=text with 'quote'");
  EXPECT_EQ(WriteComponentText(form2), text);
}

TEST(StoredForm, EmptyListStoresTheCountAlone) {
  VUdORO report;
  report.SetName(u"R");
  std::string text = WriteComponentText(report);
  size_t at = text.find("VarDataTypes = {");
  ASSERT_NE(at, std::string::npos) << text;
  std::string rest = text.substr(at);
  EXPECT_NE(rest.find("00000000"), std::string::npos);
  EXPECT_EQ(rest.find("0000000000"), std::string::npos) << rest;
}

TEST(StoredForm, UDFListReferenceIsResolvedAndClearedOnRemoval) {
  TComponent form(nullptr);
  form.SetName(u"Form1");
  auto& report = CreateOwned<VUdORO>(form);
  report.SetName(u"R");
  auto* list = &CreateOwned<TQvUDFList>(form);
  list->SetName(u"Funcs");
  report.SetUDFList(list);
  std::string text = WriteComponentText(form);
  EXPECT_NE(text.find("UDFList = Funcs"), std::string::npos) << text;
  report.SetUDFList(nullptr);
  ReadComponentText(text, form);
  EXPECT_EQ(report.UDFList(), list);
  delete list;  // removal notification clears the reference
  EXPECT_EQ(report.UDFList(), nullptr);
}

}  // namespace
}  // namespace rtfreport
