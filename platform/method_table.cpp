/*
 * Stores event handlers by name in a vector searched front to back, comparing names without regard
 * to case. The header's Add wraps a handler with its name and hands it to Put; Method goes through
 * Find and casts to the requested type.
 */
#include <rtfreport/platform/exception.h>
#include <rtfreport/platform/method_table.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

// A stored event names its method as an identifier; any other name could
// not be read back.
bool IsMethodName(std::u16string_view s) {
  auto letter = [](char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
  };
  if (s.empty() || !letter(s[0])) return false;
  for (char16_t c : s)
    if (!letter(c) && !(c >= u'0' && c <= u'9')) return false;
  return !SameText(s, u"nil");
}

}  // namespace

const std::any* TMethodTable::Find(std::u16string_view Name) const {
  for (const TEntry& e : FMethods)
    if (SameText(e.name, Name)) return &e.event;
  // A pointer returned above aims into FMethods, so use it before the next Put.
  return nullptr;
}

void TMethodTable::Put(std::u16string Name, std::any Event) {
  if (!IsMethodName(Name)) throw Exception(u"'" + Name + u"' is not a valid method name");
  for (TEntry& e : FMethods)
    if (SameText(e.name, Name)) {
      // Replacing in place keeps names unique, so Find's first match is the only one.
      e = TEntry{std::move(Name), std::move(Event)};
      return;
    }
  FMethods.push_back(TEntry{std::move(Name), std::move(Event)});
}

}  // namespace rtfreport
