#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

#include "support/test_support.h"
#include <rtfreport/engine/expr/qvfunc.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/memory_dataset.h>

namespace rtfreport {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

const std::string kTemplate =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n\\pard Hello \\\\world\\\\ \\'e9\\par\r\n}";
// The same report, with a call of DURING() that prints nothing.
const std::string kHooked =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n\\pard \\\\DURING()\\\\Hello \\\\world\\\\ "
    "\\'e9\\par\r\n}";

// Points the user's temporary directory at a scratch folder, so that a test
// can see every temporary file a run leaves behind.
class TempDirGuard {
 public:
  TempDirGuard() {
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) FOld = old;
    setenv("TMPDIR", FDir.path().c_str(), 1);
  }
  ~TempDirGuard() {
    if (FOld.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", FOld.c_str(), 1);
  }
  size_t FileCount() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(FDir.path()), {}));
  }

 private:
  ScratchDir FDir;
  std::string FOld;
};

// A report whose run can be observed from inside: a template's DURING()
// calls `duringRun` while the report runs.
class ProbeReport : public VUdORO {
 public:
  ProbeReport() {
    TQvUDF& during = hooks.Functions().Add();
    during.SetName(u"DURING");
    during.SetResultType(udfrNil);
    during.SetOnCalculate([this](TObject*, const TQvUDFArgs&, int32_t, TQvUDFArg) {
      if (duringRun) duringRun(*this);
    });
    SetUDFList(&hooks);
  }

  std::function<void(ProbeReport&)> duringRun;
  int shellResult = 42;
  int tmpFilesMade = 0;
  std::u16string openedFile;

  int ShellOpenFile(const std::u16string& FileName, int) override {
    openedFile = FileName;
    return shellResult;
  }
  std::u16string CreateTmpFileName(const std::u16string& Prefix) override {
    ++tmpFilesMade;
    return VUdORO::CreateTmpFileName(Prefix);
  }

 private:
  TQvUDFList hooks;
};

std::unique_ptr<TMemoryDataSet> MakeDataSet(const std::u16string& name) {
  auto ds = std::make_unique<TMemoryDataSet>();
  ds->SetName(name);
  ds->AddField(u"Name", TFieldType::ftString);
  ds->Append();
  ds->SetString(0, u"x");
  return ds;
}

TEST(Run, TemplateTextIsCopiedByteForByteFromFileAndBuffer) {
  ScratchDir dir;
  WriteFile(dir / "t.rtf", kTemplate);
  VUdORO report;
  report.SetInFile(FromUtf8((dir / "t.rtf").string()));
  report.SetOutFile(FromUtf8((dir / "out.doc").string()));
  report.Execute({});
  EXPECT_TRUE(report.ExecuteSuccessful());
  EXPECT_EQ(report.LastErrMsg(), u"No errors.");
  EXPECT_EQ(ReadFile(dir / "out.doc"), kTemplate);

  // White space after the document's end is copied too.
  report.SetTemplateBuffer(kTemplate + "\r\n");
  report.Execute({});
  EXPECT_EQ(ReadFile(dir / "out.doc"), kTemplate + "\r\n");
  // Text after it would make the report more than one document: the run
  // fails and the report stays as it was.
  report.SetTemplateBuffer(kTemplate + "x");
  EXPECT_THROW_MSG(report.Execute({}), EBadRtfFormat,
                   "Unbalanced report: the template's own top group closes in paragraph 2, "
                   "before the template ends");
  EXPECT_EQ(ReadFile(dir / "out.doc"), kTemplate + "\r\n");
}

