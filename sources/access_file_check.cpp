/*
 * Checks by header and size that a path holds an Access database, and works out how much time and
 * memory reading it may take. Both limits grow with the file, but a time set through
 * SetAccessReadLimit holds for the whole process and replaces the computed one.
 */
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <rtfreport/platform/ustring.h>
#include <rtfreport/sources/access_file_check.h>
#include <rtfreport/sources/source_error.h>

namespace rtfreport {

namespace {

constexpr size_t kHeaderBytes = 0x15;  // up to the version byte
constexpr size_t kVersionAt = 0x14;

uintmax_t FileSize(const TSourceText& source) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(source.location, ec);
  // A size that cannot be read counts as 0, which leaves the limits at their base values.
  return ec ? 0 : size;
}

std::atomic<int64_t> GReadLimit{0};  // milliseconds; 0: by the file's size

}  // namespace

void SetAccessReadLimit(std::chrono::milliseconds limit) {
  GReadLimit.store(limit.count(), std::memory_order_relaxed);
}

void CheckAccessFile(const TSourceText& source) {
  // Throws whenever it is called, so the code after each check can rely on that check having
  // passed.
  auto fail = [&](std::u16string_view reason) { throw DataSourceError(source.shown, reason); };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(source.location, ec)) fail(u"no such database file");
  std::string header(kHeaderBytes, '\0');
  std::ifstream in(source.location, std::ios::binary);
  if (!in.read(header.data(), static_cast<std::streamsize>(header.size())))
    fail(u"not an Access database");
  const std::string_view signature = std::string_view(header).substr(4, 15);
  // The explicit length 4 is needed because the literal begins with a zero byte, which would
  // otherwise end it at once.
  if (header.compare(0, 4, std::string("\0\1\0\0", 4)) != 0 ||
      (signature != "Standard Jet DB" && signature != "Standard ACE DB"))
    fail(u"not an Access database");
  // Jet 3 pages are 2048 bytes, every later version's 4096; the file is
  // always a whole number of them.
  const uintmax_t page = header[kVersionAt] == 0 ? 2048 : 4096;
  const uintmax_t size = FileSize(source);
  // With 4096-byte pages, 8192 bytes pass, while 10000 leave 1808 over and are refused.
  if (size % page != 0)
    fail(u"the file is cut short: its " + IntToStr(static_cast<int64_t>(size)) +
         u" bytes are not a whole number of " + IntToStr(static_cast<int64_t>(page)) +
         u"-byte pages");
}

std::chrono::milliseconds AccessReadLimit(const TSourceText& source) {
  const int64_t set = GReadLimit.load(std::memory_order_relaxed);
  if (set > 0) return std::chrono::milliseconds(set);
  // One second more for each full 4 MiB: a 100 MiB file gets 60 + 25 = 85 seconds.
  const auto extra = static_cast<int64_t>(FileSize(source) / (uintmax_t{4} << 20));
  return std::chrono::seconds(60 + extra);
}

uint64_t AccessMemoryLimit(const TSourceText& source) {
  // 2 GiB plus 16 times the file: 100 MiB gives 2048 + 1600 = 3648 MiB.
  return (uint64_t{2} << 30) + 16 * static_cast<uint64_t>(FileSize(source));
}

}  // namespace rtfreport
