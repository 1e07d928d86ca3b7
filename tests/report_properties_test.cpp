/*
 * Checks that a form's components survive being written as text and read back: a report's
 * properties and variable types, its link to a function list, the functions themselves and the
 * handlers bound to them by method name. A test builds a form, calls WriteComponentText and
 * compares the text, or hands text to ReadComponentText for a form whose components already exist
 * and carry the names used in it. TUdfForm is the fixture the function tests share; its handlers
 * log into calls, so a run shows which form's methods were reached. The failure tests take the
 * state before a read and expect it unchanged after the exception, including what the text had set
 * before the faulty place.
 */
#include "support/picture_samples.h"
#include "support/test_support.h"
#include <rtfreport/engine/core/qvvariables.h>
#include <rtfreport/engine/expr/qvfunc.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/form_text.h>
#include <rtfreport/platform/picture.h>
#include <rtfreport/platform/stream.h>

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
  // The third argument makes the number a date-time; without it the variable would be stored as a
  // plain number, like n above.
  report.CreateVar(u"d", 45000.0, true);
  // Added as a raw name=value line instead of through CreateVar, so it carries no type and is
  // stored as unknown.
  report.VarList().Add(u"u=untyped");

  std::string text = WriteComponentText(form);
  // count 5, then 0 string, 1 number, 2 boolean, 3 date-time, -1 unknown
  EXPECT_NE(text.find("VarDataTypes = {"), std::string::npos) << text;
  // Each entry is a 32-bit integer with its low byte first, written as hex: 05000000 is the count
  // 5, 02000000 is type 2 and FFFFFFFF is -1. The count therefore has to agree with the number of
  // entries after it.
  EXPECT_NE(text.find("05000000000000000100000002000000"
                      "03000000FFFFFFFF"),
            std::string::npos)
      << text;
  // The set is written whole: qoGraphicsBinary and qoDotAsColon were already in the report's
  // options, and the one included above stands between them, not at the end.
  EXPECT_NE(text.find("Options = [qoGraphicsBinary, qoClearMissedFields, qoDotAsColon]"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("UnicodeByDefault"), std::string::npos) << "defaults are not written";

  // The second form repeats the names Form1 and VUdORO1, which is how the objects in the text find
  // their components here.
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
  // Writing the copy again catches a difference in any stored property that the single checks
  // above do not look at.
  EXPECT_EQ(WriteComponentText(form2), text);
}

TEST(StoredForm, EmptyListStoresTheCountAlone) {
  VUdORO report;
  report.SetName(u"R");
  std::string text = WriteComponentText(report);
  size_t at = text.find("VarDataTypes = {");
  ASSERT_NE(at, std::string::npos) << text;
  std::string rest = text.substr(at);
  // The count takes four bytes, so an empty list gives eight zeros. Ten zeros in a row would mean
  // that entries follow it: one string variable, for example, would give 0100000000000000.
  EXPECT_NE(rest.find("00000000"), std::string::npos);
  EXPECT_EQ(rest.find("0000000000"), std::string::npos) << rest;
}

TEST(StoredForm, UDFListReferenceIsResolvedAndClearedOnRemoval) {
  TComponent form(nullptr);
  form.SetName(u"Form1");
  auto& report = CreateOwned<VUdORO>(form);
  report.SetName(u"R");
  // Kept as a pointer because the test deletes the list itself while the form and the report are
  // still alive.
  auto* list = &CreateOwned<TQvUDFList>(form);
  list->SetName(u"Funcs");
  report.SetUDFList(list);
  std::string text = WriteComponentText(form);
  EXPECT_NE(text.find("UDFList = Funcs"), std::string::npos) << text;
  // Cleared first, so that the reference found after the read can only come from the name in the
  // text.
  report.SetUDFList(nullptr);
  ReadComponentText(text, form);
  EXPECT_EQ(report.UDFList(), list);
  delete list;  // removal notification clears the reference
  EXPECT_EQ(report.UDFList(), nullptr);
}

