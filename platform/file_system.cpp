/*
 * Wraps POSIX calls and std::filesystem for UTF-16 names, converting to UTF-8 on the way in and
 * back on the way out. The lookups answer failure with false or the unchanged name, while creating
 * a temporary file or reading the current directory throws Exception. To replace a file, a caller
 * can resolve it with LinkTarget, create its successor with CreateTmpFileIn and pass both to
 * RenameFile. Random and Randomize share one generator; temporary names draw on another, kept per
 * thread.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <vector>

#include <rtfreport/platform/exception.h>
#include <rtfreport/platform/file_system.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

bool StatName(const std::u16string& name, struct stat& st) {
  if (name.empty()) return false;
  std::string path = ToUtf8(name);
  // stat follows symbolic links, so a link that leads nowhere counts as missing for the callers.
  return ::stat(path.c_str(), &st) == 0;
}

std::u16string ErrnoText(int err) {
  return FromUtf8(std::strerror(err));
}

std::mt19937& Generator() {
  // The fixed seed makes Random repeat the same sequence in every run until Randomize is called.
  static std::mt19937 generator(12345u);
  return generator;
}

}  // namespace

bool FileExists(const std::u16string& FileName) {
  struct stat st;
  return StatName(FileName, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::u16string& Directory) {
  struct stat st;
  return StatName(Directory, st) && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::u16string& FileName) {
  if (FileName.empty()) return false;
  std::string path = ToUtf8(FileName);
  // unlink removes a symbolic link itself and leaves its target alone.
  return ::unlink(path.c_str()) == 0;
}

bool FindFileSize(const std::u16string& FileName, int64_t& Size) {
  struct stat st;
  // On false, Size keeps whatever the caller had in it.
  if (!StatName(FileName, st) || !S_ISREG(st.st_mode)) return false;
  Size = static_cast<int64_t>(st.st_size);
  return true;
}

std::u16string LinkTarget(const std::u16string& FileName) {
  struct stat st;
  const std::string path = ToUtf8(FileName);
  // lstat looks at the link itself; stat would follow it and never report S_ISLNK.
  if (FileName.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return FileName;
  std::error_code error;
  // canonical follows a whole chain of links and needs the target to exist. A dangling or circular
  // link sets `error`, so the name comes back unchanged.
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  return error ? FileName : FromUtf8(target.string());
}

bool RenameFile(const std::u16string& From, const std::u16string& To, std::u16string& Error) {
  const std::string from = ToUtf8(From), to = ToUtf8(To);
  struct stat st;
  // The new file takes the permissions the old one had.
  if (::stat(to.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    ::chmod(from.c_str(), st.st_mode & 07777);
  // rename replaces a link at `To`, not the file behind it, so links must be resolved beforehand.
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  Error = ErrnoText(errno);
  return false;
}

std::u16string TempDirectory() {
  const char* env = std::getenv("TMPDIR");
  // A TMPDIR that is set but empty counts as unset.
  std::u16string dir = (env != nullptr && *env != '\0') ? FromUtf8(env) : u"/tmp";
  return IncludeTrailingPathDelimiter(dir);
}

namespace {

// Makes `Prefix` + six random characters in `Directory`, creating the file
// in the same step so that no other process can slip in between.
std::u16string CreateUniqueFile(const std::u16string& Directory, const std::u16string& Prefix,
                                mode_t Mode) {
  const std::u16string dir = IncludeTrailingPathDelimiter(Directory.empty() ? u"." : Directory);
  if (Prefix.find(PathDelim) != std::u16string::npos)
    throw Exception(u"Cannot create a temporary file in " + dir +
                    u": the prefix must not contain \"/\"");
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Seeded from the random device rather than taken from Generator(), whose fixed seed would
  // propose the same names in every run.
  thread_local std::mt19937 random{std::random_device{}()};
  const std::string stem = ToUtf8(dir + Prefix);
  // Starting with EEXIST lets the loop begin. After that only a name already taken leads to
  // another try; any other error ends the loop at once.
  int err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    std::string name = stem;
    // sizeof counts the terminating null, so one is subtracted to leave the 62 usable characters.
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode);
    if (fd >= 0) {
      ::close(fd);
      return FromUtf8(name);
    }
    err = errno;
  }
  // After 100 taken names `err` is still EEXIST, and that becomes the reason given.
  throw Exception(u"Cannot create a temporary file in " + dir + u": " + ErrnoText(err));
}

}  // namespace

std::u16string CreateTmpFileName(const std::u16string& Prefix) {
  return CreateUniqueFile(TempDirectory(), Prefix, 0600);
}

std::u16string CreateTmpFileIn(const std::u16string& Directory, const std::u16string& Prefix) {
  // A file that becomes the report: the permissions any new file gets.
  return CreateUniqueFile(Directory, Prefix, 0666);
}

uint32_t GetTickCount() {
  struct timespec ts;
#ifdef CLOCK_BOOTTIME
  // Counts time spent suspended as well, as a tick count since boot should.
  if (::clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
#endif
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms =
      static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  // The cast keeps the value modulo 2^32. Unsigned subtraction still gives the right interval
  // across one wrap: from 4294967290 to 4 is 10 ms.
  return static_cast<uint32_t>(ms);
}

void Randomize() {
  auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  // Folds the upper half of the clock value into the lower, as the cast keeps only 32 bits.
  Generator().seed(static_cast<uint32_t>(now ^ (now >> 32)));
}

uint32_t Random(uint32_t Range) {
  // Without this check Range - 1 would wrap to 4294967295 and the draw would cover all 32-bit
  // values.
  if (Range == 0) return 0;
  std::uniform_int_distribution<uint32_t> dist(0, Range - 1);
  return dist(Generator());
}

std::u16string IncludeTrailingPathDelimiter(const std::u16string& Path) {
  if (!Path.empty() && Path.back() == PathDelim) return Path;
  return Path + PathDelim;
}

std::u16string ExtractFileName(const std::u16string& FileName) {
  size_t slash = FileName.rfind(PathDelim);
  return slash == std::u16string::npos ? FileName : FileName.substr(slash + 1);
}

std::u16string ExtractFileDir(const std::u16string& FileName) {
  size_t slash = FileName.rfind(PathDelim);
  if (slash == std::u16string::npos) return {};
  // Drop the delimiter itself unless it is the root or ends a run ("a//b"
  // gives "a//").
  if (slash > 0 && FileName[slash - 1] != PathDelim) return FileName.substr(0, slash);
  return FileName.substr(0, slash + 1);
}

std::u16string ChangeFileExt(const std::u16string& FileName, const std::u16string& Extension) {
  size_t dot = FileName.rfind(u'.');
  size_t slash = FileName.rfind(PathDelim);
  // A dot before the last delimiter belongs to a directory: with ".txt", "a.b/c" becomes
  // "a.b/c.txt", while "a/b.c" becomes "a/b.txt".
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
    return FileName + Extension;
  return FileName.substr(0, dot) + Extension;
}

std::u16string ExpandFileName(const std::u16string& FileName) {
  if (FileName.empty()) return {};
  std::filesystem::path path(ToUtf8(FileName));
  // Only a relative name asks for the current directory, so an absolute one cannot fail on it.
  if (path.is_relative()) path = std::filesystem::path(ToUtf8(GetCurrentDir())) / path;
  std::string result = path.lexically_normal().string();
  // "a/." and "a/b/.." normalise to "a/"; only a name that ended in "/"
  // keeps its trailing delimiter.
  if (result.size() > 1 && result.back() == '/' && FileName.back() != PathDelim) result.pop_back();
  return FromUtf8(result);
}

std::u16string GetCurrentDir() {
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means the buffer is too small, so it doubles from 256 to 512 and on; other errors,
    // such as a removed directory, throw.
    if (errno != ERANGE) throw Exception(u"Cannot get the current directory: " + ErrnoText(errno));
    buffer.resize(buffer.size() * 2);
  }
  return FromUtf8(buffer.data());
}

}  // namespace rtfreport
