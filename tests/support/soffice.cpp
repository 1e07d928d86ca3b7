/*
 * Runs outside programs through the shell and prepares text going in and coming out: Quote
 * protects arguments, Squeeze evens out white space, and Convert drives soffice and keeps its log.
 */
#include "support/soffice.h"

#include <cstdlib>

namespace rtfreport::test {

bool OnPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
  // quote added, and reopened: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Squeeze(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r';
    if (blank) {
      // Leading blanks vanish, but a trailing run leaves one space.
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

bool Convert(const ScratchDir& dir, const std::string& files, const std::string& to,
             const std::filesystem::path& outdir, std::string& log) {
  // A profile of its own, so runs never share or lock one.
  const std::string profile = "file://" + (dir / "profile").string();
  // `files` is appended straight after the folder, so it must begin with a space. After 300
  // seconds timeout ends the run, which counts as a failure.
  const std::string convert = "timeout 300 soffice -env:UserInstallation=" + Quote(profile) +
                              " --headless --norestore --convert-to " + Quote(to) + " --outdir " +
                              Quote(outdir.string()) + files + " >" +
                              Quote((dir / "soffice.log").string()) + " 2>&1";
  const int status = std::system(convert.c_str());
  log = convert + "\n" + ReadFile(dir / "soffice.log");
  return status == 0;
}

}  // namespace rtfreport::test