// A form as an application makes it: a report, a function list and the
// form's methods, which log their calls.
struct TUdfForm {
  // The handlers added here capture this, so a TUdfForm must stay where it was built: handlers in
  // a copy would still log into the first object's calls.
  TUdfForm() {
    form.SetName(u"Form1");
    report = &CreateOwned<VUdORO>(form);
    report->SetName(u"VUdORO1");
    list = &CreateOwned<TQvUDFList>(form);
    list->SetName(u"QvUDFList1");
    TMethodTable& methods = form.Methods();
    methods.Add<TQvUDFOnCalculate>(
        u"Form1Sum2", [this](TObject*, const TQvUDFArgs& args, int32_t count, TQvUDFArg result) {
          calls.push_back("Sum2/" + std::to_string(count));
          // How a handler reaches its result depends on the function's result type: a variable
          // here, a picture or a stream in the two handlers below. The type given to Define must
          // match the method, as DefineThree pairs them.
          AsVariableArg(result)->SetAsFloat(AsVariableArg(args[0])->AsFloat() +
                                            AsVariableArg(args[1])->AsFloat());
        });
    methods.Add<TQvUDFOnCalculate>(
        u"Form1Logo", [this](TObject*, const TQvUDFArgs&, int32_t, TQvUDFArg result) {
          calls.push_back("Logo");
          std::get<TPicture*>(result)->LoadFromBytes(test::MakePng(4, 2), TGraphicKind::gkPng);
        });
    methods.Add<TQvUDFOnCalculate>(u"Form1Shout",
                                   [this](TObject*, const TQvUDFArgs&, int32_t, TQvUDFArg result) {
                                     calls.push_back("Shout");
                                     // The stream's content goes into the report as RTF, so Run
                                     // shows the group as it stands, without the \lang0 that
                                     // precedes a printed value.
                                     std::get<TMemoryStream*>(result)->WriteBytes("{\\b LOUD}");
                                   });
    methods.Add<TNotifyEvent>(u"Form1Finished", [this](TObject*) { calls.push_back("Finished"); });
  }

  TQvUDF& Define(const char16_t* name, uint16_t min, uint16_t max, TQvUDFResultType type,
                 const char16_t* method) {
    TQvUDF& f = list->Functions().Add();
    f.SetName(name);
    // A new function starts with both counts at 0, so setting the maximum first keeps the range in
    // order at each step: for Sum2 it goes from 0..0 to 0..2 to 2..2.
    f.SetArgMaxCount(max);
    f.SetArgMinCount(min);
    f.SetResultType(type);
    // The handler is fetched from the form's table by name, since the stored text holds only the
    // method's name and a reading form has to look up the same name in its own table.
    f.SetOnCalculate(form.Methods().Method<TQvUDFOnCalculate>(method));
    return f;
  }

  // The three functions of the tests, the report bound to them.
  void DefineThree() {
    // One function for each of the three ways to return a result. Their order matters: later tests
    // reach them by index, with Sum2 at 0, Logo at 1 and Shout at 2, and count on the lines they
    // take up in the text.
    Define(u"Sum2", 2, 2, udfrTQvReportVariable, u"Form1Sum2");
    Define(u"Logo", 0, 0, udfrTPicture, u"Form1Logo");
    Define(u"Shout", 0, 1, udfrTMemoryStream, u"Form1Shout");
    report->SetUDFList(list);
    report->SetOnFinished(form.Methods().Method<TNotifyEvent>(u"Form1Finished"));
  }

  std::string Run() {
    // The letters between the calls mark where each result lands, so a test can look for a result
    // together with its neighbours.
    report->SetTemplateBuffer(test::PipeTemplate("a|Sum2(2, 3)|b|Logo()|c|Shout()|d"));
    TMemoryStream out;
    // C++ has no arrays of length zero, so the array has one unused element and the span passes a
    // length of 0: the report runs without any dataset.
    TDataSet* none[1] = {};
    report->ExecuteStream(std::span<TDataSet* const>(none, 0), out);
    return std::string(out.Bytes());
  }

