// User-defined functions: the list and its items, lookup ahead of the
// built-ins, argument counts at compile time, and the call with its
// argument and result objects.
#include <gtest/gtest.h>

#include <optional>

#include "support/test_support.h"
#include <rtfreport/engine/core/qvvariables.h>
#include <rtfreport/engine/expr/expr_evaluator.h>
#include <rtfreport/engine/expr/expression_parser.h>
#include <rtfreport/engine/expr/qvfunc.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/dataset.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/platform/picture.h>
#include <rtfreport/platform/stream.h>

namespace rtfreport {
namespace {

// Each case starts by renaming the one function to "before", so a refused name can be seen to
// leave the stored one alone. Surrounding spaces are trimmed before the check ("  sum2 " is stored
// as "sum2"), while an inner space is refused. The last case is the UTF-8 form of a letter outside
// ASCII, which no name may contain.
TEST(QvUDF, NamesAreIdentifiersUniqueInTheirList) {
  TQvUDFList list;
  TQvUDF& f = list.Functions().Add();
  struct Case {
    const char* name;
    const char* stored;  // nullptr: refused with "Illegal function name "
  } cases[] = {
      {"_", "_"},      {"a1_B", "a1_B"}, {"  sum2 ", "sum2"}, {"", ""},
      {"1a", nullptr}, {"a-b", nullptr}, {"a b", nullptr},    {"\xC3\xA4", nullptr},
  };
  for (const auto& c : cases) {
    f.SetName(u"before");
    if (c.stored != nullptr) {
      f.SetName(FromUtf8(c.name));
      EXPECT_EQ(ToUtf8(f.Name()), c.stored) << c.name;
    } else {
      EXPECT_THROW_MSG(f.SetName(FromUtf8(c.name)), EIllegalFunctionUse,
                       std::string("Illegal function name ") + c.name);
      EXPECT_EQ(ToUtf8(f.Name()), "before") << "a failed rename keeps the old name";
    }
  }
}

// Names are compared without regard to case or surrounding spaces, and the item being renamed
// takes part in the comparison. Changing "sum2" to "SUM2" therefore collides with the item's own
// old name.
TEST(QvUDF, RenamingChecksTheWholeListItselfIncluded) {
  TQvUDFList list;
  TQvUDF& sum2 = list.Functions().Add();
  sum2.SetName(u"sum2");
  TQvUDF& other = list.Functions().Add();
  EXPECT_THROW_MSG(other.SetName(u" SUM2"), EIllegalFunctionUse,
                   "User defined function with name SUM2 already exists");
  EXPECT_THROW_MSG(sum2.SetName(u"SUM2"), EIllegalFunctionUse,
                   "User defined function with name SUM2 already exists");
  EXPECT_EQ(ToUtf8(sum2.Name()), "sum2");
  sum2.SetName(u"sum2");  // the same name exactly: nothing happens
  // Unnamed functions are never found, so several may stay unnamed.
  sum2.SetName(u"");
  // One item is unnamed at this point, yet searching for the empty name must not return its index
  // 0.
  EXPECT_EQ(list.FindFunction(u""), -1);
  // An unnamed item shows its class name instead of an empty string.
  EXPECT_EQ(ToUtf8(sum2.DisplayName()), "TQvUDF");
  other.SetName(u"Other");
  EXPECT_EQ(list.FindFunction(u" other "), 1);
  EXPECT_EQ(ToUtf8(other.DisplayName()), "Other");
  EXPECT_EQ(other.Index(), 1);
}

// Each setter moves the other bound when the two would cross. Raising the minimum to 3 lifts the
// maximum from 1 to 3, and lowering the maximum to 0 pulls the minimum from 3 down to 0.
TEST(QvUDF, ArgumentRangeNeverBecomesEmpty) {
  TQvUDF f;
  EXPECT_EQ(f.ArgMinCount(), 0);
  EXPECT_EQ(f.ArgMaxCount(), 0);
  EXPECT_EQ(f.ResultType(), udfrTQvReportVariable);
  f.SetArgMaxCount(1);
  f.SetArgMinCount(3);
  EXPECT_EQ(f.ArgMinCount(), 3);
  EXPECT_EQ(f.ArgMaxCount(), 3);
  f.SetArgMaxCount(0);
  EXPECT_EQ(f.ArgMinCount(), 0);
  EXPECT_EQ(f.ArgMaxCount(), 0);
}

TEST(QvUDF, AssignCopiesEverythingWithoutNameChecks) {
  TQvUDFList source;
  TQvUDF& a = source.Functions().Add();
  a.SetName(u"Twice");
  a.SetArgMaxCount(2);
  a.SetArgMinCount(1);
  a.SetResultType(udfrTMemoryStream);
  int calls = 0;
  a.SetOnCalculate([&calls](TObject*, const TQvUDFArgs&, int32_t, TQvUDFArg) { ++calls; });
  TQvUDFList target;
  target.Functions().Add().SetName(u"Gone");
  // Replaces the contents rather than adding to them: "Gone" disappears and the count ends at 1.
  target.SetFunctions(source.Functions());
  ASSERT_EQ(target.Count(), 1);
  TQvUDF& copy = target.Functions().Items(0);
  EXPECT_EQ(ToUtf8(copy.Name()), "Twice");
  EXPECT_EQ(copy.ArgMinCount(), 1);
  EXPECT_EQ(copy.ArgMaxCount(), 2);
  EXPECT_EQ(copy.ResultType(), udfrTMemoryStream);
  // The handler was copied along with the settings, and both copies count into the same captured
  // variable. It touches none of its arguments, so empty ones will do here.
  copy.OnCalculate()(nullptr, {}, 0, std::monostate{});
  EXPECT_EQ(calls, 1);
  // The copy belongs to the target's collection, not to the one it was copied from.
  EXPECT_EQ(copy.Collection(), &target.Functions());
  target.Functions().Add();
  target.Functions().SetItems(1, a);  // a duplicate name: Assign does not check
  // Items 0 and 1 now both carry the name "Twice"; the search returns the first.
  EXPECT_EQ(target.FindFunction(u"TWICE"), 0);
  EXPECT_THROW_MSG(target.Functions().Items(2), Exception, "List index out of bounds (2)");
}

// Differs from the plain list only in the version it reports, which is what binding compares.
class OtherVersionList : public TQvUDFList {
 public:
  int32_t Version() const override { return 311; }
};

// The report holds a plain pointer to a list it does not own. A refused list leaves that pointer
// null, and a list that is destroyed first, as at the end of the inner block, must clear it, or
// the report would keep a dangling pointer.
TEST(QvUDF, ReportBindsOnlyItsOwnVersionAndForgetsADestroyedList) {
  VUdORO report;
  OtherVersionList other;
  EXPECT_THROW_MSG(report.SetUDFList(&other), EIllegalFunctionUse,
                   "VUdORO version 310 doesn't equal TQvUDFList version 311");
  EXPECT_EQ(report.UDFList(), nullptr);
  {
    TQvUDFList list;
    EXPECT_EQ(list.Version(), 310);
    report.SetUDFList(&list);
    EXPECT_EQ(report.UDFList(), &list);
  }
  EXPECT_EQ(report.UDFList(), nullptr);
}

// A report with a list of functions, a variable and a dataset.
class UdfCallTest : public ::testing::Test {
 protected:
  // The format settings are fixed to en_US for both report and dataset so that number texts do not
  // depend on the machine's locale.
  UdfCallTest() {
    const TFormatSettings fs = LocaleFormatSettings("en_US");
    report.SetFormatSettings(fs);
    report.SetUDFList(&list);
    report.CreateVar(u"v", u"seven");
    orders.SetName(u"Orders");
    orders.SetFormatSettings(fs);
    orders.AddField(u"Amount", TFieldType::ftFloat);
    orders.Append();
    orders.SetFloat(0, 2.5);
  }

