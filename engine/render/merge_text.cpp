/*
 * Converts decimal byte strings to 32-bit integers and back through std::from_chars and
 * std::to_chars.
 */
#include <charconv>

#include <rtfreport/engine/render/merge_text.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

int32_t ByteStrToInt(std::string_view Text) {
  int32_t value = 0;
  const char* end = Text.data() + Text.size();
  auto [ptr, ec] = std::from_chars(Text.data(), end, value);
  // "12a" parses as 12 but leaves ptr short of end, so a partly read text fails too.
  if (Text.empty() || ec != std::errc() || ptr != end) {
    // The platform's own conversion words the message.
    return StrToInt(std::u16string(Text.begin(), Text.end()));
  }
  return value;
}

void AppendInt(std::string& Out, int32_t Value) {
  char buf[16];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, Value);
  Out.append(buf, ptr);
}

}  // namespace rtfreport