  // Name, range, result type and method of each function.
  std::vector<std::string> Functions() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list->Count(); ++i) {
      const TQvUDF& f = list->Functions().Items(i);
      // The method's name stands for the handler, so the lists of two forms compare equal even
      // though their handlers belong to different objects.
      out.push_back(ToUtf8(f.Name()) + " " + std::to_string(f.ArgMinCount()) + ".." +
                    std::to_string(f.ArgMaxCount()) + " " +
                    ToUtf8(UDFResultTypeName(f.ResultType())) + " " +
                    ToUtf8(MethodName(f.OnCalculate())));
    }
    return out;
  }

  TComponent form;
  // The form owns the report and the list, so neither pointer is deleted here.
  VUdORO* report;
  TQvUDFList* list;
  std::vector<std::string> calls;
};

TEST(StoredForm, FunctionListRoundTripsAndRunsTheSameHandlers) {
  TUdfForm a;
  a.DefineThree();
  const std::string text = WriteComponentText(a.form);
  EXPECT_NE(text.find("    OnFinished = Form1Finished\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    UDFList = QvUDFList1\n"), std::string::npos) << text;
  // Properties at their default are left out: Sum2 shows no ResultType because a report variable
  // is the default, and Logo shows no counts because both are 0. The closing '>' follows the last
  // item's end directly.
  EXPECT_NE(text.find("  object QvUDFList1: TQvUDFList\n"
                      "    Functions = <\n"
                      "      item\n"
                      "        OnCalculate = Form1Sum2\n"
                      "        Name = 'Sum2'\n"
                      "        ArgMinCount = 2\n"
                      "        ArgMaxCount = 2\n"
                      "      end\n"
                      "      item\n"
                      "        OnCalculate = Form1Logo\n"
                      "        Name = 'Logo'\n"
                      "        ResultType = udfrTPicture\n"
                      "      end\n"
                      "      item\n"
                      "        OnCalculate = Form1Shout\n"
                      "        Name = 'Shout'\n"
                      "        ArgMaxCount = 1\n"
                      "        ResultType = udfrTMemoryStream\n"
                      "      end>\n"
                      "  end\n"),
            std::string::npos)
      << text;
  const std::string expected = a.Run();
  // Handlers run in the order of the template, each once, and OnFinished comes after them. The 2
  // in Sum2/2 is the number of arguments passed.
  EXPECT_EQ(a.calls, (std::vector<std::string>{"Sum2/2", "Logo", "Shout", "Finished"}));
  EXPECT_NE(expected.find("a\\lang0 5b{\\pict"), std::string::npos) << expected;
  EXPECT_NE(expected.find("c{\\b LOUD}d"), std::string::npos);

  // A second form with the same methods, and a function the text replaces.
  TUdfForm b;
  // This function must be gone after the read: a stored list replaces the functions that are there
  // and is not added to them.
  b.Define(u"Stale", 0, 0, udfrNil, u"Form1Sum2");
  // The returned list holds the warnings about methods that were not found; here each name exists
  // in the second form.
  EXPECT_TRUE(ReadComponentText(text, b.form).empty());
  EXPECT_EQ(b.Functions(), a.Functions());
  EXPECT_EQ(b.report->UDFList(), b.list);
  // The functions read must belong to this list's own collection, not to one used only while
  // reading.
  EXPECT_EQ(b.list->Functions().Items(2).Collection(), &b.list->Functions());
  EXPECT_EQ(WriteComponentText(b.form), text);
  EXPECT_EQ(b.Run(), expected);
  EXPECT_EQ(b.calls, a.calls) << "the handlers of the form read into";

  // An empty item list removes every function.
  ReadComponentText(
      "object Form1: TComponent\n object QvUDFList1: TQvUDFList\n"
      "  Functions = <>\n end\nend",
      b.form);
  EXPECT_EQ(b.list->Count(), 0);
  // An empty list is the default as well, so the property disappears from the text instead of
  // being written as <>.
  EXPECT_EQ(WriteComponentText(b.form).find("Functions"), std::string::npos);
}