  // Expects min <= max, because the setters adjust each other: min 3 with max 1 would end as 3 to
  // 3. Returns the list's own item so that a test can chain the handler onto it.
  TQvUDF& Define(const char16_t* name, int min, int max, TQvUDFResultType type) {
    TQvUDF& f = list.Functions().Add();
    f.SetName(name);
    f.SetArgMaxCount(static_cast<uint16_t>(max));
    f.SetArgMinCount(static_cast<uint16_t>(min));
    f.SetResultType(type);
    return f;
  }

  // Evaluates a keyword as a report runs it.
  void Eval(const char* text, const std::function<void(const TQvUDFArg&)>& use = nullptr) {
    report.EvaluateKeyword(dataSets, FromUtf8(text), [&](const TQvUDFArg& value) {
      if (use) use(value);
    });
  }

  // Copies the result into text while the callback runs: a variable as its value and type, a
  // stream as its raw bytes. Every other kind, a picture included, gives "(nothing)".
  std::string EvalText(const char* text) {
    std::string out;
    Eval(text, [&](const TQvUDFArg& result) {
      if (const TQvReportVariable* var = AsVariableArg(result))
        out = ToUtf8(var->AsString()) + " (" + ToUtf8(var->DataTypeText()) + ")";
      else if (auto* const* stream = std::get_if<TMemoryStream*>(&result))
        out = (*stream)->Bytes();
      else
        out = "(nothing)";
    });
    return out;
  }

