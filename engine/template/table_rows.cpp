#include <algorithm>
#include <string>

#include <rtfreport/engine/template/table_rows.h>

namespace rtfreport {

namespace {

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Walks the bytes of a row's rest, 0-based.
class TRowWalker {
 public:
  TRowWalker(std::string_view Template, size_t At, const TCodePage& Page)
      : FText(Template), FAt(At), FPage(Page) {}

  bool AtEnd() const { return FAt >= FText.size(); }
  size_t At() const { return FAt; }
  char Byte(size_t Ahead = 0) const {
    return FAt + Ahead < FText.size() ? FText[FAt + Ahead] : '\0';
  }

  // A control word from the backslash at the current byte: its letters
  // (lower case as RTF writes them), its parameter and the space that ends
  // it are passed over.
  std::string_view Word() {
    const size_t from = ++FAt;
    while (!AtEnd() && IsLetter(Byte())) ++FAt;
    const std::string_view word = FText.substr(from, FAt - from);
    if (Byte() == '-') ++FAt;
    size_t value = 0;
    while (!AtEnd() && IsDigit(Byte()))
      value = value * 10 + static_cast<size_t>(Byte() - '0'), ++FAt;
    if (Byte() == ' ') ++FAt;
    // Binary data is passed over whole.
    if (word == "bin") FAt += std::min(value, FText.size() - FAt);
    return word;
  }

  // "\'hh" at the current byte: passed over, with the escape of its trail
  // byte when it is the lead byte of a double-byte character.
  void Escape() {
    const int hi = HexValue(Byte(2)), lo = HexValue(Byte(3));
    FAt += 4;
    if (hi < 0 || lo < 0 || !FPage.IsDoubleByte()) return;
    const auto lead = static_cast<uint8_t>(hi * 16 + lo);
    if (!FPage.IsLeadByte(lead) || Byte() != '\\' || Byte(1) != '\'') return;
    const int thi = HexValue(Byte(2)), tlo = HexValue(Byte(3));
    if (thi < 0 || tlo < 0) return;
    if (FPage.ToUnicode(lead, static_cast<uint8_t>(thi * 16 + tlo)) != FPage.ToUnicode(lead))
      FAt += 4;
  }

  // A byte of text, with its trail byte when it leads a double-byte one.
  void Text() {
    const auto b = static_cast<uint8_t>(Byte());
    ++FAt;
    if (b >= 0x80 && FPage.IsDoubleByte() && FPage.IsLeadByte(b) && !AtEnd() &&
        FPage.ToUnicode(b, static_cast<uint8_t>(Byte())) != FPage.ToUnicode(b))
      ++FAt;
  }

  void Skip(size_t N) { FAt += N; }

  // A typed backslash ("\\\\" or "\\'5c") at the current byte.
  size_t Delimiter() const {
    if (Byte() != '\\') return 0;
    if (Byte(1) == '\\') return 2;
    if (Byte(1) == '\'' && HexValue(Byte(2)) == 5 && (Byte(3) == 'c' || Byte(3) == 'C')) return 4;
    return 0;
  }

  // The keyword whose opening delimiter is at the current byte, when it is
  // a bare ENDSCAN or ENDIF: passed over, its own groups counted into
  // `Depth`. Formatting may stand inside it, as Word splits a keyword into
  // runs. False (and the walker anywhere) for any other keyword.
  bool Closer(int32_t& Depth) {
    FAt += Delimiter();
    std::string name;
    while (!AtEnd()) {
      const char c = Byte();
      if (const size_t d = Delimiter(); d != 0) {
        FAt += d;
        return name == "ENDSCAN" || name == "ENDIF";
      }
      if (c == '{') {
        ++Depth;
        ++FAt;
      } else if (c == '}') {
        if (--Depth < 0) return false;
        ++FAt;
      } else if (c == '\\' && IsLetter(Byte(1))) {
        // A break ends the keyword before its closing delimiter.
        const std::string_view word = Word();
        if (word == "par" || word == "line" || word == "cell" || word == "row" || word == "sect" ||
            word == "page")
          return false;
      } else if (c == ' ' || c == '\r' || c == '\n') {
        ++FAt;
      } else if (IsLetter(c) && name.size() < 7) {
        name += static_cast<char>(c & ~0x20);
        ++FAt;
      } else {
        return false;
      }
    }
    return false;
  }

 private:
  std::string_view FText;
  size_t FAt;
  const TCodePage& FPage;
};

}  // namespace

int32_t FindRowEnd(std::string_view Template, int32_t From, int32_t Depth, const TCodePage& Page) {
  if (From < 1 || Depth < 0) return -1;
  TRowWalker w(Template, static_cast<size_t>(From - 1), Page);
  int32_t cells = 0;
  while (!w.AtEnd()) {
    const char c = w.Byte();
    if (c == '{') {
      ++Depth;
      w.Skip(1);
    } else if (c == '}') {
      // A group opened before the row closes inside it.
      if (--Depth < 0) return -1;
      w.Skip(1);
    } else if (c != '\\') {
      w.Text();
    } else if (w.Delimiter() != 0) {
      // Only the closers of other blocks that end with the row may follow.
      if (!w.Closer(Depth)) return -1;
    } else if (w.Byte(1) == '\'') {
      w.Escape();
    } else if (!IsLetter(w.Byte(1))) {
      w.Skip(2);  // a control symbol: an escaped brace does not count
    } else {
      const std::string_view word = w.Word();
      if (word == "cell") {
        // Not the last cell: the rest of the row need not be read.
        if (++cells > 1) return -1;
      } else if (word == "row") {
        if (cells != 1) return -1;
        // The groups opened in the row close after its end: control words
        // and spaces may stand before their braces.
        while (Depth > 0 && !w.AtEnd()) {
          const char b = w.Byte();
          if (b == '}') {
            --Depth;
            w.Skip(1);
          } else if (b == ' ' || b == '\r' || b == '\n') {
            w.Skip(1);
          } else if (b == '\\' && IsLetter(w.Byte(1))) {
            w.Word();
          } else {
            return -1;
          }
        }
        return Depth == 0 ? static_cast<int32_t>(w.At()) + 1 : -1;
      }
    }
  }
  return -1;
}

}  // namespace rtfreport