TEST(StoredForm, AFunctionWhoseMethodIsMissingIsReadWithoutHandler) {
  TUdfForm a;
  a.DefineThree();
  std::string text = WriteComponentText(a.form);
  TUdfForm b;
  b.form.Methods() = TMethodTable();  // the form has lost its methods
  // Only this method is put back, and with an empty body, so Logo is the one function that gets a
  // handler again.
  b.form.Methods().Add<TQvUDFOnCalculate>(u"Form1Logo",
                                          [](TObject*, const TQvUDFArgs&, int32_t, TQvUDFArg) {});
  EXPECT_EQ(ReadComponentText(text, b.form),
            (std::vector<std::u16string>{
                u"Line 3: Method Form1Finished not found, OnFinished left unassigned",
                u"Line 14: Method Form1Sum2 not found, OnCalculate left unassigned",
                u"Line 25: Method Form1Shout not found, OnCalculate left unassigned"}));
  ASSERT_EQ(b.list->Count(), 3);
  EXPECT_FALSE(b.list->Functions().Items(0).OnCalculate());
  EXPECT_EQ(ToUtf8(b.list->Functions().Items(0).Name()), "Sum2");
  EXPECT_EQ(MethodName(b.list->Functions().Items(1).OnCalculate()), u"Form1Logo");
  EXPECT_FALSE(b.report->OnFinished());
  // Without its handler a function prints an empty value.
  std::string rtf = b.Run();
  // The \lang0 before the value is still written, with nothing between it and the b.
  EXPECT_NE(rtf.find("a\\lang0 b"), std::string::npos) << rtf;
}

// Every malformed item list fails with the line it is on, and neither the
// report's properties read before it nor the functions change.
TEST(StoredForm, MalformedItemListsChangeNothing) {
  // InFile comes before the faulty list on purpose: the value is valid, so finding it still empty
  // afterwards shows that the read applies nothing until the whole text has been accepted.
  const std::string head =
      "object Form1: TComponent\n"         // 1
      "  object VUdORO1: VUdORO\n"         // 2
      "    InFile = 'changed.rtf'\n"       // 3
      "  end\n"                            // 4
      "  object QvUDFList1: TQvUDFList\n"  // 5
      "    Functions = <\n"                // 6
      "      item\n"                       // 7
      "        Name = 'First'\n";          // 8
  const std::string tail = "      end>\n  end\nend\n";
  struct Row {
    std::string rest;  // from line 9 on
    const char* message;
  } rows[] = {
      {"        Colour = 1\n" + tail, "Line 9: Property Colour does not exist"},
      {"        ArgMinCount = 'two'\n" + tail, "Line 9: Invalid value for property ArgMinCount"},
      {"        ArgMaxCount = 65536\n" + tail,
       "Line 9: Value of property ArgMaxCount out of range"},
      {"        ResultType = udfrTSound\n" + tail, "Line 9: Invalid value for property ResultType"},
      {"        ResultType = 256\n" + tail, "Line 9: Invalid value for property ResultType"},
      {"        Name = First\n" + tail, "Line 9: Invalid value for property Name"},
      {"        OnCalculate = 'Form1Sum2'\n" + tail,
       "Line 9: Invalid value for property OnCalculate"},
      {"        OnCalculate = Form1Finished\n" + tail,
       "Line 9: Method Form1Finished does not fit event OnCalculate"},
      {"      item\n        Name = 'Second'\n" + tail, "Line 9: 'end' expected"},
      {"      >\n  end\nend\n", "Line 9: 'end' expected"},
      {"", "Line 9: 'end' expected"},
      {"      end\n  end\nend\n", "Line 10: '>' expected"},
      {"      end\n      object X: TQvUDFList\n", "Line 10: '>' expected"},
      {"      end\n      item Name = 'x' end\n", "Line 11: '>' expected"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rest);
    // Each row gets a fresh form, so that one failed read cannot influence the next.
    TUdfForm f;
    f.DefineThree();
    const std::vector<std::string> before = f.Functions();
    EXPECT_THROW_MSG(ReadComponentText(head + row.rest, f.form), Exception, row.message);
    EXPECT_EQ(f.Functions(), before);
    EXPECT_EQ(f.report->InFile(), u"");
  }
  {
    // Here the list property itself has a value of the wrong kind, so the error names Functions
    // and not a property of an item.
    TUdfForm f;
    f.DefineThree();
    EXPECT_THROW_MSG(ReadComponentText("object Form1: TComponent\n"
                                       "  object QvUDFList1: TQvUDFList\n"
                                       "    Functions = 3\n"
                                       "  end\nend\n",
                                       f.form),
                     Exception, "Line 3: Invalid value for property Functions");
  }
  // The functions' own checks run before anything is set, too.
  struct SetterRow {
    // These items are well formed, and several may share a line. What fails is the function's own
    // rule, so the exception is EIllegalFunctionUse and its message has no line number. Names are
    // compared trimmed and without regard to case, which makes ' TWICE' a duplicate of 'Twice'.
    const char* items;
    const char* message;
  } setterRows[] = {
      {"item Name = 'Twice' end item Name = ' TWICE' end",
       "User defined function with name TWICE already exists"},
      {"item Name = '2x' end", "Illegal function name 2x"},
  };
  for (const SetterRow& row : setterRows) {
    SCOPED_TRACE(row.items);
    TUdfForm f;
    f.DefineThree();
    const std::vector<std::string> before = f.Functions();
    EXPECT_THROW_MSG(ReadComponentText(std::string("object Form1: TComponent\n"
                                                   "  object VUdORO1: VUdORO\n"
                                                   "    InFile = 'changed.rtf'\n"
                                                   "  end\n"
                                                   "  object QvUDFList1: TQvUDFList\n"
                                                   "    Functions = <") +
                                           row.items + ">\n  end\nend\n",
                                       f.form),
                     EIllegalFunctionUse, row.message);
    EXPECT_EQ(f.Functions(), before);
    EXPECT_EQ(f.report->InFile(), u"");
  }
}