TEST(Run, OutcomeIsKeptAndResetByEveryRun) {
  ScratchDir dir;
  VUdORO report;
  report.SetOutFile(FromUtf8((dir / "out.doc").string()));
  report.SetTemplateBuffer(kTemplate);
  report.Execute({});
  EXPECT_TRUE(report.ExecuteSuccessful());

  report.SetTemplateBuffer(std::string("{\\rt"));
  EXPECT_THROW_MSG(report.Execute({}), EBadRtfFormat, "Template is not RTF file.");
  EXPECT_FALSE(report.ExecuteSuccessful());
  EXPECT_EQ(report.LastErrMsg(), u"Template is not RTF file.");
  // A supplied buffer is kept after the failure.
  EXPECT_TRUE(report.TemplateLoaded());

  report.SetTemplateBuffer(kTemplate);
  report.Execute({});
  EXPECT_TRUE(report.ExecuteSuccessful());
  EXPECT_EQ(report.LastErrMsg(), u"No errors.");
}

TEST(Run, NonRtfAndMissingTemplateFiles) {
  ScratchDir dir;
  VUdORO report;
  report.SetOutFile(FromUtf8((dir / "out.doc").string()));
  for (const std::string& bytes : {std::string(), std::string("Hello"), std::string("{\\rtx1}")}) {
    WriteFile(dir / "bad.rtf", bytes);
    report.SetInFile(FromUtf8((dir / "bad.rtf").string()));
    EXPECT_THROW_MSG(report.Execute({}), EBadRtfFormat, "Template is not RTF file.");
    EXPECT_FALSE(report.TemplateLoaded());
  }
  std::string missing = (dir / "missing.rtf").string();
  report.SetInFile(FromUtf8(missing));
  EXPECT_THROW_MSG(report.Execute({}), EIOError, "Can't read file " + missing);
}

TEST(Run, InFileChangeReplacesASuppliedBuffer) {
  ScratchDir dir;
  WriteFile(dir / "t.rtf", kTemplate);
  VUdORO report;
  report.SetOutFile(FromUtf8((dir / "out.doc").string()));
  report.SetInFile(FromUtf8((dir / "t.rtf").string()));
  report.SetTemplateBuffer(std::string("{\\rtf1 buffer}"));
  EXPECT_EQ(report.InFile(), u"");
  report.SetInFile(u"");  // the same name: nothing changes
  report.Execute({});
  EXPECT_EQ(ReadFile(dir / "out.doc"), "{\\rtf1 buffer}");
  report.SetInFile(FromUtf8((dir / "t.rtf").string()));
  report.Execute({});
  EXPECT_EQ(ReadFile(dir / "out.doc"), kTemplate);
}

TEST(Run, ControlStatesAreRestoredOnceAfterSuccessAndFailure) {
  ScratchDir dir;
  auto a = MakeDataSet(u"A1");
  auto b = MakeDataSet(u"B1");
  a->DisableControls();  // disabled before the run
  std::vector<TDataSet*> list{a.get(), b.get()};
  ProbeReport report;
  report.SetOutFile(FromUtf8((dir / "out.doc").string()));
  int depthDuringRun = -1;
  report.duringRun = [&](ProbeReport&) { depthDuringRun = a->DisableCount(); };

  report.SetTemplateBuffer(kHooked);
  report.Execute(list);
  EXPECT_EQ(depthDuringRun, 2);
  EXPECT_EQ(a->DisableCount(), 1);
  EXPECT_EQ(b->DisableCount(), 0);

  report.SetTemplateBuffer(std::string("not rtf"));
  EXPECT_THROW(report.Execute(list), EBadRtfFormat);
  EXPECT_EQ(a->DisableCount(), 1);
  EXPECT_EQ(b->DisableCount(), 0);

  report.SetDisableControls(false);
  report.SetTemplateBuffer(kHooked);
  report.Execute(list);
  EXPECT_EQ(depthDuringRun, 1);
  EXPECT_EQ(b->DisableCount(), 0);
}

TEST(Run, OnFinishedOnlyAfterSuccess) {
  ScratchDir dir;
  VUdORO report;
  report.SetOutFile(FromUtf8((dir / "out.doc").string()));
  int calls = 0;
  TObject* sender = nullptr;
  report.SetOnFinished([&](TObject* s) {
    ++calls;
    sender = s;
  });
  report.SetTemplateBuffer(kTemplate);
  report.Execute({});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(sender, &report);
  report.SetTemplateBuffer(std::string("x"));
  EXPECT_THROW(report.Execute({}), EBadRtfFormat);
  EXPECT_EQ(calls, 1);
}

