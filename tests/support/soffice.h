// Reading reports back with LibreOffice: what the interop and examples
// tests share to run soffice and poppler's tools over our reports.
#pragma once

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace rtfreport::test {

// Whether `program` is found on the PATH.
bool OnPath(const std::string& program);
// `text` quoted for the shell.
std::string Quote(const std::string& text);
// `text` with every run of white space made one space, so checks of a
// PDF's text do not depend on its layout.
std::string Squeeze(const std::string& text);
// Converts `files` (quoted, space-separated) with one soffice run into
// `outdir`, to the format `to`; false, with the log in `log`, on failure.
// Starting soffice is what takes the time: convert many files at once.
bool Convert(const ScratchDir& dir, const std::string& files, const std::string& to,
             const std::filesystem::path& outdir, std::string& log);

}  // namespace rtfreport::test
