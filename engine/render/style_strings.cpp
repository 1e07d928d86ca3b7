#include <rtfreport/engine/render/color_strings.h>
#include <rtfreport/engine/render/font_strings.h>
#include <rtfreport/engine/render/merge_text.h>
#include <rtfreport/engine/render/style_strings.h>

namespace rtfreport {

namespace {

constexpr std::string_view kNext = "\\snext";
constexpr std::string_view kBasedOn = "\\sbasedon";
constexpr std::string_view kLink = "\\slink";

// `text` without its first \snext and the digits after it; `found` tells
// whether there was one.
std::string WithoutNext(std::string_view text, bool& found) {
  const size_t at = text.find(kNext);
  found = at != std::string_view::npos;
  if (!found) return std::string(text);
  const size_t end = DigitsEnd(text, at + kNext.size());
  return std::string(text.substr(0, at)) + std::string(text.substr(end));
}

// The number after the first `word`; raises EConvertError without digits.
int32_t NumberAfter(std::string_view text, size_t at, std::string_view word) {
  const size_t from = at + word.size();
  return ByteStrToInt(text.substr(from, DigitsEnd(text, from) - from));
}

// Replaces the digits after the first `word` (when present) by their
// renumbering in `table`.
void RenumberFirst(std::string& text, std::string_view word, TQVReplTable& table) {
  const size_t at = text.find(word);
  if (at == std::string::npos) return;
  const size_t from = at + word.size();
  const size_t end = DigitsEnd(text, from);
  std::string number;
  AppendInt(number, table.Replace(ByteStrToInt(std::string_view(text).substr(from, end - from))));
  text.replace(from, end - from, number);
}

// Replaces the digits after every `word` directly followed by a digit.
void RenumberEvery(std::string& text, std::string_view word, TQVReplTable& table) {
  std::string out;
  size_t from = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const size_t digits = at + word.size();
    if (digits >= text.size() || !IsDigitByte(text[digits])) continue;
    const size_t end = DigitsEnd(text, digits);
    out.append(text, from, digits - from);
    AppendInt(out,
              table.Replace(ByteStrToInt(std::string_view(text).substr(digits, end - digits))));
    from = end;
    at = end - 1;
  }
  if (from == 0) return;
  out.append(text, from, std::string::npos);
  text = std::move(out);
}

bool IsLetterByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// The name is what stands before the ";" after the last control word or
// group of the entry; a "\'" escape or a control symbol is part of it.
std::string TQVStyleStrings::StyleName(std::string_view Text) {
  const size_t semi = Text.rfind(';');
  if (semi == std::string_view::npos) return {};
  size_t from = 0;
  for (size_t i = 0; i < semi; ++i) {
    if (Text[i] == '{') {
      int depth = 0;
      for (; i < semi; ++i) {
        if (Text[i] == '\\') {
          ++i;
        } else if (Text[i] == '{') {
          ++depth;
        } else if (Text[i] == '}' && --depth == 0) {
          break;
        }
      }
      from = i + 1;
    } else if (Text[i] == '\\' && i + 1 < semi && IsLetterByte(Text[i + 1])) {
      size_t end = i + 1;
      while (end < semi && IsLetterByte(Text[end])) ++end;
      if (end < semi && Text[end] == '-') ++end;
      end = DigitsEnd(Text, end);
      if (end < semi && Text[end] == ' ') ++end;
      from = end;
      i = end - 1;
    } else if (Text[i] == '\\') {
      ++i;  // "\'" and its digits, or a control symbol: text
    }
  }
  if (from >= semi) return {};
  std::string name(Text.substr(from, semi - from));
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  name.erase(0, first);
  name.erase(name.find_last_not_of(' ') + 1);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

int32_t TQVStyleStrings::FindByName(const TQVStyleStr& Style) const {
  const std::string name = StyleName(Style.text);
  if (name.empty()) return -1;
  for (size_t i = 0; i < FStrings.size(); ++i) {
    const TQVStyleStr& held = FStrings[i];
    if (!held.new_ && held.t == Style.t && StyleName(held.text) == name)
      return static_cast<int32_t>(i);
  }
  return -1;
}

std::string TQVStyleStrings::Clean(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 32) out += c;
  if (out.size() <= 5 || out.front() != '{' || out.compare(out.size() - 2, 2, ";}") != 0) return {};
  return out;
}

// The kind and number are those of the entry's first style word with
// digits ("\s", "\cs", "\ds", "\ts"), wherever it stands among the opening
// words ("{\style\s3 ...}" as some writers put it); words before it stay
// in the text, bar a "\*" that the kind's opening writes again. An entry
// without one is the default paragraph style, number 0.
TQVStyleStr TQVStyleStrings::SplitStyle(std::string_view s) {
  static constexpr struct {
    std::string_view word;
    uint8_t kind;
  } kWords[] = {
      {"\\s", skParagraph}, {"\\cs", skCharacter}, {"\\ds", skSection}, {"\\ts", skTable}};
  TQVStyleStr style;
  size_t at = std::string_view::npos;
  size_t digits = 0;
  for (const auto& w : kWords) {
    for (size_t i = s.find(w.word); i != std::string_view::npos && i < at;
         i = s.find(w.word, i + 1)) {
      const size_t d = i + w.word.size();
      if (d < s.size() && IsDigitByte(s[d])) {
        at = i;
        digits = d;
        style.t = w.kind;
        break;
      }
    }
  }
  if (at == std::string_view::npos) {
    style.t = skParagraph;
    style.n = 0;
    style.text.assign(s.substr(1));
    return style;
  }
  const size_t end = DigitsEnd(s, digits);
  style.n = ByteStrToInt(s.substr(digits, end - digits));
  std::string_view before = s.substr(1, at - 1);
  if (before.size() >= 2 && before.substr(before.size() - 2) == "\\*") before.remove_suffix(2);
  style.text.assign(before);
  style.text.append(s.substr(end));
  return style;
}

bool TQVStyleStrings::Add(std::string_view s) {
  const std::string clean = Clean(s);
  if (clean.empty()) return false;
  TQVStyleStr style = SplitStyle(clean);
  if (style.n > FHighNumber) FHighNumber = style.n;
  FStrings.push_back(std::move(style));
  return true;
}

int32_t TQVStyleStrings::FindStyle(const TQVStyleStr& Style) const {
  bool ownNext;
  const std::string own = WithoutNext(Style.text, ownNext);
  for (size_t i = 0; i < FStrings.size(); ++i) {
    bool next;
    if (WithoutNext(FStrings[i].text, next) == own && next == ownNext)
      return static_cast<int32_t>(i);
  }
  return -1;
}

bool TQVStyleStrings::AddNew(std::string_view s) {
  const std::string clean = Clean(s);
  if (clean.empty()) return false;
  TQVStyleStr style = SplitStyle(clean);
  style.new_ = true;
  const int32_t old = style.n;
  // A style the report has by name is the report's: defining it again
  // would restyle the report's own text.
  if (const int32_t named = FindByName(style); named >= 0) {
    AddRepl(old, FStrings[named].n);
    return true;
  }
  bool matchable;
  if (style.text.find(kBasedOn) != std::string::npos ||
      style.text.find(kLink) != std::string::npos) {
    matchable = false;
  } else if (const size_t at = style.text.find(kNext); at != std::string::npos) {
    matchable = NumberAfter(style.text, at, kNext) == style.n;
  } else {
    matchable = true;
  }
  const int32_t found = matchable ? FindStyle(style) : -1;
  if (found >= 0) {
    AddRepl(old, FStrings[found].n);
    return true;
  }
  style.n = ++FHighNumber;
  AddRepl(old, style.n);
  FStrings.push_back(std::move(style));
  return true;
}

void TQVStyleStrings::CorrectNewStyles() {
  for (TQVStyleStr& style : FStrings) {
    if (!style.new_) continue;
    RenumberEvery(style.text, "\\f", FFonts);
    RenumberEvery(style.text, "\\cf", FColors);
    RenumberFirst(style.text, kNext, *this);
    RenumberFirst(style.text, kBasedOn, *this);
    RenumberFirst(style.text, kLink, *this);
    style.new_ = false;
  }
}

std::string TQVStyleStrings::GetString(int32_t i) const {
  if (i < 0 || i >= Count()) return {};
  static constexpr std::string_view kOpening[] = {"{", "{\\s", "{\\*\\cs", "{\\ds", "{\\*\\ts"};
  const TQVStyleStr& style = FStrings[i];
  std::string s(kOpening[style.t]);
  AppendInt(s, style.n);
  return s + style.text;
}

}  // namespace rtfreport