TEST(Run, FailureLeavesNoTemporaryAndNoOutputFile) {
  ScratchDir dir;  // made before TMPDIR moves, so it is not counted
  TempDirGuard tmp;
  WriteFile(dir / "out.doc", "an older report");
  ProbeReport report;
  report.SetOutFile(FromUtf8((dir / "out.doc").string()));
  // The final output file cannot be created in a missing folder.
  report.SetOutFile(FromUtf8((dir / "nofolder" / "out.doc").string()));
  report.SetTemplateBuffer(kTemplate);
  EXPECT_THROW(report.Execute({}), EFOpenError);
  EXPECT_EQ(tmp.FileCount(), 0u);
  EXPECT_FALSE(report.ExecuteSuccessful());

  // A run that fails halfway through the body leaves no half-written report.
  auto ds = MakeDataSet(u"X");
  std::vector<TDataSet*> list{ds.get()};
  report.SetOutFile(FromUtf8((dir / "half.doc").string()));
  report.SetTemplateBuffer(std::string("{\\rtf1 ") + std::string(100000, 'a') +
                           "\\\\X.Nope + 1\\\\}");
  EXPECT_THROW(report.Execute(list), EIllegalFunctionUse);
  EXPECT_FALSE(fs::exists(dir / "half.doc"));
  EXPECT_EQ(tmp.FileCount(), 0u);

  // The template is checked before an older output is deleted.
  report.SetOutFile(FromUtf8((dir / "out.doc").string()));
  report.SetTemplateBuffer(std::string("garbage"));
  EXPECT_THROW(report.Execute({}), EBadRtfFormat);
  EXPECT_EQ(ReadFile(dir / "out.doc"), "an older report");
  EXPECT_EQ(tmp.FileCount(), 0u);
}

// A report replaces the previous one only once it is whole: a failed run
// leaves the previous file as it was and nothing beside it; a good one takes
// its place (its permissions, and through a link the file the link leads
// to).
TEST(Run, AFailedRunKeepsThePreviousReport) {
  ScratchDir dir;
  const fs::path out = dir / "out.doc";
  WriteFile(out, "an older report");
  ::chmod(out.c_str(), 0640);
  auto ds = MakeDataSet(u"X");
  std::vector<TDataSet*> list{ds.get()};
  VUdORO report;
  report.SetOutFile(FromUtf8(out.string()));
  report.SetTemplateBuffer(std::string("{\\rtf1 ") + std::string(100000, 'a') +
                           "\\\\X.Nope + 1\\\\}");
  EXPECT_THROW(report.Execute(list), EIllegalFunctionUse);
  EXPECT_EQ(ReadFile(out), "an older report");
  auto entries = [&] { return std::distance(fs::directory_iterator(dir.path()), {}); };
  EXPECT_EQ(entries(), 1);

  report.SetTemplateBuffer(kTemplate);
  report.Execute(list);
  EXPECT_EQ(ReadFile(out), kTemplate);
  EXPECT_EQ(fs::status(out).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(entries(), 1);

  const fs::path link = dir / "link.doc";
  fs::create_symlink(out, link);
  report.SetOutFile(FromUtf8(link.string()));
  report.SetTemplateBuffer(kTemplate + "\r\n");
  report.Execute(list);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(out), kTemplate + "\r\n");
  EXPECT_EQ(entries(), 2);
}

// Whatever ends a run, the run is marked failed and says why, also when
// the exception is not one of the engine's own (a handler's, a dataset's).
TEST(Run, AForeignExceptionMarksTheRunFailed) {
  VUdORO report;
  TQvUDFList functions;
  TQvUDF& boom = functions.Functions().Add();
  boom.SetName(u"BOOM");
  boom.SetResultType(udfrNil);
  boom.SetOnCalculate([](TObject*, const TQvUDFArgs&, int32_t, TQvUDFArg) {
    throw std::out_of_range("no such row");
  });
  report.SetUDFList(&functions);
  report.SetTemplateBuffer(std::string("{\\rtf1 \\\\BOOM()\\\\}"));
  TMemoryStream out;
  EXPECT_THROW(report.ExecuteStream({}, out), std::out_of_range);
  EXPECT_FALSE(report.ExecuteSuccessful());
  EXPECT_EQ(report.LastErrMsg(), u"std::out_of_range: no such row");
  report.SetUDFList(nullptr);
}