// Differs from its base only in the version it reports, so the version check alone can cause the
// refusal.
class OtherVersionList : public TQvUDFList {
 public:
  using TQvUDFList::TQvUDFList;
  int32_t Version() const override { return 311; }
};

// The report takes the list a form names only if it is of its own version,
// and refuses the whole form otherwise.
TEST(StoredForm, UDFListOfAnotherVersionRefusesTheForm) {
  TComponent form;
  form.SetName(u"Form1");
  auto& report = CreateOwned<VUdORO>(form);
  report.SetName(u"VUdORO1");
  auto& other = CreateOwned<OtherVersionList>(form);
  other.SetName(u"Old");
  auto& list = CreateOwned<TQvUDFList>(form);
  list.SetName(u"Current");
  // The mismatch throws instead of leaving UDFList unassigned. The text sets InFile before the
  // reference and gives Old a function after it, so the checks below cover both sides of the
  // failing line.
  EXPECT_THROW_MSG(ReadComponentText("object Form1: TComponent\n"
                                     "  object VUdORO1: VUdORO\n"
                                     "    InFile = 'changed.rtf'\n"
                                     "    UDFList = Old\n"
                                     "  end\n"
                                     "  object Old: TQvUDFList\n"
                                     "    Functions = <item Name = 'F' end>\n"
                                     "  end\n"
                                     "end\n",
                                     form),
                   EIllegalFunctionUse, "VUdORO version 310 doesn't equal TQvUDFList version 311");
  EXPECT_EQ(report.InFile(), u"");
  EXPECT_EQ(other.Count(), 0);
  EXPECT_EQ(report.UDFList(), nullptr);
  // The same form can be read into again after the refusal, and the reference finds the list named
  // Current although the text spells it in lower case.
  ReadComponentText(
      "object Form1: TComponent\n object VUdORO1: VUdORO\n"
      "  UDFList = current\n end\nend\n",
      form);
  EXPECT_EQ(report.UDFList(), &list);
}

}  // namespace
}  // namespace rtfreport
