// Opening a document with the desktop's default application, reported in the
// result codes of the Windows shell that the engine's messages are keyed by:
// a code greater than 32 means success, 32 or less names the failure.
#pragma once

#include <string>
#include <vector>

namespace rtfreport {

// The code returned on success (any value above 32 would do).
inline constexpr int ShellOpenSuccess = 42;

// Runs the opener command (by default "xdg-open") with the document's
// absolute name as its last argument, directly through posix_spawnp and never
// through a shell, waits for it, and maps the outcome onto the shell's codes
// (see the table in shell.cpp). The absolute name keeps a document called
// "-x.doc" from being taken for an option. ShowCmd, the window-show mode of
// the Windows shell, has no counterpart here and is ignored.
int ShellOpenFile(const std::u16string& FileName, int ShowCmd);

// Replaces the opener command: the program and its leading arguments, to
// which the document name is appended. An empty vector restores the default
// {"xdg-open"}. Tests use this so that no real desktop application starts.
void SetShellOpenCommand(std::vector<std::string> argvPrefix);
const std::vector<std::string>& ShellOpenCommand();

// Sets the opener command for the lifetime of the object and restores the
// previous one afterwards.
class ScopedShellOpenCommand {
 public:
  explicit ScopedShellOpenCommand(std::vector<std::string> argvPrefix);
  ~ScopedShellOpenCommand();
  ScopedShellOpenCommand(const ScopedShellOpenCommand&) = delete;
  ScopedShellOpenCommand& operator=(const ScopedShellOpenCommand&) = delete;

 private:
  std::vector<std::string> FPrevious;
};

}  // namespace rtfreport