// Misuse fails clearly: a null dataset, and a dataset another report is
// running over (two runs moving one cursor would print each other's rows).
TEST(Run, NullAndBusyDataSetsAreRefused) {
  auto ds = MakeDataSet(u"X");
  VUdORO report;
  report.SetTemplateBuffer(kTemplate);
  TMemoryStream out;
  std::vector<TDataSet*> withNull{ds.get(), nullptr};
  EXPECT_THROW_MSG(report.ExecuteStream(withNull, out), EIllegalScanUse,
                   "Dataset 1 of the list is a null pointer");
  EXPECT_FALSE(report.ExecuteSuccessful());

  ProbeReport outer;
  outer.SetTemplateBuffer(kHooked);
  std::vector<TDataSet*> list{ds.get(), ds.get()};  // listed twice: one run
  std::u16string inner;
  outer.duringRun = [&](ProbeReport&) {
    try {
      report.ExecuteStream(list, out);
    } catch (const EIllegalScanUse& e) {
      inner = e.Message();
    }
  };
  outer.ExecuteStream(list, out);
  EXPECT_TRUE(outer.ExecuteSuccessful());
  EXPECT_EQ(inner, u"Dataset X is in use by another report");
  // Given back after the run, and after a failed one.
  report.ExecuteStream(list, out);
  EXPECT_TRUE(report.ExecuteSuccessful());
  outer.SetTemplateBuffer(std::string("nope"));
  EXPECT_THROW(outer.ExecuteStream(list, out), EBadRtfFormat);
  report.ExecuteStream(list, out);
  EXPECT_TRUE(report.ExecuteSuccessful());
}

TEST(Run, StreamModeIntoMemoryAndFileStreams) {
  ScratchDir dir;  // made before TMPDIR moves, so it is not counted
  TempDirGuard tmp;
  ProbeReport report;
  report.SetTemplateBuffer(kTemplate);

  TMemoryStream memory;
  report.ExecuteStream({}, memory);
  EXPECT_EQ(memory.Position(), 0);
  EXPECT_EQ(memory.Bytes(), kTemplate);
  EXPECT_EQ(report.tmpFilesMade, 0);

  {
    TFileStream file(FromUtf8((dir / "s.doc").string()), TFileMode::fmCreate);
    report.ExecuteStream({}, file);
    EXPECT_EQ(file.Position(), 0);
  }
  EXPECT_EQ(ReadFile(dir / "s.doc"), kTemplate);
  EXPECT_EQ(report.tmpFilesMade, 1);
  EXPECT_EQ(tmp.FileCount(), 0u);

  // A failure leaves the caller's stream untouched, and the next file run
  // writes a file again (stream mode ended).
  TMemoryStream untouched;
  untouched.WriteBytes("previous");
  report.SetTemplateBuffer(std::string("nope"));
  EXPECT_THROW(report.ExecuteStream({}, untouched), EBadRtfFormat);
  EXPECT_EQ(untouched.Bytes(), "previous");
  EXPECT_EQ(untouched.Position(), 8);
  report.SetTemplateBuffer(kTemplate);
  report.SetOutFile(FromUtf8((dir / "after.doc").string()));
  report.Execute({});
  EXPECT_EQ(ReadFile(dir / "after.doc"), kTemplate);
}

