/*
 * Stores the lines and finds names by scanning from the first line. Changes that may move or
 * rename a line raise FNamesVersion, which outdates the answer IndexOfName remembers. Functions
 * that need only the name read the item's text directly, while those that return a value go
 * through Strings, which refreshes a stale line first.
 */
#include <rtfreport/platform/string_list.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

int TStringList::Add(std::u16string text) {
  return AddObject(std::move(text), nullptr);
}

int TStringList::AddObject(std::u16string text, std::unique_ptr<TObject> object) {
  FItems.push_back(Item{std::move(text), std::move(object)});
  NamesChanged();
  return Count() - 1;
}

void TStringList::Insert(int index, std::u16string text) {
  FItems.insert(FItems.begin() + index, Item{std::move(text), nullptr});
  NamesChanged();
}

void TStringList::Delete(int index) {
  FItems.erase(FItems.begin() + index);
  NamesChanged();
}

void TStringList::Clear() {
  FItems.clear();
  NamesChanged();
}

void TStringList::RefreshLine(int, std::u16string&) const {}

// The mark is cleared after RefreshLine returns, so a line whose refresh throws stays stale.
// RefreshLine must not read the same line through Strings, which would call it again without end.
void TStringList::Refresh(int index) const {
  const Item& item = FItems[index];
  RefreshLine(index, item.text);
  item.stale = false;
}

int TStringList::IndexOf(std::u16string_view text) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Strings(i), text)) return i;
  return -1;
}

int TStringList::IndexOfName(std::u16string_view name) const {
  // A miss is remembered too, as -1. This comparison is case-sensitive, so asking for "TOTAL"
  // after "Total" scans again.
  if (FLookupVersion == FNamesVersion && name == FLookupName) return FLookupIndex;
  int found = -1;
  for (int i = 0; i < Count(); ++i) {
    const std::u16string& t = FItems[i].text;
    size_t eq = t.find(u'=');
    if (eq == std::u16string::npos || eq == 0) continue;
    if (SameText(std::u16string_view(t).substr(0, eq), name)) {
      found = i;
      break;
    }
  }
  FLookupName.assign(name);
  FLookupIndex = found;
  FLookupVersion = FNamesVersion;
  return found;
}

std::u16string TStringList::Names(int index) const {
  const std::u16string& t = FItems[index].text;
  size_t eq = t.find(u'=');
  if (eq == std::u16string::npos || eq == 0) return {};
  return t.substr(0, eq);
}

bool TStringList::NameIs(int index, std::u16string_view name) const {
  const std::u16string& t = FItems[index].text;
  return !name.empty() && name.find(u'=') == std::u16string_view::npos && t.size() > name.size() &&
         t[name.size()] == u'=' && std::u16string_view(t).substr(0, name.size()) == name;
}

// A line "=5" has the value "5" although Names gives it no name.
std::u16string TStringList::ValueFromIndex(int index) const {
  const std::u16string& t = Strings(index);
  size_t eq = t.find(u'=');
  if (eq == std::u16string::npos) return {};
  return t.substr(eq + 1);
}

std::u16string_view TStringList::ValueViewFromIndex(int index) const {
  const std::u16string& t = Strings(index);
  size_t eq = t.find(u'=');
  if (eq == std::u16string::npos) return {};
  return std::u16string_view(t).substr(eq + 1);
}

// Neither `name` nor `value` may be a view of this line's own text, which is overwritten in place.
void TStringList::SetNameValue(int index, std::u16string_view name, std::u16string_view value) {
  std::u16string& t = FItems[index].text;
  FItems[index].stale = false;
  const size_t eq = t.find(u'=');
  // Compared before the text is replaced: turning "Total=1" into "Total=2" keeps the remembered
  // look-up valid.
  if (eq == std::u16string::npos || std::u16string_view(t).substr(0, eq) != name) NamesChanged();
  t.assign(name);
  t += u'=';
  t += value;
}

std::u16string TStringList::Values(std::u16string_view name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::u16string() : ValueFromIndex(i);
}

}  // namespace rtfreport
