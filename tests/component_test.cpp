/*
 * Tests the text form in which a component tree is written and read back, and the naming,
 * ownership and removal rules that form relies on. A sample component hands its fields to a filer
 * in one routine, and writing and reading both go through it. Most tests build a small form, write
 * it or feed it hand-made text, then compare the text, the fields or the raised message.
 * Notifications from dying components keep references from dangling, and a shared log records
 * their order, so a test using the log must clear it first.
 */
#include <memory>

#include "support/test_support.h"
#include <rtfreport/engine/core/conscom.h>
#include <rtfreport/platform/component.h>
#include <rtfreport/platform/form_text.h>
#include <rtfreport/platform/stream.h>

namespace rtfreport {
namespace {

// Records what happens to components, in order.
std::vector<std::string> Log;

// Writes its own destruction and each removal it is told about to Log, so a test can compare the
// exact order of events.
class TLogged : public TComponent {
 public:
  TLogged(TComponent* AOwner, std::u16string name) : TComponent(AOwner) { SetName(name); }
  ~TLogged() override { Log.push_back("destroy " + ToUtf8(Name())); }
  const char16_t* ClassName() const override { return u"TLogged"; }

 protected:
  // Logging comes before the base call because the base call passes the news on to owned
  // components. That gives "Form hears removal of A" ahead of "B hears removal of A". Without the
  // base call the children would hear nothing.
  void Notification(TComponent* AComponent, TOperation Operation) override {
    if (Operation == TOperation::opRemove)
      Log.push_back(ToUtf8(Name()) + " hears removal of " + ToUtf8(AComponent->Name()));
    TComponent::Notification(AComponent, Operation);
  }
};

// Adds no properties of its own. It exists as a separate class so that a reference property can
// accept it and refuse a component of another class.
class TFunctionList : public TComponent {
 public:
  using TComponent::TComponent;
  const char16_t* ClassName() const override { return u"TFunctionList"; }
};

enum TKind : uint8_t { kNone, kPicture, kStream };

// A report-like component publishing one property of every kind.
class TSampleReport : public TComponent {
 public:
  using TComponent::TComponent;
  // This text follows the colon in an object line, and the reader compares it with the class named
  // for the root, so it must match what the tests spell out.
  const char16_t* ClassName() const override { return u"TSampleReport"; }

  std::u16string InFile() const { return FInFile; }
  void SetInFile(const std::u16string& v) { FInFile = v; }
  const std::u16string& TrueValue() const { return FTrueValue; }
  void SetTrueValue(std::u16string v) { FTrueValue = std::move(v); }
  bool DisableControls() const { return FDisableControls; }
  void SetDisableControls(bool v) { FDisableControls = v; }
  char16_t DecimalRTerminator() const { return FTerminator; }
  void SetDecimalRTerminator(char16_t v) { FTerminator = v; }
  int32_t Lang() const { return FLang; }
  void SetLang(int32_t v) { FLang = v; }
  TKind Kind() const { return FKind; }
  void SetKind(TKind v) { FKind = v; }
  VUdOROOptions Options() const { return FOptions; }
  void SetOptions(VUdOROOptions v) { FOptions = v; }
  // Handed out by mutable reference, so tests fill the list in place and there is no setter.
  TStringList& VarList() { return FVarList; }
  std::vector<int32_t>& VarTypes() { return FVarTypes; }
  using TFinished = std::function<void(TObject*)>;
  const TFinished& OnFinished() const { return FOnFinished; }
  void SetOnFinished(TFinished v) { FOnFinished = std::move(v); }
  TFunctionList* UDFList() const { return FUDFList; }
  // Keeps a free notification registered with the current target only. The old target is released
  // first, so its later destruction no longer concerns this report; the new one is asked to
  // announce its end, which lets Notification clear the pointer. Setting the same target again
  // removes and then restores the registration.
  void SetUDFList(TFunctionList* v) {
    if (FUDFList != nullptr) FUDFList->RemoveFreeNotification(this);
    FUDFList = v;
    if (v != nullptr) v->FreeNotification(this);
  }