// A function that adds a colour while the body is written, after the colour
// table has gone out: the report must still carry the colour in its table.
TEST(Run, HeaderTableChangedDuringTheBodyIsWrittenWhole) {
  ScratchDir dir;  // made before TMPDIR moves, so it is not counted
  TempDirGuard tmp;
  ProbeReport report;
  TQvUDFList functions;
  TQvUDF& paint = functions.Functions().Add();
  paint.SetName(u"PAINT");
  paint.SetResultType(udfrNil);
  paint.SetOnCalculate([&report](TObject*, const TQvUDFArgs&, int32_t, TQvUDFArg) {
    report.RTFColor()->UseColor(u"\\red1\\green2\\blue3;");
  });
  report.SetUDFList(&functions);
  const std::string body = "\\pard " + std::string(200000, 'b') + "\\\\PAINT()\\\\ end\\par\r\n}";
  for (const std::string head : {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
                                 "{\\colortbl;\\red255\\green0\\blue0;}\r\n",
                                 "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n"}) {
    SCOPED_TRACE(head);
    report.SetTemplateBuffer(head + body);
    TMemoryStream expected;  // the stream run assembles from a temporary output
    report.ExecuteStream({}, expected);
    ASSERT_NE(expected.Bytes().find("\\red1\\green2\\blue3;"), std::string::npos);
    ASSERT_NE(expected.Bytes().find(" end\\par"), std::string::npos);
    report.SetOutFile(FromUtf8((dir / "out.doc").string()));
    report.Execute({});
    EXPECT_EQ(ReadFile(dir / "out.doc"), expected.Bytes());
    EXPECT_EQ(tmp.FileCount(), 0u);
  }
  report.SetUDFList(nullptr);
}

// A kept compiled template runs as a fresh compile would: records that
// change between runs, scans, branches, totals and an RTF fragment that
// extends the header tables each run; a changed template, option or list
// of datasets compiles anew.
TEST(Run, AKeptCompiledTemplateRunsAsAFreshCompile) {
  TMemoryDataSet orders;
  orders.SetName(u"Orders");
  orders.AddField(u"Id", TFieldType::ftInteger);
  orders.AddField(u"Memo", TFieldType::ftMemo);
  for (int id : {1, 2, 3}) {
    orders.Append();
    orders.SetInteger(0, id);
    orders.SetString(1, u"{\\rtf1{\\fonttbl{\\f0 Courier;}}{\\colortbl;\\red" + IntToStr(id) +
                            u"\\green0\\blue0;}\\pard\\cf1 note " + IntToStr(id) + u"\\par}");
  }
  const std::string tpl =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue9;}" +
      test::PipeTemplate(
          "|Orders.Id| |FRTF(Orders.Memo)|\\par |SCAN(Orders), SUM(Orders.Id, "
          "Total)||IF(Orders.Id = 2)|two|ELSE|other|ENDIF| |ENDSCAN||Total|\\par")
          .substr(test::kTemplateHead.size());
  std::vector<TDataSet*> list{&orders};
  auto run = [&](VUdORO& report, int record) {
    orders.First();
    for (int i = 1; i < record; ++i) orders.Next();
    TMemoryStream out;
    report.ExecuteStream(list, out);
    return out.Bytes();
  };
  VUdORO fresh, kept;
  fresh.SetTemplateBuffer(tpl);
  kept.SetTemplateBuffer(tpl);
  kept.SetKeepCompiled(true);
  for (int record : {2, 1, 3, 2}) {
    SCOPED_TRACE(record);
    const std::string expected = run(fresh, record);
    EXPECT_NE(expected.find("\\red" + std::to_string(record) + "\\green0"), std::string::npos)
        << expected;
    EXPECT_EQ(run(kept, record), expected);
  }
  // Rows an OnScanBefore handler selected in one run are not selected in
  // the next.
  TBookmarkList third;
  third.Add(2);
  bool select = true;
  for (VUdORO* report : {&fresh, &kept})
    report->SetOnScanBefore([&](TQvScanInfo& info) {
      if (!select) return;
      info.SetSelectedRows(&third);
      info.SetUseSelectedRows(true);
    });
  EXPECT_EQ(run(kept, 1), run(fresh, 1));
  select = false;
  EXPECT_EQ(run(kept, 1), run(fresh, 1));
  EXPECT_NE(run(kept, 1).find("two"), std::string::npos);

  // What it was compiled from changes: compiled anew.
  const std::string other = test::PipeTemplate("again |Orders.Id|");
  fresh.SetTemplateBuffer(other);
  kept.SetTemplateBuffer(other);
  EXPECT_EQ(run(kept, 1), run(fresh, 1));
  VUdOROOptions options = DefaultReportOptions;
  options.Include(qoDotAsColon);
  fresh.SetOptions(options);
  kept.SetOptions(options);
  EXPECT_EQ(run(kept, 3), run(fresh, 3));
  TMemoryDataSet renamed;
  renamed.SetName(u"Orders");
  renamed.AddField(u"Id", TFieldType::ftString);
  renamed.Append();
  renamed.SetString(0, u"other dataset");
  list = {&renamed};
  TMemoryStream out;
  kept.ExecuteStream(list, out);
  EXPECT_NE(out.Bytes().find("other dataset"), std::string::npos) << out.Bytes();
}

