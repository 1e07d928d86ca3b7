// Faults from outside a run: an output that cannot be written (a missing
// or unwritable folder, a full disk, a caller's stream that refuses
// writes), an unwritable temporary folder, a dataset or a function that
// raises halfway, a picture that goes away, a damaged database. Each
// fails with a clear message, leaves no temporary file and no partial
// report under the output's name (an older report stays as it was), leaves
// the caller's stream as it was when the failure came before the final
// assembly, and leaves the report component ready for its next run.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/db_support.h"
#include "support/picture_samples.h"
#include "support/test_support.h"
#include <rtfreport/engine/expr/qvfunc.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/sources/data_source.h>
#include <rtfreport/sources/source_error.h>

namespace rtfreport {
namespace {

namespace fs = std::filesystem;
using test::PipeTemplate;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

// Points the user's temporary folder at a scratch folder of its own (or at
// `path`), so that a test sees every temporary file a run leaves behind.
class TempDirGuard {
 public:
  explicit TempDirGuard(const char* path = nullptr) {
    if (const char* old = std::getenv("TMPDIR")) FOld = old;
    setenv("TMPDIR", path != nullptr ? path : FDir.path().c_str(), 1);
  }
  ~TempDirGuard() {
    if (FOld.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", FOld.c_str(), 1);
  }
  size_t FileCount() const { return Entries(FDir.path()); }
  static size_t Entries(const fs::path& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
  }

 private:
  ScratchDir FDir;
  std::string FOld;
};

// A caller's stream that takes `limit` bytes and refuses the rest, as a
// full disk or a closed connection would.
class TRefusingStream : public TStream {
 public:
  explicit TRefusingStream(int64_t limit) : FLimit(limit) {}
  int64_t Read(void* buffer, int64_t count) override { return FData.Read(buffer, count); }
  int64_t Write(const void* buffer, int64_t count) override {
    const int64_t room = std::max<int64_t>(0, FLimit - FData.Position());
    return FData.Write(buffer, std::min(count, room));
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FData.Seek(offset, origin); }
  void SetSize(int64_t size) override { FData.SetSize(size); }
  const std::string& Bytes() const { return FData.Bytes(); }

 private:
  TMemoryStream FData;
  int64_t FLimit;
};

// A dataset whose cursor fails on its way to record `failAt` (1-based).
class TFailingDataSet : public TMemoryDataSet {
 public:
  void Next() override {
    if (RecNo() + 1 == FailAt) throw EDatabaseError(u"connection lost at record 3");
    TMemoryDataSet::Next();
  }
  int64_t FailAt = 0;
};

std::unique_ptr<TFailingDataSet> Numbers(int64_t count) {
  auto ds = std::make_unique<TFailingDataSet>();
  ds->SetName(u"D");
  ds->AddField(u"N", TFieldType::ftInteger);
  for (int64_t i = 1; i <= count; ++i) {
    ds->Append();
    ds->SetInteger(0, i);
  }
  ds->First();
  return ds;
}

// A report of some size: every record of D on a line, after a long text.
const std::string kReport =
    PipeTemplate(std::string(200000, 'r') + "|SCAN(D)||D.N||CHECK(D.N * 1)|\\par |ENDSCAN|");

// A report with CHECK(n), which raises for n = 3 when `raising` is set,
// and DEL(), which deletes `doomed`.
class FaultReport : public VUdORO {
 public:
  FaultReport() {
    TQvUDF& check = FFunctions.Functions().Add();
    check.SetName(u"CHECK");
    check.SetResultType(udfrNil);
    check.SetArgMinCount(1);
    check.SetArgMaxCount(1);
    check.SetOnCalculate([this](TObject*, const TQvUDFArgs& args, int32_t, TQvUDFArg) {
      const TQvReportVariable* n = AsVariableArg(args[0]);
      if (raising && n != nullptr && n->AsString() == u"3")
        throw EIllegalFunctionUse(u"CHECK refused record 3");
    });
    TQvUDF& del = FFunctions.Functions().Add();
    del.SetName(u"DEL");
    del.SetResultType(udfrNil);
    del.SetOnCalculate(
        [this](TObject*, const TQvUDFArgs&, int32_t, TQvUDFArg) { fs::remove(doomed); });
    SetUDFList(&FFunctions);
  }
  ~FaultReport() override { SetUDFList(nullptr); }
  bool raising = false;
  fs::path doomed;

