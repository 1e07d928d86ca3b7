// An ordered list of texts with an owned object attached to each line and
// NAME=VALUE look-up (the name is the text before the first "="). Names are
// compared without regard to case.
//
// A subclass may keep the value of a line elsewhere for a while (a number
// rewritten on every record, whose text nobody reads in between): it marks
// the line stale, and the first reading of the line's text asks it for the
// text (RefreshLine). A stale line keeps its name, so look-ups by name need
// no refresh.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rtfreport {

// Root of everything a list can own.
class TObject {
 public:
  virtual ~TObject() = default;
};

class TStringList {
 public:
  TStringList() = default;
  TStringList(const TStringList&) = delete;
  TStringList& operator=(const TStringList&) = delete;
  virtual ~TStringList() = default;

  int Count() const { return static_cast<int>(FItems.size()); }
  const std::u16string& Strings(int index) const {
    if (FItems[index].stale) Refresh(index);
    return FItems[index].text;
  }
  void SetStrings(int index, std::u16string text) {
    FItems[index].text = std::move(text);
    FItems[index].stale = false;
    NamesChanged();
  }
  TObject* Objects(int index) const { return FItems[index].object.get(); }
  // Replaces (and frees) the object attached to a line.
  void SetObject(int index, std::unique_ptr<TObject> object) {
    // A stale line's value may live in the object that goes.
    if (FItems[index].stale) Refresh(index);
    FItems[index].object = std::move(object);
  }

  int Add(std::u16string text);
  int AddObject(std::u16string text, std::unique_ptr<TObject> object);
  void Insert(int index, std::u16string text);
  virtual void Delete(int index);  // frees the line's object
  virtual void Clear();            // frees every object

  // First line equal to `text`, ignoring case; -1 when none.
  int IndexOf(std::u16string_view text) const;
  // First line whose name equals `name`, ignoring case; -1 when none. A line
  // without "=", or whose "=" is its first character, has no name.
  int IndexOfName(std::u16string_view name) const;
  std::u16string Names(int index) const;
  std::u16string ValueFromIndex(int index) const;
  // The same without a copy (valid until the line changes).
  std::u16string_view ValueViewFromIndex(int index) const;
  // Makes line `index` read NAME=VALUE, reusing the line's storage.
  void SetNameValue(int index, std::u16string_view name, std::u16string_view value);
  // Value of the first line named `name`; empty when there is none.
  std::u16string Values(std::u16string_view name) const;
  // Whether line `index` is named exactly `name` (same case).
  bool NameIs(int index, std::u16string_view name) const;

 protected:
  // Line `index` is out of date until RefreshLine has written it.
  void MarkStale(int index) { FItems[index].stale = true; }
  bool IsStale(int index) const { return FItems[index].stale; }
  // Writes the text of stale line `index` into `text` (which holds the
  // line's out-of-date text, its name included). The list calls it before
  // the line is read, then takes the line as current.
  virtual void RefreshLine(int index, std::u16string& text) const;

 private:
  struct Item {
    // Written by a refresh on a read, which may happen in a const reader.
    mutable std::u16string text;
    std::unique_ptr<TObject> object;
    mutable bool stale = false;
  };
  void Refresh(int index) const;
  // Any change that may move or rename a line forgets the remembered look-up.
  void NamesChanged() { ++FNamesVersion; }

  std::vector<Item> FItems;
  // IndexOfName's last answer: report variables look the same name up
  // several times per record.
  uint64_t FNamesVersion = 0;
  mutable uint64_t FLookupVersion = ~uint64_t{0};
  mutable std::u16string FLookupName;
  mutable int FLookupIndex = -1;
};

}  // namespace rtfreport
