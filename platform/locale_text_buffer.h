// A text under construction that lives on the stack while it is short, for
// the conversions that run once per printed value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rtfreport {

class TTextBuffer {
 public:
  TTextBuffer() = default;
  TTextBuffer(const TTextBuffer&) = delete;
  TTextBuffer& operator=(const TTextBuffer&) = delete;

  void Add(char16_t ch) {
    if (FLength < kInline) {
      FInline[FLength++] = ch;
    } else {
      Spill();
      FHeap.push_back(ch);
    }
  }
  void Add(std::u16string_view text) {
    for (char16_t ch : text) Add(ch);
  }
  void AddAscii(std::string_view text) {
    for (char ch : text) Add(static_cast<char16_t>(ch));
  }
  void AddRepeated(char16_t ch, int count) {
    for (int i = 0; i < count; ++i) Add(ch);
  }
  bool Empty() const { return FLength == 0 && FHeap.empty(); }
  std::u16string Str() const { return FSpilled ? FHeap : std::u16string(FInline, FLength); }
  // The same into an existing string, reusing its storage.
  void AssignTo(std::u16string& out) const {
    if (FSpilled)
      out = FHeap;
    else
      out.assign(FInline, FLength);
  }

 private:
  static constexpr size_t kInline = 80;
  void Spill() {
    if (FSpilled) return;
    FHeap.assign(FInline, FLength);
    FSpilled = true;
  }

  char16_t FInline[kInline];
  size_t FLength = 0;
  bool FSpilled = false;
  std::u16string FHeap;
};

}  // namespace rtfreport