  // The order of the calls is the order of the lines in the written text: base properties such as
  // Tag come first, then OnFinished, and VarDataTypes last. A last argument such as u"True" or
  // 1033 is the default, and a property equal to its default is not written. Moving a call or
  // changing a default alters the expected texts below.
  void DefineProperties(TFiler& F) override {
    TComponent::DefineProperties(F);
    F.Event(u"OnFinished", this, &TSampleReport::OnFinished, &TSampleReport::SetOnFinished);
    F.Property(u"InFile", this, &TSampleReport::InFile, &TSampleReport::SetInFile, u"");
    F.Property(u"TrueValue", this, &TSampleReport::TrueValue, &TSampleReport::SetTrueValue,
               u"True");
    F.Property(u"DisableControls", this, &TSampleReport::DisableControls,
               &TSampleReport::SetDisableControls, true);
    F.Property(u"DecimalRTerminator", this, &TSampleReport::DecimalRTerminator,
               &TSampleReport::SetDecimalRTerminator, u'=');
    F.Property(u"Lang", this, &TSampleReport::Lang, &TSampleReport::SetLang, 1033);
    // The names are listed in the order of the enumerators, as a name stands for the value at its
    // position: kStream is entry 2.
    F.Enumeration(u"Kind", this, &TSampleReport::Kind, &TSampleReport::SetKind, kNone,
                  {u"kNone", u"kPicture", u"kStream"});
    // Built by index so that entry i names option i, which ties each name to its bit in the set.
    TIdentTable options;
    for (int i = 0; i < VUdOROOptionCount; ++i)
      options.emplace_back(VUdOROOptionName(static_cast<VUdOROOption>(i)));
    // The set travels as a 64-bit mask but is kept in one byte, hence the narrowing cast on the
    // way back.
    F.DefineSet(
        u"Options", options, [this] { return uint64_t{FOptions.ToByte()}; },
        [this](uint64_t v) { FOptions = VUdOROOptions::FromByte(static_cast<uint8_t>(v)); },
        DefaultReportOptions.ToByte());
    F.DefineStrings(u"VarList", FVarList);
    F.Reference(u"UDFList", this, &TSampleReport::UDFList, &TSampleReport::SetUDFList);
    // The closing true has the block written even when the list is empty; the text then holds just
    // the zero count, 00000000.
    F.DefineBinaryProperty(
        u"VarDataTypes", [this](TStream& s) { ReadTypes(s); },
        [this](TStream& s) { WriteTypes(s); }, true);
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    // The field is cleared directly and not through SetUDFList, which would call back into a
    // component that is being destroyed.
    if (Operation == TOperation::opRemove && AComponent == FUDFList) FUDFList = nullptr;
    TComponent::Notification(AComponent, Operation);
  }

 private:
  // Writes a 4-byte count and then 4 bytes per value, in the machine's byte order. On a
  // little-endian machine {1, -1} becomes 02000000 01000000 FFFFFFFF, the digits the tests expect.
  void WriteTypes(TStream& s) {
    int32_t count = static_cast<int32_t>(FVarTypes.size());
    s.WriteBuffer(&count, 4);
    for (int32_t t : FVarTypes) s.WriteBuffer(&t, 4);
  }
  // Mirrors WriteTypes: the count sizes the vector, then each element is filled in place. Because
  // assign replaces the contents, values held before the read do not survive.
  void ReadTypes(TStream& s) {
    int32_t count = 0;
    s.ReadBuffer(&count, 4);
    FVarTypes.assign(count, 0);
    for (int32_t& t : FVarTypes) s.ReadBuffer(&t, 4);
  }