  // Members are destroyed in reverse order, so the list goes before the report it is attached to
  // and relies on the report being told to forget it.
  VUdORO report;
  TQvUDFList list;
  TMemoryDataSet orders;
  TDataSet* dataSets[1] = {&orders};
};

// The handler adds brackets but trims nothing, so the spaces kept in "< a >" prove that the
// built-in did not run. The second call shows that the function is also found when nested inside a
// built-in.
TEST_F(UdfCallTest, AFunctionHidesTheBuiltInOfItsName) {
  Define(u"Trim", 1, 1, udfrTQvReportVariable)
      .SetOnCalculate([](TObject*, const TQvUDFArgs& args, int32_t, TQvUDFArg result) {
        AsVariableArg(result)->SetAsString(u"<" + AsVariableArg(args[0])->AsString() + u">");
      });
  EXPECT_EQ(EvalText("TRIM(' a ')"), "< a > (String)");
  EXPECT_EQ(EvalText("UPPER(TRIM('a'))"), "<A> (String)");
}

// Both bounds are inclusive: for a range of 2 to 3, one argument is too few, four are too many and
// two pass. The message quotes the call as it was typed, not the name as defined.
TEST_F(UdfCallTest, ArgumentCountsAreCheckedAtCompileTime) {
  Define(u"NoArgs", 0, 0, udfrTQvReportVariable);
  Define(u"Two", 2, 3, udfrTQvReportVariable);
  EXPECT_EQ(EvalText("NoArgs()"), " (Unknown)");  // no handler: the value stays empty
  EXPECT_THROW_MSG(Eval("NoArgs(1)"), EIllegalFunctionUse,
                   "Illegal function use: NoArgs(1) - number of arguments is more than maximum "
                   "allowed");
  EXPECT_THROW_MSG(Eval("two(1)"), EIllegalFunctionUse,
                   "Illegal function use: two(1) - number of arguments is less than minimum "
                   "required");
  EXPECT_THROW_MSG(Eval("Two(1,2,3,4)"), EIllegalFunctionUse,
                   "Illegal function use: Two(1,2,3,4) - number of arguments is more than maximum "
                   "allowed");
  EXPECT_EQ(EvalText("Two(1,2)"), " (Unknown)");
}

// Named variables arrive as non-local objects, while literals and the results of nested variable
// functions arrive as local ones. Fields come with their dataset, and a function without a result
// yields an empty argument that still counts.
TEST_F(UdfCallTest, HandlerTellsTheArgumentKindsApart) {
  TObject* sender = nullptr;
  std::string seen;
  Define(u"Bytes", 0, 0, udfrTMemoryStream)
      .SetOnCalculate([](TObject*, const TQvUDFArgs&, int32_t, TQvUDFArg result) {
        std::get<TMemoryStream*>(result)->WriteBytes("{\\b x}");
      });
  Define(u"Nil", 0, 0, udfrNil)
      .SetOnCalculate([&seen](TObject*, const TQvUDFArgs&, int32_t, TQvUDFArg result) {
        seen += std::holds_alternative<std::monostate>(result) ? "nil-result " : "?";
      });
  Define(u"Kinds", 0, 10, udfrTQvReportVariable)
      .SetOnCalculate([&](TObject* s, const TQvUDFArgs& args, int32_t count, TQvUDFArg result) {
        sender = s;
        seen += std::to_string(count) + ":";
        for (const TQvUDFArg& arg : args) {
          if (const TQvReportVariable* var = AsVariableArg(arg))
            seen += var->Local() ? " local " + ToUtf8(var->AsString())
                                 : " named " + ToUtf8(var->Name());
          else if (const TQvFieldArg* field = AsFieldArg(arg))
            seen += " field " + ToUtf8(field->Field->FieldName()) + "@" +
                    ToUtf8(field->DataSet->Name());
          else if (auto* const* stream = std::get_if<TMemoryStream*>(&arg))
            seen += " stream " + (*stream)->Bytes();
          else if (std::holds_alternative<TPicture*>(arg))
            seen += " picture";
          else
            seen += " nothing";
        }
        // Returning the count lets the caller check it through the result as well: seven arguments
        // give "7 (Number)".
        AsVariableArg(result)->SetAsFloat(count);
      });
  EXPECT_EQ(EvalText("Kinds(v,'s',2,Orders.Amount,Bytes(),Nil(),UPPER(v))"), "7 (Number)");
  // "nil-result" comes first because nested calls run before the handler of the function that
  // takes their results.
  EXPECT_EQ(seen,
            "nil-result 7: named v local s local 2 field Amount@Orders stream {\\b x} nothing "
            "local SEVEN");
  EXPECT_EQ(sender, static_cast<TObject*>(&report));
}

TEST_F(UdfCallTest, ResultKinds) {
  Define(u"Rtf", 0, 0, udfrTMemoryStream)
      .SetOnCalculate([](TObject*, const TQvUDFArgs&, int32_t, TQvUDFArg result) {
        std::get<TMemoryStream*>(result)->WriteBytes("{\\i y}");
      });
  // A named argument is the report's own variable, so what the handler assigns outlives the call:
  // v changes from "seven" to "changed".
  Define(u"Effect", 1, 1, udfrNil)
      .SetOnCalculate([](TObject*, const TQvUDFArgs& args, int32_t, TQvUDFArg) {
        AsVariableArg(args[0])->SetAsString(u"changed");
      });
  // The setter accepts this type; it is evaluating the call that fails.
  Define(u"Odd", 0, 0, 4);
  Define(u"Pic", 0, 0, udfrTPicture);
  EXPECT_EQ(EvalText("Rtf()"), "{\\i y}");
  EXPECT_EQ(EvalText("Effect(v)"), "(nothing)");
  EXPECT_EQ(ToUtf8(report.VarByName(u"v").AsString()), "changed");
  EXPECT_THROW_MSG(Eval("Odd()"), EIllegalFunctionUse,
                   "Result type defined in functionOdd is not supported");
  // A picture function gets an empty picture to fill.
  bool empty = false;
  // The flag starts false, so the test also fails if the callback is not run or receives something
  // other than a picture.
  Eval("Pic()", [&](const TQvUDFArg& result) {
    auto* const* picture = std::get_if<TPicture*>(&result);
    empty = picture != nullptr && (*picture)->Empty();
  });
  EXPECT_TRUE(empty);
}

// The handler throws only when it gets two arguments. The call with "nosuch" has two as well but
// reports the missing variable, so that check comes before the handler.
TEST_F(UdfCallTest, NamedArgumentsMustExistAndHandlerErrorsPassThrough) {
  Define(u"Any", 0, 5, udfrTQvReportVariable)
      .SetOnCalculate([](TObject*, const TQvUDFArgs& args, int32_t, TQvUDFArg) {
        if (args.size() == 2) throw EIllegalFunctionUse(u"handler says no");
      });
  EXPECT_THROW_MSG(Eval("Any(v,nosuch)"), EIllegalFunctionUse,
                   "Illegal function use: Any(v,nosuch) - report variable nosuch not found");
  EXPECT_THROW_MSG(Eval("Any(v,1)"), EIllegalFunctionUse, "handler says no");
  // Only the chosen branch of IIF is evaluated; calling Any(v,1) here would throw.
  EXPECT_EQ(EvalText("IIF(FALSE,Any(v,1),'no call')"), "no call (String)");
}

}  // namespace
}  // namespace rtfreport