// An output that is not a regular file (a pipe, /dev/null) is written to,
// never deleted and replaced by a file.
TEST(Run, OutputThatIsAPipeIsWrittenNotDeleted) {
  ScratchDir dir;
  const fs::path pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The reading end is open before the run (a small report fits in the
  // pipe's buffer, so the run never waits for it).
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  VUdORO report;
  report.SetTemplateBuffer(kTemplate);
  report.SetOutFile(FromUtf8(pipe.string()));
  report.Execute({});
  std::string received(kTemplate.size() + 16, '\0');
  const ssize_t n = ::read(reader, received.data(), received.size());
  ::close(reader);
  received.resize(n > 0 ? static_cast<size_t>(n) : 0);
  EXPECT_EQ(received, kTemplate);
  EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST(Run, ExecuteOpenReportsTheShellsReason) {
  ScratchDir dir;
  ProbeReport report;
  std::string out = (dir / "out.doc").string();
  report.SetOutFile(FromUtf8(out));
  report.SetTemplateBuffer(kTemplate);
  report.ExecuteOpen({}, 5);
  EXPECT_EQ(report.openedFile, FromUtf8(out));
  EXPECT_TRUE(report.ExecuteSuccessful());

  report.shellResult = 31;
  EXPECT_THROW_MSG(report.ExecuteOpen({}, 5), EIOError,
                   "Failed to open report results. Error message: There is no application "
                   "associated with the given filename extension.");
  EXPECT_EQ(ReadFile(out), kTemplate);  // written all the same
  EXPECT_FALSE(report.ExecuteSuccessful());
}

TEST(Run, ShellErrorTexts) {
  EXPECT_EQ(VUdORO::ShellErrorText(0), u"The operating system is out of memory or resources.");
  EXPECT_EQ(VUdORO::ShellErrorText(2), u"The specified file was not found.");
  EXPECT_EQ(VUdORO::ShellErrorText(32), u"The specified dynamic-link library was not found.");
  EXPECT_EQ(VUdORO::ShellErrorText(4), u"Reason unknown.");
}

TEST(Run, SettersRefusedWhileRunning) {
  ScratchDir dir;
  ProbeReport report;
  report.SetOutFile(FromUtf8((dir / "out.doc").string()));
  report.SetTemplateBuffer(kHooked);
  bool ran = false;
  report.duringRun = [&](ProbeReport& r) {
    EXPECT_THROW_MSG(r.SetTemplateBuffer(std::string("{\\rtf1}")), EIOError,
                     "Can't set template while executing report");
    EXPECT_THROW_MSG(r.SetCodePage(1251), EIOError, "Can't set code page while executing report");
    ran = true;
  };
  report.Execute({});
  EXPECT_TRUE(ran);
  EXPECT_EQ(ReadFile(dir / "out.doc"), kTemplate);
}

TEST(Aliases, NamesLettersAndOneLetterDataSets) {
  ScratchDir dir;
  auto customers = MakeDataSet(u"customers");
  auto orders = MakeDataSet(u"Orders");
  auto b = MakeDataSet(u"B");
  struct Case {
    std::vector<TDataSet*> list;
    const char16_t* alias;
    int32_t expected;
  } cases[] = {
      {{customers.get(), orders.get()}, u"CUSTOMERS", 0},
      {{customers.get(), orders.get()}, u"customers", 0},
      {{customers.get(), orders.get()}, u" Customers ", 0},
      {{customers.get(), orders.get()}, u"a", 0},
      {{customers.get(), orders.get()}, u"B", 1},
      {{customers.get(), orders.get()}, u"Z", 25},  // not checked against the count
      {{customers.get(), orders.get()}, u"Nothing", -1},
      {{customers.get(), orders.get()}, u"  ", -1},
      {{orders.get(), b.get()}, u"B", 1},
      {{b.get(), orders.get()}, u"b", 0},
      {{b.get(), orders.get()}, u"A", 0},
  };
  for (const Case& c : cases) {
    ProbeReport report;
    report.SetOutFile(FromUtf8((dir / "out.doc").string()));
    report.SetTemplateBuffer(kHooked);
    int32_t got = -2;
    report.duringRun = [&](ProbeReport& r) { got = r.AliasIndex(c.alias); };
    report.Execute(c.list);
    EXPECT_EQ(got, c.expected) << ToUtf8(c.alias);
  }
}

TEST(FileNames, CreateFileNameLayoutAndErrors) {
  ScratchDir dir;
  VUdORO report;
  std::string name = ToUtf8(report.CreateFileName(u"", u"rep"));
  EXPECT_TRUE(std::regex_match(name, std::regex("rep[1-9A-F][0-9A-F]{0,7}[0-9A-F]{4}\\.doc")))
      << name;
  EXPECT_TRUE(std::regex_match(ToUtf8(report.CreateFileName(u"", u"rep", u"rtf")),
                               std::regex("rep[0-9A-F]{5,12}\\.rtf")));
  EXPECT_TRUE(std::regex_match(ToUtf8(report.CreateFileName(u"", u"rep", u".txt")),
                               std::regex("rep[0-9A-F]{5,12}\\.txt")));
  std::string withDir = ToUtf8(report.CreateFileName(FromUtf8(dir.path().string()), u"r"));
  EXPECT_EQ(withDir.rfind(dir.path().string() + "/r", 0), 0u) << withDir;
  std::string missing = (dir / "nope").string();
  EXPECT_THROW_MSG(report.CreateFileName(FromUtf8(missing), u"r"), EIOError,
                   "CreateFileName: directory " + missing + " does not exist");
}

TEST(Helpers, ZeroOutLetterDigit) {
  EXPECT_TRUE(TQvBaseReport::ZeroOut(u"0.00"));
  EXPECT_TRUE(TQvBaseReport::ZeroOut(u""));
  EXPECT_FALSE(TQvBaseReport::ZeroOut(u"0.01"));
  EXPECT_TRUE(TQvBaseReport::Letter(u'z'));
  EXPECT_FALSE(TQvBaseReport::Letter(u'\u00e9'));
  EXPECT_FALSE(TQvBaseReport::Digit(u'a'));
}

TEST(Component, DefaultsOfANewReport) {
  VUdORO report;
  EXPECT_EQ(report.Options(), (VUdOROOptions{qoGraphicsBinary, qoDotAsColon}));
  EXPECT_EQ(report.OutFile(), u"outfile.doc");
  EXPECT_EQ(report.TrueValue(), u"True");
  EXPECT_EQ(report.FalseValue(), u"False");
  EXPECT_EQ(report.DecimalRSeparator(), u'-');
  EXPECT_EQ(report.DecimalRTerminator(), u'=');
  EXPECT_EQ(report.Charset(), 1);
  EXPECT_FALSE(report.ExecuteSuccessful());
  EXPECT_EQ(report.LastErrMsg(), u"No errors.");
  EXPECT_TRUE(report.DisableControls());
  EXPECT_EQ(TQvBaseReport::Version(), 310);
}

}  // namespace
}  // namespace rtfreport
