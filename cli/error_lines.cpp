#include "cli/error_lines.h"

namespace rtfreport::cli {

std::string ErrorLines(const front::Error& e, const std::string& prefix) {
  // A failure from outside the engine is a fault of the program.
  const std::string kind = e.Kind() == "std::exception" ? "internal error" : e.Kind();
  std::string text = "rtfreport: " + prefix + kind + ": " + e.Message() + "\n";
  if (!e.Context().empty()) text += e.Context() + "\n";
  if (!e.OpenBlock().empty()) text += "inside the open " + e.OpenBlock() + "\n";
  return text;
}

std::string CurrentErrorLines(const std::string& prefix) {
  return ErrorLines(front::CurrentError(), prefix);
}

}  // namespace rtfreport::cli
