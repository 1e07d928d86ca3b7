/*
 * Opens a document by running an external opener command and reports the outcome as Windows shell
 * style codes. ShellOpenFile checks the path, appends it to the current command, has Spawn start
 * the process, then blocks until that child ends. Spawn failures and nonzero exit codes go through
 * separate tables, with a fallback for unlisted values. The command prefix is one process-wide
 * value, which SetShellOpenCommand replaces and ScopedShellOpenCommand swaps for the length of a
 * scope.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include <rtfreport/platform/file_system.h>
#include <rtfreport/platform/shell.h>
#include <rtfreport/platform/ustring.h>

extern char** environ;

namespace rtfreport {

namespace {

// The Windows shell's failure codes that this module produces.
constexpr int SE_ERR_OOM_OR_RESOURCES = 0;
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_BAD_FORMAT = 11;
constexpr int SE_ERR_SHARE = 26;
constexpr int SE_ERR_NOASSOC = 31;

struct TCodeMapping {
  int from;
  int code;
  const char* reason;
};

// posix_spawnp failures: the opener could not be started at all.
constexpr TCodeMapping SpawnErrors[] = {
    {ENOENT, SE_ERR_NOASSOC, "no opener installed: nothing can open the document"},
    {ENOTDIR, SE_ERR_NOASSOC, "no opener installed (a search path entry is not a directory)"},
    {EACCES, SE_ERR_ACCESSDENIED, "the opener program may not be executed"},
    {EPERM, SE_ERR_ACCESSDENIED, "the opener program may not be executed"},
    {ENOMEM, SE_ERR_OOM, "not enough memory to start the opener"},
    {E2BIG, SE_ERR_OOM, "the argument list does not fit"},
    {EAGAIN, SE_ERR_OOM_OR_RESOURCES, "process limit reached"},
    {ENOEXEC, SE_ERR_BAD_FORMAT, "the opener program is not a valid executable"},
    {ETXTBSY, SE_ERR_SHARE, "the opener program is being written to"},
};
// Any other spawn failure.
constexpr int SpawnErrorDefault = SE_ERR_OOM_OR_RESOURCES;

// Exit codes of xdg-open, as its manual lists them.
constexpr TCodeMapping OpenerExitCodes[] = {
    {1, SE_ERR_NOASSOC, "error in command line syntax"},
    {2, SE_ERR_FNF, "one of the files passed on the command line did not exist"},
    {3, SE_ERR_NOASSOC, "a required tool could not be found"},
    {4, SE_ERR_NOASSOC, "the action failed"},
};
// Any other exit code, or an opener killed by a signal: it did not open the
// document, and nothing says why.
constexpr int OpenerFailureDefault = SE_ERR_NOASSOC;

// Linear search in which the first match wins. With the opener's table, exit code 2 gives
// SE_ERR_FNF, while 9 is not listed and gives the fallback.
int MapCode(const TCodeMapping* begin, const TCodeMapping* end, int from, int fallback) {
  for (const TCodeMapping* m = begin; m != end; ++m)
    if (m->from == from) return m->code;
  return fallback;
}

const std::vector<std::string>& DefaultCommand() {
  static const std::vector<std::string> command{"xdg-open"};
  return command;
}

std::vector<std::string>& CurrentCommand() {
  static std::vector<std::string> command = DefaultCommand();
  return command;
}

// Starts argv with stdin from /dev/null; returns 0 and the child's id, or the
// errno of the failure.
int Spawn(const std::vector<std::string>& args, pid_t& pid) {
  // The pointers borrow the strings in `args`, which must stay unchanged until the spawn call
  // returns; the closing null marks the end of the list.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  int err = posix_spawn_file_actions_init(&actions);
  if (err != 0) return err;
  err = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Returns the error number directly instead of setting errno, and looks a name without a slash
  // up in PATH.
  if (err == 0) err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return err;
}

}  // namespace

int ShellOpenFile(const std::u16string& FileName, int /*ShowCmd*/) {
  std::u16string path = ExpandFileName(FileName);
  // The folder is tested before the file, so a missing folder gives SE_ERR_PNF and only a missing
  // name inside an existing one gives SE_ERR_FNF.
  if (path.empty() || !DirectoryExists(ExtractFileDir(path))) return SE_ERR_PNF;
  if (!FileExists(path)) return SE_ERR_FNF;

  std::vector<std::string> args = CurrentCommand();
  // The path is a single argument and no shell parses it, so spaces need no quoting.
  args.push_back(ToUtf8(path));
  pid_t pid = 0;
  int err = Spawn(args, pid);
  if (err != 0)
    return MapCode(std::begin(SpawnErrors), std::end(SpawnErrors), err, SpawnErrorDefault);

  int status = 0;
  // A signal can interrupt the wait while the child still runs; EINTR therefore retries instead of
  // counting as a failure.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return SE_ERR_OOM_OR_RESOURCES;
  }
  // WEXITSTATUS has a meaning only after a normal exit, so this test must come first.
  if (!WIFEXITED(status)) return OpenerFailureDefault;
  int exitCode = WEXITSTATUS(status);
  if (exitCode == 0) return ShellOpenSuccess;
  return MapCode(std::begin(OpenerExitCodes), std::end(OpenerExitCodes), exitCode,
                 OpenerFailureDefault);
}

void SetShellOpenCommand(std::vector<std::string> argvPrefix) {
  // An empty prefix restores the default, so the command keeps at least a program name for
  // argv[0].
  CurrentCommand() = argvPrefix.empty() ? DefaultCommand() : std::move(argvPrefix);
}

const std::vector<std::string>& ShellOpenCommand() {
  return CurrentCommand();
}

// FPrevious is initialised before the body replaces the command; the destructor puts it back, so
// nested scopes must end in reverse order.
ScopedShellOpenCommand::ScopedShellOpenCommand(std::vector<std::string> argvPrefix)
    : FPrevious(ShellOpenCommand()) {
  SetShellOpenCommand(std::move(argvPrefix));
}

ScopedShellOpenCommand::~ScopedShellOpenCommand() {
  SetShellOpenCommand(std::move(FPrevious));
}

}  // namespace rtfreport