  std::u16string FInFile;
  // This and the following initial values must equal the defaults passed in DefineProperties. A
  // property left out of the text keeps its initial value on reading, so a mismatch would silently
  // change it in a round trip.
  std::u16string FTrueValue = u"True";
  bool FDisableControls = true;
  char16_t FTerminator = u'=';
  int32_t FLang = 1033;
  TKind FKind = kNone;
  VUdOROOptions FOptions = DefaultReportOptions;
  TStringList FVarList;
  std::vector<int32_t> FVarTypes;
  // Not owned. It may point at a component anywhere, so it stays valid only through the
  // notifications set up in SetUDFList.
  TFunctionList* FUDFList = nullptr;
  TFinished FOnFinished;
};

// Form1 owning Report1 and Functions1, as a form would.
struct TSampleForm {
  // The report is created before the function list, so its block is written first and its UDFList
  // line names a component whose block comes later.
  TSampleForm() {
    form = std::make_unique<TComponent>();
    form->SetName(u"Form1");
    report = &CreateOwned<TSampleReport>(*form);
    report->SetName(u"VUdORO1");
    functions = &CreateOwned<TFunctionList>(*form);
    functions->SetName(u"QvUDFList1");
  }
  std::unique_ptr<TComponent> form;
  // Both raw pointers refer to children owned by form and die with it; a test that deletes one
  // must not use the pointer afterwards.
  TSampleReport* report;
  TFunctionList* functions;
};

// Copies the list into a vector so that it can be compared in a single expectation.
std::vector<std::u16string> Lines(const TStringList& list) {
  std::vector<std::u16string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
  return out;
}

// A fresh form shows which parts appear regardless of values: the object lines, the nested blocks
// and the binary property.
TEST(FormText, DefaultsAreNotWritten) {
  TSampleForm f;
  EXPECT_EQ(WriteComponentText(*f.form),
            "object Form1: TComponent\n"
            "  object VUdORO1: TSampleReport\n"
            "    VarDataTypes = {\n"
            "      00000000}\n"
            "  end\n"
            "  object QvUDFList1: TFunctionList\n"
            "  end\n"
            "end\n");
}

// Gives each stored property a value that differs from its default, checks the exact text, reads
// it into a second form and writes that again. The last comparison catches losses that the checks
// of single fields might miss.
TEST(FormText, EveryKindRoundTrips) {
  TSampleForm f;
  TSampleReport& r = *f.report;
  f.form->SetTag(-7);
  // Covers both escapes at once: the quote is doubled, and the accented letter, code 233, is
  // written as #233 between two quoted pieces.
  r.SetInFile(u"it's Caf\u00E9.rtf");
  r.SetTrueValue(u"");  // differs from the default "True"
  r.SetDisableControls(false);
  r.SetDecimalRTerminator(u'\'');
  r.SetLang(0);
  r.SetKind(kStream);
  r.SetOptions({qoClearMissedFields, qoKeepFrtfPar});
  r.VarList().Add(u"a=1");
  r.VarList().Add(u"b=x'y");
  r.VarTypes() = {1, -1};
  r.SetUDFList(f.functions);

  const std::string text = WriteComponentText(*f.form);
  EXPECT_EQ(text,
            "object Form1: TComponent\n"
            "  Tag = -7\n"
            "  object VUdORO1: TSampleReport\n"
            "    InFile = 'it''s Caf'#233'.rtf'\n"
            "    TrueValue = ''\n"
            "    DisableControls = False\n"
            "    DecimalRTerminator = ''''\n"
            "    Lang = 0\n"
            "    Kind = kStream\n"
            "    Options = [qoClearMissedFields, qoKeepFrtfPar]\n"
            "    VarList.Strings = (\n"
            "      'a=1'\n"
            "      'b=x''y')\n"
            "    UDFList = QvUDFList1\n"
            "    VarDataTypes = {\n"
            "      0200000001000000FFFFFFFF}\n"
            "  end\n"
            "  object QvUDFList1: TFunctionList\n"
            "  end\n"
            "end\n");

  TSampleForm g;
  // An entry already in the list must be gone after reading, which shows that the stored lines
  // replace the contents and are not appended.
  g.report->VarList().Add(u"stale=1");
  ReadComponentText(text, *g.form);
  TSampleReport& s = *g.report;
  EXPECT_EQ(g.form->Tag(), -7);
  EXPECT_EQ(s.InFile(), r.InFile());
  EXPECT_EQ(s.TrueValue(), u"");
  EXPECT_FALSE(s.DisableControls());
  EXPECT_EQ(s.DecimalRTerminator(), u'\'');
  EXPECT_EQ(s.Lang(), 0);
  EXPECT_EQ(s.Kind(), kStream);
  EXPECT_EQ(s.Options(), (VUdOROOptions{qoClearMissedFields, qoKeepFrtfPar}));
  EXPECT_EQ(Lines(s.VarList()), (std::vector<std::u16string>{u"a=1", u"b=x'y"}));
  EXPECT_EQ(s.VarTypes(), (std::vector<int32_t>{1, -1}));
  // The reference is stored as a name, so it resolves to the second form's own component and not
  // to the one it was written from.
  EXPECT_EQ(s.UDFList(), g.functions);
  EXPECT_EQ(WriteComponentText(*g.form), text);
}

// Sends each sample through both a string property and a string list, since the two are laid out
// differently in the text, and then pins the layout of long and mixed strings.
TEST(FormText, StringsOutsidePrintableAsciiAndLongStrings) {
  const std::u16string samples[] = {
      u"",
      u"'",
      u"#1 'x'",
      u"\t\r\n\u0001",
      u"\u00E9t\u00E9 \u20AC \U0001F600",  // surrogate pair as two codes
      std::u16string(150, u'x') + u"\u00E9" + std::u16string(10, u'\''),
  };
  for (const std::u16string& s : samples) {
    SCOPED_TRACE(ToUtf8(s));
    TSampleReport a;
    a.SetInFile(s);
    a.VarList().Add(s);
    std::string text = WriteComponentText(a);
    TSampleReport b;
    ReadComponentText(text, b);
    EXPECT_EQ(b.InFile(), s);
    EXPECT_EQ(Lines(b.VarList()), std::vector<std::u16string>{s});
  }

  TSampleReport a;
  // A quoted piece holds at most 64 characters. With 65 the value starts on a line of its own, and
  // the pieces are joined by a plus sign: 64 letters, then 'b'.
  a.SetInFile(std::u16string(64, u'a') + u"b");
  EXPECT_NE(
      WriteComponentText(a).find("  InFile =\n    '" + std::string(64, 'a') + "' +\n    'b'\n"),
      std::string::npos);
  a.SetInFile(u"x\u0001");
  EXPECT_NE(WriteComponentText(a).find("  InFile = 'x'#1\n"), std::string::npos);

  // What a person might type: #$hex, pieces without quotes between, UTF-8.
  TSampleReport b;
  ReadComponentText(
      "object TSampleReport\n InFile = #$43'af'#233 + 'x' + #39\n"
      " TrueValue = 'Caf\xC3\xA9'\nend",
      b);
  // The pieces give C from hexadecimal 43, then af, then character 233, then x, and a quote from
  // #39.
  EXPECT_EQ(b.InFile(), u"Caf\u00E9x'");
  EXPECT_EQ(b.TrueValue(), u"Caf\u00E9");
}

TEST(FormText, BinaryPropertyBytesAndLines) {
  TSampleReport r;
  r.VarTypes().assign(9, 0x01020304);  // 40 bytes with the count: two lines
  std::string text = WriteComponentText(r);
  std::string value;
  // Each value 0x01020304 appears with its lowest byte first, as 04030201.
  for (int i = 0; i < 9; ++i) value += "04030201";
  // A line holds 32 bytes, or 64 digits: 8 for the count 9 and 56 for the first seven values. The
  // other two values make up the 16 digits of the second line.
  std::string line1 = "09000000" + value.substr(0, 56);
  std::string line2 = value.substr(56);
  EXPECT_NE(text.find("  VarDataTypes = {\n    " + line1 + "\n    " + line2 + "}\n"),
            std::string::npos)
      << text;
  TSampleReport back;
  ReadComponentText(text, back);
  EXPECT_EQ(back.VarTypes(), r.VarTypes());
  // Lower-case digits and free spacing are read too.
  ReadComponentText("object TSampleReport\n VarDataTypes = { 01 00 0000 ff ffff ff }\nend", back);
  // The digits form a count of 1 followed by four FF bytes, which is -1 as a signed 32-bit number.
  EXPECT_EQ(back.VarTypes(), std::vector<int32_t>{-1});
}

// References are looked up by name once the tree has been read, so the order of the blocks does
// not matter. The rest covers dotted paths, names that lead nowhere, writing, and clearing when
// the target dies.
TEST(FormText, ReferencesResolveAfterLoadAndClearOnRemoval) {
  TSampleForm f;
  auto& inner = CreateOwned<TFunctionList>(*f.functions);
  inner.SetName(u"Inner");
  // Forward reference (QvUDFList1's block comes later), case ignored.
  ReadComponentText(
      "object Form1: TComponent\n"
      "  object VUdORO1: TSampleReport\n"
      "    UDFList = qvudflist1\n"
      "  end\n"
      "  object QvUDFList1: TFunctionList\n"
      "    Tag = 3\n"
      "  end\n"
      "end\n",
      *f.form);
  EXPECT_EQ(f.report->UDFList(), f.functions);
  EXPECT_EQ(f.functions->Tag(), 3);

  struct Row {
    const char* value;
    // A null pointer means the reference must end up empty. An unknown name does this without an
    // exception, just as nil does.
    TFunctionList* expected;
  } rows[] = {{"QvUDFList1.Inner", &inner}, {"Missing", nullptr}, {"nil", nullptr}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    // Set to a real target before each read, so an empty result proves that the text cleared it
    // and that it was not merely empty before.
    f.report->SetUDFList(f.functions);
    ReadComponentText(std::string("object Form1: TComponent\n object VUdORO1: TSampleReport\n"
                                  "  UDFList = ") +
                          row.value + "\n end\nend",
                      *f.form);
    EXPECT_EQ(f.report->UDFList(), row.expected);
  }
  EXPECT_EQ(WriteComponentText(*f.form).find("UDFList ="), std::string::npos);
  f.report->SetUDFList(&inner);
  EXPECT_NE(WriteComponentText(*f.form).find("    UDFList = QvUDFList1.Inner\n"),
            std::string::npos);

  // A reference outside the written tree is left out.
  TFunctionList outside;
  outside.SetName(u"Outside");
  f.report->SetUDFList(&outside);
  EXPECT_EQ(WriteComponentText(*f.form).find("UDFList ="), std::string::npos);

  // Removal clears the reference, within the form and across owners.
  f.report->SetUDFList(f.functions);
  // This also destroys inner, which the function list owns, so neither may be used from here on.
  delete f.functions;
  EXPECT_EQ(f.report->UDFList(), nullptr);
  {
    // This target has no owner, so the form cannot pass on the news; only the free notification
    // requested by SetUDFList reaches the report.
    TFunctionList other;
    f.report->SetUDFList(&other);
  }
  EXPECT_EQ(f.report->UDFList(), nullptr);
}

// The name does resolve here, to the report itself, but that is no TFunctionList. Unlike an
// unknown name, this raises an exception, which carries the line of the property.
TEST(FormText, ReferenceOfTheWrongClassIsRefused) {
  TSampleForm f;
  EXPECT_THROW_MSG(ReadComponentText("object Form1: TComponent\n object VUdORO1: TSampleReport\n"
                                     "  UDFList = VUdORO1\n end\nend",
                                     *f.form),
                   Exception, "Line 3: Invalid value for property UDFList");
}

// In most rows a valid Lang = 5 stands before the faulty line. Since Lang must still be 1033
// afterwards, the reader has to check the text before it sets anything. The two large integers
// fail differently: 2147483648 is one past the 32-bit maximum and is out of range, while the
// twenty-digit number is no valid integer at all.
TEST(FormText, ErrorsCarryTheLineAndChangeNothing) {
  struct Row {
    const char* text;
    const char* message;
  } rows[] = {
      {"object VUdORO1: TSampleReport\n  Lang = 5\n  Missing = 1\nend",
       "Line 3: Property Missing does not exist"},
      {"object VUdORO1: TSampleReport\n  Lang = 5\n  InFile = 'abc\nend",
       "Line 3: Unterminated string"},
      {"object VUdORO1: TSampleReport\n  Lang = 5\n  InFile 'x'\nend", "Line 3: '=' expected"},
      {"object VUdORO1: TSampleReport\n  Lang = 5\n", "Line 3: 'end' expected"},
      {"object VUdORO1: TSampleReport\n  Lang = 5\nend\nend", "Line 4: End of text expected"},
      {"object VUdORO1: TSampleReport\n  Lang = 5\n  Lang = 'x'\nend",
       "Line 3: Invalid value for property Lang"},
      {"object VUdORO1: TSampleReport\n  Lang = 5\n  Lang = 2147483648\nend",
       "Line 3: Value of property Lang out of range"},
      {"object VUdORO1: TSampleReport\n  Lang = 5\n  Lang = 99999999999999999999\nend",
       "Line 3: Invalid integer 99999999999999999999"},
      {"object VUdORO1: TSampleReport\n  Lang = 5\n  DisableControls = Yes\nend",
       "Line 3: Invalid value for property DisableControls"},
      {"object VUdORO1: TSampleReport\n  Lang = 5\n  DecimalRTerminator = 'ab'\nend",
       "Line 3: Invalid value for property DecimalRTerminator"},
      {"object VUdORO1: TSampleReport\n  Lang = 5\n  Kind = kOther\nend",
       "Line 3: Invalid value for property Kind"},
      {"object VUdORO1: TSampleReport\n  Lang = 5\n  Options = [qoDotAsColon, qoNone]\nend",
       "Line 3: Invalid value for property Options"},
      {"object VUdORO1: TSampleReport\n  Lang = 5\n  Options = [qoDotAsColon qoKeepFrtfPar]\nend",
       "Line 3: ',' expected"},
      {"object VUdORO1: TSampleReport\n  Lang = 5\n  VarList = ('a')\nend",
       "Line 3: Property VarList does not exist"},
      {"object VUdORO1: TSampleReport\n  Lang = 5\n  VarList.Strings = ('a' 1)\nend",
       "Line 3: String expected"},
      {"object VUdORO1: TSampleReport\n  Lang = 5\n  VarDataTypes = {\n 0G}\nend",
       "Line 4: Invalid binary value"},
      {"object VUdORO1: TSampleReport\n  Lang = 5\n  VarDataTypes = {012}\nend",
       "Line 3: Invalid binary value"},
      {"object VUdORO1: TSampleReport\n  Lang = 5\n  InFile = #70000\nend",
       "Line 3: Invalid character code #70000"},
      {"object VUdORO1: TSampleReport\n  Lang = 5\n  InFile = ;\nend", "Line 3: Invalid character"},
      {"object VUdORO1: TSampleReport\n  Lang = 5\n  object Child: TFunctionList\n  end\nend",
       "Line 3: Component Child does not exist"},
      {"object VUdORO1: TSampleReport\n  Lang = 5\n  object TFunctionList\n  end\nend",
       "Line 3: A nested object of class TFunctionList needs a name"},
      {"object VUdORO1: TOther\n  Lang = 5\nend",
       "Line 1: The root is of class TSampleReport, not TOther"},
      {"\n\nobjekt VUdORO1: TSampleReport\nend", "Line 3: 'object' expected"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // A new report per row keeps one row's values from hiding a fault in the next.
    TSampleReport r;
    EXPECT_THROW_MSG(ReadComponentText(row.text, r), Exception, row.message);
    EXPECT_EQ(r.Lang(), 1033) << "an error in the text sets nothing";
    EXPECT_EQ(r.Name(), u"");
  }
}

TEST(FormText, RootTakesTheNameAndUnboundEventsAreNotWritten) {
  TSampleReport r;
  // The report has no method registered under this name, so the event stays empty and the name is
  // not kept for a later write.
  ReadComponentText("object VUdORO1: TSampleReport\n  OnFinished = Form1Finished\nend", r);
  EXPECT_EQ(r.Name(), u"VUdORO1");
  EXPECT_EQ(WriteComponentText(r).find("OnFinished"), std::string::npos);
  // A setter's own exception passes through unchanged.
  TComponent owner;
  auto& a = CreateOwned<TSampleReport>(owner);
  CreateOwned<TSampleReport>(owner).SetName(u"Taken");
  EXPECT_THROW_MSG(ReadComponentText("object Taken: TSampleReport\nend", a), Exception,
                   "A component named Taken already exists");
}

// An event is stored by the name of the root's method it is bound to and
// bound again by that name.
TEST(FormText, EventsNameTheRootsMethods) {
  using TFinished = TSampleReport::TFinished;
  std::vector<std::string> calls;
  // Registers the same method names on each form with a different tag, so that calls tells which
  // form's method ran.
  auto addMethods = [&calls](TComponent& form, const std::string& tag) {
    form.Methods().Add<TFinished>(u"Form1Finished",
                                  [&calls, tag](TObject*) { calls.push_back(tag); });
    form.Methods().Add<std::function<void(int)>>(u"Form1Other", [](int) {});
  };
  TSampleForm f;
  addMethods(*f.form, "f");
  // Lookup ignores case, yet the text written below has the spelling used at registration.
  f.report->SetOnFinished(f.form->Methods().Method<TFinished>(u"FORM1FINISHED"));
  EXPECT_FALSE(f.form->Methods().Method<TFinished>(u"Form1Other")) << "another event type";
  const std::string text = WriteComponentText(*f.form);
  EXPECT_NE(text.find("  object VUdORO1: TSampleReport\n    OnFinished = Form1Finished\n"),
            std::string::npos)
      << text;

  TSampleForm g;
  addMethods(*g.form, "g");
  EXPECT_TRUE(ReadComponentText(text, *g.form).empty());
  // Stops the test here if the event is unbound, as calling an empty std::function would throw.
  ASSERT_TRUE(g.report->OnFinished());
  g.report->OnFinished()(nullptr);
  EXPECT_EQ(calls, std::vector<std::string>{"g"}) << "the method of the form read into";
  EXPECT_EQ(WriteComponentText(*g.form), text);

  // A handler set in code has no name to store.
  f.report->SetOnFinished([](TObject*) {});
  EXPECT_EQ(WriteComponentText(*f.form).find("OnFinished"), std::string::npos);

  struct Row {
    const char* method;
    // Has three cases: nullptr means the event is bound, an empty string means it is left unbound
    // without a note, and other text is the note expected from the reader.
    const char* note;  // nullptr: bound
  } rows[] = {
      {"form1finished", nullptr},
      {"Gone", "Line 3: Method Gone not found, OnFinished left unassigned"},
      {"nil", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.method);
    // Bound again before each row, so an empty event afterwards shows that the text unbound it.
    g.report->SetOnFinished(g.form->Methods().Method<TFinished>(u"Form1Finished"));
    std::vector<std::u16string> notes =
        ReadComponentText(std::string("object Form1: TComponent\n object VUdORO1: TSampleReport\n"
                                      "  OnFinished = ") +
                              row.method + "\n end\nend",
                          *g.form);
    EXPECT_EQ(static_cast<bool>(g.report->OnFinished()), row.note == nullptr);
    std::vector<std::u16string> expected;
    if (row.note != nullptr && *row.note != 0) expected.push_back(FromUtf8(row.note));
    EXPECT_EQ(notes, expected);
  }

  EXPECT_THROW_MSG(ReadComponentText("object Form1: TComponent\n object VUdORO1: TSampleReport\n"
                                     "  Lang = 5\n  OnFinished = Form1Other\n end\nend",
                                     *g.form),
                   Exception, "Line 4: Method Form1Other does not fit event OnFinished");
  // A method of the wrong type raises an exception where a missing one only yields a note, and the
  // Lang line before it must not have taken effect.
  EXPECT_EQ(g.report->Lang(), 1033);
  // NIL is refused in any case because the text uses that word for an unassigned event, and a dot
  // would make the name a path.
  for (const char16_t* bad : {u"", u"1x", u"a.b", u"NIL"})
    EXPECT_THROW_MSG(g.form->Methods().Add<TFinished>(bad, [](TObject*) {}), Exception,
                     "'" + ToUtf8(bad) + "' is not a valid method name");
}

// Comparison ignores case, so report_1 clashes with Report_1, and the message quotes the spelling
// that was asked for. Letters outside ASCII are refused.
TEST(Component, NamesAreIdentifiersUniqueAmongSiblings) {
  TComponent owner;
  auto& a = CreateOwned<TComponent>(owner);
  auto& b = CreateOwned<TComponent>(owner);
  a.SetName(u"Report_1");
  EXPECT_EQ(owner.FindComponent(u"REPORT_1"), &a);
  // The second child has no name at this point, yet an empty search text must not find it.
  EXPECT_EQ(owner.FindComponent(u""), nullptr);
  for (const char16_t* bad : {u"1x", u"a b", u"caf\u00E9", u"a.b"}) {
    EXPECT_THROW_MSG(b.SetName(bad), Exception,
                     "'" + ToUtf8(bad) + "' is not a valid component name");
  }
  EXPECT_THROW_MSG(b.SetName(u"report_1"), Exception, "A component named report_1 already exists");
  a.SetName(u"REPORT_1");  // renaming itself in another case is fine
  b.SetName(u"");
  TComponent free;
  free.SetName(u"REPORT_1");  // no owner, nothing to clash with
  EXPECT_EQ(b.Name(), u"");
  EXPECT_EQ(a.Name(), u"REPORT_1");
}

// Checks the order of events when a child is deleted by itself and when the owner goes with the
// rest.
TEST(Component, OwnerFreesChildrenAndEveryoneHearsOfRemoval) {
  Log.clear();
  {
    auto form = std::make_unique<TLogged>(nullptr, u"Form");
    auto& a = CreateOwned<TLogged>(*form, u"A");
    auto& b = CreateOwned<TLogged>(*form, u"B");
    CreateOwned<TLogged>(a, u"A1");
    TLogged watcher(nullptr, u"Watcher");
    TLogged ignored(nullptr, u"Ignored");
    b.FreeNotification(&watcher);
    b.FreeNotification(&ignored);
    // The link is dropped from the listener's side although it was made from the other, so the
    // registration can be undone from either end.
    ignored.RemoveFreeNotification(&b);
    EXPECT_EQ(form->ComponentCount(), 2);
    EXPECT_EQ(a.Owner(), form.get());

    delete &a;  // a child going first leaves its owner's list
    EXPECT_EQ(form->ComponentCount(), 1);
    EXPECT_EQ(form->Components(0), &b);
    // A's own line precedes A1's because the derived destructor logs before the base class frees
    // the children. A does not log the removal of A1: by then its TLogged part is gone, and the
    // virtual call ends in the base class.
    EXPECT_EQ(Log, (std::vector<std::string>{"destroy A", "destroy A1", "Form hears removal of A",
                                             "B hears removal of A"}))
        << "the owner passes a removal on to all its components";
    Log.clear();
    form.reset();
    // Form hears nothing of B for the same reason, while Watcher still does because it is a
    // separate, living object.
    EXPECT_EQ(
        Log, (std::vector<std::string>{"destroy Form", "destroy B", "Watcher hears removal of B"}));
    Log.clear();
  }
  // Locals are destroyed in reverse order of declaration, so Ignored goes before Watcher.
  EXPECT_EQ(Log, (std::vector<std::string>{"destroy Ignored", "destroy Watcher"}));
}

}  // namespace
}  // namespace rtfreport