 private:
  TQvUDFList FFunctions;
};

// The dataset's cursor and a function raising halfway through a scan, into
// a file (an older report there) and into a caller's stream.
TEST(Faults, ADataSetOrAFunctionRaisingHalfwayThroughAScan) {
  ScratchDir dir;
  TempDirGuard tmp;
  const fs::path out = dir / "out.doc";
  FaultReport report;
  report.SetTemplateBuffer(kReport);
  report.SetOutFile(FromUtf8(out.string()));
  struct Case {
    const char* name;
    bool datasetFails, functionFails;
    const char* message;
  } cases[] = {
      {"dataset", true, false, "connection lost at record 3"},
      {"function", false, true, "CHECK refused record 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ds = Numbers(5);
    ds->FailAt = c.datasetFails ? 3 : 0;
    report.raising = c.functionFails;
    std::vector<TDataSet*> data{ds.get()};
    WriteFile(out, "an older report");
    try {
      report.Execute(data);
      ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_FALSE(report.ExecuteSuccessful());
    EXPECT_EQ(ReadFile(out), "an older report");
    EXPECT_EQ(TempDirGuard::Entries(dir.path()), 1u);
    EXPECT_EQ(tmp.FileCount(), 0u);

    // A caller's file stream needs a temporary output: it goes too, and
    // the stream is as it was.
    ds->First();
    {
      TFileStream stream(FromUtf8((dir / "stream.doc").string()), TFileMode::fmCreate);
      stream.WriteBytes("previous");
      EXPECT_ANY_THROW(report.ExecuteStream(data, stream));
      EXPECT_EQ(stream.Position(), 8);
    }
    EXPECT_EQ(ReadFile(dir / "stream.doc"), "previous");
    EXPECT_EQ(tmp.FileCount(), 0u);
    fs::remove(dir / "stream.doc");

    // The next run, with the fault gone, writes the report.
    ds->FailAt = 0;
    report.raising = false;
    ds->First();
    report.Execute(data);
    EXPECT_TRUE(report.ExecuteSuccessful());
    EXPECT_NE(ReadFile(out).find("5\\par"), std::string::npos);
  }
}

// A caller's stream that refuses writes fails the final assembly with the
// platform's write error; no temporary output stays, and the next run into
// a stream that takes everything succeeds.
TEST(Faults, ExecuteStreamIntoAStreamThatRefusesWrites) {
  TempDirGuard tmp;
  FaultReport report;
  report.SetTemplateBuffer(kReport);
  auto ds = Numbers(5);
  std::vector<TDataSet*> data{ds.get()};
  for (int64_t limit : {0, 100, 150000}) {
    SCOPED_TRACE(limit);
    TRefusingStream refusing(limit);
    EXPECT_THROW_MSG(report.ExecuteStream(data, refusing), EWriteError, "Stream write error");
    EXPECT_EQ(report.LastErrMsg(), u"Stream write error");
    EXPECT_EQ(tmp.FileCount(), 0u);
    ds->First();
  }
  TRefusingStream roomy(int64_t{1} << 30);
  report.ExecuteStream(data, roomy);
  EXPECT_TRUE(report.ExecuteSuccessful());
  EXPECT_NE(roomy.Bytes().find("5\\par"), std::string::npos);
}

// Without a usable temporary folder a stream run that needs one fails
// before it touches the caller's stream; a run into a file needs none.
TEST(Faults, TemporaryFolderThatCannotBeWritten) {
  ScratchDir dir;
  FaultReport report;
  report.SetTemplateBuffer(kReport);
  auto ds = Numbers(5);
  std::vector<TDataSet*> data{ds.get()};
  {
    TempDirGuard gone((dir / "missing").c_str());
    TRefusingStream stream(int64_t{1} << 30);
    stream.WriteBytes("previous");
    EXPECT_THROW(report.ExecuteStream(data, stream), Exception);
    EXPECT_EQ(stream.Bytes(), "previous");
    EXPECT_EQ(stream.Position(), 8);
    EXPECT_EQ(ToUtf8(report.LastErrMsg()), "Cannot create a temporary file in " +
                                               (dir / "missing").string() +
                                               "/: No such file or directory");

    ds->First();
    report.SetOutFile(FromUtf8((dir / "out.doc").string()));
    report.Execute(data);
    EXPECT_NE(ReadFile(dir / "out.doc").find("5\\par"), std::string::npos);
  }
  ds->First();
  TRefusingStream stream(int64_t{1} << 30);
  report.ExecuteStream(data, stream);
  EXPECT_NE(stream.Bytes().find("5\\par"), std::string::npos);
}

// An output folder that is missing or takes no file: the run fails with
// the platform's message naming the file and leaves nothing behind.
TEST(Faults, OutputFolderMissingOrUnwritable) {
  ScratchDir dir;
  TempDirGuard tmp;
  FaultReport report;
  report.SetTemplateBuffer(kReport);
  auto ds = Numbers(5);
  std::vector<TDataSet*> data{ds.get()};
  std::vector<fs::path> folders{dir / "missing", "/proc/self"};  // /proc refuses even root
  if (geteuid() != 0) {
    fs::create_directory(dir / "readonly");
    fs::permissions(dir / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
    folders.push_back(dir / "readonly");
  }
  for (const fs::path& folder : folders) {
    SCOPED_TRACE(folder.string());
    const std::string name = (folder / "out.doc").string();
    report.SetOutFile(FromUtf8(name));
    ds->First();
    EXPECT_THROW(report.Execute(data), EFOpenError);
    EXPECT_EQ(report.LastErrMsg().rfind(u"Cannot create file \"" + FromUtf8(name) + u"\". ", 0), 0u)
        << ToUtf8(report.LastErrMsg());
    EXPECT_FALSE(fs::exists(folder / "out.doc"));
    EXPECT_EQ(tmp.FileCount(), 0u);
  }
  if (fs::exists(dir / "readonly")) fs::permissions(dir / "readonly", fs::perms::owner_all);
  report.SetOutFile(FromUtf8((dir / "out.doc").string()));
  ds->First();
  report.Execute(data);
  EXPECT_TRUE(report.ExecuteSuccessful());
}

// A full disk, as a file-size limit in a child process: the report that
// does not fit fails with the write error, the older report stays as it
// was, and no file is left beside it.
TEST(Faults, DiskFullWhileWritingTheReport) {
  ScratchDir dir;
  TempDirGuard tmp;
  const fs::path out = dir / "out.doc";
  WriteFile(out, "an older report");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
    const rlimit limit{64 << 10, 64 << 10};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string outcome;
    {
      FaultReport report;
      report.SetTemplateBuffer(kReport);
      report.SetOutFile(FromUtf8(out.string()));
      auto ds = Numbers(5);
      std::vector<TDataSet*> data{ds.get()};
      try {
        report.Execute(data);
        outcome = "no failure";
      } catch (const std::exception& e) {
        outcome = std::string(typeid(e).name()) + " " + e.what();
      }
      // Ready again once the report fits.
      report.SetTemplateBuffer(PipeTemplate("small"));
      report.SetOutFile(FromUtf8((dir / "small.doc").string()));
      try {
        report.Execute({});
      } catch (const std::exception& e) {
        outcome += std::string(" / next run: ") + e.what();
      }
    }
    (void)!write(fds[1], outcome.data(), outcome.size());
    _exit(0);
  }
  close(fds[1]);
  std::string outcome;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) outcome.append(buffer, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died";
  EXPECT_EQ(outcome, std::string(typeid(EWriteError).name()) + " Stream write error");
  EXPECT_EQ(ReadFile(out), "an older report");
  EXPECT_EQ(ReadFile(dir / "small.doc"), PipeTemplate("small"));
  EXPECT_EQ(TempDirGuard::Entries(dir.path()), 2u);
  EXPECT_EQ(tmp.FileCount(), 0u);
}

// A picture file deleted after the template was compiled, before its
// keyword runs, prints the "can't load" text; the run goes on.
TEST(Faults, PictureFileDeletedBetweenCompileAndRun) {
  ScratchDir dir;
  FaultReport report;
  report.doomed = dir / "photo.png";
  WriteFile(report.doomed, test::MakePng(8, 8));
  report.CreateVar(u"photo", FromUtf8(report.doomed.string()));
  report.SetTemplateBuffer(PipeTemplate("|FIMG(photo)||DEL()||FIMG(photo)|"));
  TMemoryStream out;
  report.ExecuteStream({}, out);
  EXPECT_TRUE(report.ExecuteSuccessful());
  const std::string& rtf = out.Bytes();
  EXPECT_NE(rtf.find("\\pict"), std::string::npos);
  EXPECT_NE(rtf.find("#Can't load file "), std::string::npos);
  EXPECT_FALSE(fs::exists(report.doomed));
}

// A database damaged or removed after it was made: opening it fails with a
// source error, never a crash. (A source is read whole when it is opened,
// so a database that goes away after that does not touch the run.)
TEST(Faults, DamagedOrMissingSqliteDatabase) {
  ScratchDir dir;
  const fs::path db = dir / "shop.db";
  test::SqliteScript(db,
                     "CREATE TABLE T (Id INTEGER, Name TEXT);"
                     "INSERT INTO T VALUES (1, 'a'), (2, 'b');");
  auto ds = OpenDataSource(db.string() + "?table=T", u"T", TFormatSettings());
  fs::remove(db);
  EXPECT_EQ(ds->RecordCount(), 2);  // read already

  test::SqliteScript(db,
                     "CREATE TABLE T (Id INTEGER, Name TEXT);"
                     "INSERT INTO T VALUES (1, 'a'), (2, 'b');");
  std::string bytes = ReadFile(db);
  for (size_t i = 100; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  WriteFile(db, bytes);
  EXPECT_THROW(OpenDataSource(db.string() + "?table=T", u"T", TFormatSettings()), EDataSourceError);
  WriteFile(db, bytes.substr(0, 1000));
  EXPECT_THROW(OpenDataSource(db.string() + "?table=T", u"T", TFormatSettings()), EDataSourceError);
  fs::remove(db);
  EXPECT_THROW(OpenDataSource(db.string() + "?table=T", u"T", TFormatSettings()), EDataSourceError);
}

}  // namespace
}  // namespace rtfreport
