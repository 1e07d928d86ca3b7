// The file system services the engine needs: existence checks, deletion, the
// size of one file, fresh temporary files, path helpers, the tick count and
// a cheap random generator. File names are UTF-16 here and UTF-8 on disk;
// the path delimiter is "/".
#pragma once

#include <cstdint>
#include <string>

namespace rtfreport {

inline constexpr char16_t PathDelim = u'/';

// True for an existing entry that is not a directory (symbolic links are
// followed).
bool FileExists(const std::u16string& FileName);
bool DirectoryExists(const std::u16string& Directory);
// Removes a file (never a directory); false when nothing was removed.
bool DeleteFile(const std::u16string& FileName);

// Looks up one regular file and gives its size in bytes; false when the
// name does not denote a regular file (missing, a directory, a device).
bool FindFileSize(const std::u16string& FileName, int64_t& Size);

// Creates a new, empty file with mode 0600 in the user's temporary directory
// ($TMPDIR, else /tmp) whose name begins with Prefix, and returns its full
// name. The name is chosen and the file created in one step (O_EXCL), so no
// other process can slip in between. A prefix holding "/" could place the
// file outside the temporary directory and is refused. Failures raise
// Exception "Cannot create a temporary file in DIR: REASON".
std::u16string CreateTmpFileName(const std::u16string& Prefix);
// The same in `Directory` ("" for the current one) with the permissions of
// any new file (0666 under the umask): a report is written next to the file
// it replaces, so that the replacing is one rename.
std::u16string CreateTmpFileIn(const std::u16string& Directory, const std::u16string& Prefix);
// The file a symbolic link finally points to (the name itself when it is no
// link, or when the link leads nowhere): replacing a report replaces that.
std::u16string LinkTarget(const std::u16string& FileName);
// Renames `From` over `To` in one step (both in one file system), giving it
// the permissions `To` had (or those of a new file); false with the reason
// in `Error` when it failed.
bool RenameFile(const std::u16string& From, const std::u16string& To, std::u16string& Error);
// The temporary directory CreateTmpFileName uses, with a trailing "/".
std::u16string TempDirectory();

// Milliseconds since boot from a monotonic clock, wrapping after 49.7 days
// like the 32-bit counter it stands for.
uint32_t GetTickCount();

// A process-wide pseudo-random generator for names, never for secrets.
// Randomize re-seeds it from the clock; Random(Range) gives a number in
// [0, Range), and 0 for a range of 0.
void Randomize();
uint32_t Random(uint32_t Range);

// Path helpers, purely textual.
// "" gives "/", "a" gives "a/", "a/" stays.
std::u16string IncludeTrailingPathDelimiter(const std::u16string& Path);
// The part after the last "/".
std::u16string ExtractFileName(const std::u16string& FileName);
// The part before the last "/", without it, except that a name directly
// under the root gives "/" and a bare name gives "".
std::u16string ExtractFileDir(const std::u16string& FileName);
// Replaces the extension (from the last "." of the file name part on) with
// Extension, or appends Extension when there is none.
std::u16string ChangeFileExt(const std::u16string& FileName, const std::u16string& Extension);
// An absolute name: relative names are taken from the current directory,
// "." and ".." are folded away textually (links are not resolved). An empty
// name stays empty.
std::u16string ExpandFileName(const std::u16string& FileName);
// The current working directory; Exception when it cannot be determined.
std::u16string GetCurrentDir();

}  // namespace rtfreport
