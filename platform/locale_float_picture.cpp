// FormatFloat: numbers through a picture such as "#,##0.00;(#,##0.00);-".
#include <algorithm>
#include <array>
#include <charconv>

#include <rtfreport/platform/float_text.h>
#include <rtfreport/platform/locale_decimal.h>
#include <rtfreport/platform/locale_text_buffer.h>

namespace rtfreport {

namespace {

// Pictures show at most 15 significant digits, like FloatToStr: beyond
// that a double only shows the noise of its binary form.
constexpr int kPictureDigits = 15;
// Without an exponent, values this large are shown in the general form.
constexpr int kPictureMaxExponent = 18;

bool IsQuote(char16_t ch) {
  return ch == u'\'' || ch == u'"';
}

// The end of the quoted text that starts at `at` (past the closing quote).
size_t SkipQuoted(std::u16string_view s, size_t at) {
  const size_t close = s.find(s[at], at + 1);
  return close == std::u16string_view::npos ? s.size() : close + 1;
}

// Up to three sections split at unquoted ';'.
int SplitSections(std::u16string_view picture, std::array<std::u16string_view, 3>& sections) {
  int count = 0;
  size_t start = 0;
  size_t i = 0;
  while (i < picture.size() && count < 2) {
    if (IsQuote(picture[i])) {
      i = SkipQuoted(picture, i);
    } else if (picture[i] == u';') {
      sections[count++] = picture.substr(start, i - start);
      start = ++i;
    } else {
      ++i;
    }
  }
  size_t stop = picture.size();
  // A fourth section is ignored.
  for (size_t j = start; j < picture.size(); ++j) {
    if (IsQuote(picture[j])) {
      j = SkipQuoted(picture, j) - 1;
    } else if (picture[j] == u';') {
      stop = j;
      break;
    }
  }
  sections[count++] = picture.substr(start, stop - start);
  return count;
}

// What a section asks for, found in one pass over it.
struct TPictureLayout {
  int IntPlaces = 0;   // digit places before the point
  int FracPlaces = 0;  // digit places after the point
  int MinInt = 0;      // integer digits forced by '0'
  int MinFrac = 0;     // decimals forced by '0'
  bool Thousands = false;
  bool Scientific = false;
  int ExponentDigits = 0;
};

// "E+", "E-", "e+", "e-" at `at` start an exponent.
bool IsExponentAt(std::u16string_view s, size_t at) {
  return (s[at] == u'E' || s[at] == u'e') && at + 1 < s.size() &&
         (s[at + 1] == u'+' || s[at + 1] == u'-');
}

TPictureLayout ReadLayout(std::u16string_view section) {
  TPictureLayout layout;
  bool point = false;
  int firstZero = 0;
  size_t i = 0;
  while (i < section.size()) {
    const char16_t ch = section[i];
    if (IsQuote(ch)) {
      i = SkipQuoted(section, i);
      continue;
    }
    if (ch == u'0' || ch == u'#') {
      if (point) {
        ++layout.FracPlaces;
        if (ch == u'0') layout.MinFrac = layout.FracPlaces;
      } else {
        ++layout.IntPlaces;
        if (ch == u'0' && firstZero == 0) firstZero = layout.IntPlaces;
      }
    } else if (ch == u'.') {
      point = true;
    } else if (ch == u',') {
      layout.Thousands = true;
    } else if (IsExponentAt(section, i) && !layout.Scientific) {
      layout.Scientific = true;
      i += 2;
      while (i < section.size() && section[i] == u'0') ++layout.ExponentDigits, ++i;
      continue;
    }
    ++i;
  }
  if (firstZero > 0) layout.MinInt = layout.IntPlaces - firstZero + 1;
  return layout;
}

// The digits to show: the integer part (no leading zeros beyond MinInt),
// the decimals (no trailing zeros beyond MinFrac) and the exponent. Read
// from the rounded value on demand, so a picture of any length needs no
// buffer.
class TPictureDigits {
 public:
  TPictureDigits(const TFloatRec& rec, const TPictureLayout& layout) : FRec(rec) {
    FIntLength = layout.Scientific ? layout.IntPlaces : std::max(rec.Exponent, 0);
    while (FFirst < FIntLength && rec.At(FFirst) == '0') ++FFirst;
    IntCount = std::max(FIntLength - FFirst, layout.MinInt);
    FracCount = layout.FracPlaces;
    while (FracCount > layout.MinFrac && Frac(FracCount - 1) == '0') --FracCount;
    if (layout.Scientific && !rec.IsZero()) Exponent = rec.Exponent - layout.IntPlaces;
  }
  char Int(int k) const {
    const int padding = IntCount - (FIntLength - FFirst);
    return k < padding ? '0' : FRec.At(FFirst + k - padding);
  }
  char Frac(int k) const { return FRec.At(FIntLength + k); }

  int IntCount = 0;
  int FracCount = 0;
  int Exponent = 0;

 private:
  const TFloatRec& FRec;
  int FIntLength = 0;
  int FFirst = 0;
};

// Writes a section with its digits: integer digits right-aligned on the
// integer places (extra ones at the first place), decimals left-aligned,
// literals where they stand.
class TPictureWriter {
 public:
  TPictureWriter(const TPictureLayout& layout, const TPictureDigits& digits,
                 const TFormatSettings& fs, TTextBuffer& out)
      : FLayout(layout), FDigits(digits), FSettings(fs), FOut(out) {}

  void Write(std::u16string_view section) {
    bool point = false;
    size_t i = 0;
    while (i < section.size()) {
      const char16_t ch = section[i];
      if (IsQuote(ch)) {
        const size_t close = section.find(ch, i + 1);
        const size_t stop = close == std::u16string_view::npos ? section.size() : close;
        FOut.Add(section.substr(i + 1, stop - i - 1));
        i = std::min(stop + 1, section.size());
        continue;
      }
      if (ch == u'0' || ch == u'#') {
        if (point) {
          AddFracPlace();
        } else {
          AddIntPlace();
        }
      } else if (ch == u'.') {
        if (!point) {
          point = true;
          AddIntDigits(FDigits.IntCount);  // when there are no integer places
          if (FDigits.FracCount > 0) FOut.Add(FSettings.DecimalSeparator);
        }
      } else if (ch == u',') {
        // Only asks for grouping.
      } else if (IsExponentAt(section, i) && !FExponentDone) {
        i = AddExponent(section, i);
        continue;
      } else {
        FOut.Add(ch);
      }
      ++i;
    }
    AddIntDigits(FDigits.IntCount);
  }

 private:
  void AddIntPlace() {
    ++FIntPlace;
    // The place's digit is the one this far from the right; the first place
    // also takes every digit that has no place of its own.
    const int fromRight = FLayout.IntPlaces - FIntPlace;
    AddIntDigits(FDigits.IntCount - fromRight);
  }

  // Writes the integer digits up to (not including) index `upTo`.
  void AddIntDigits(int upTo) {
    for (; FIntDone < upTo; ++FIntDone) {
      FOut.Add(static_cast<char16_t>(FDigits.Int(FIntDone)));
      const int left = FDigits.IntCount - 1 - FIntDone;
      if (FLayout.Thousands && left > 0 && left % 3 == 0 && FSettings.ThousandSeparator != 0)
        FOut.Add(FSettings.ThousandSeparator);
    }
  }

  void AddFracPlace() {
    if (FFracDone < FDigits.FracCount) FOut.Add(static_cast<char16_t>(FDigits.Frac(FFracDone)));
    ++FFracDone;
  }

  size_t AddExponent(std::u16string_view section, size_t i) {
    AddIntDigits(FDigits.IntCount);
    FExponentDone = true;
    FOut.Add(section[i]);
    if (FDigits.Exponent < 0) {
      FOut.Add(u'-');
    } else if (section[i + 1] == u'+') {
      FOut.Add(u'+');
    }
    i += 2;
    while (i < section.size() && section[i] == u'0') ++i;
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::abs(FDigits.Exponent));
    FOut.AddRepeated(u'0', std::min(FLayout.ExponentDigits, 4) - static_cast<int>(res.ptr - buf));
    FOut.AddAscii(std::string_view(buf, res.ptr - buf));
    return i;
  }

  const TPictureLayout& FLayout;
  const TPictureDigits& FDigits;
  const TFormatSettings& FSettings;
  TTextBuffer& FOut;
  int FIntPlace = 0;
  int FIntDone = 0;
  int FFracDone = 0;
  bool FExponentDone = false;
};

TFloatRec RoundForLayout(long double value, const TPictureLayout& layout) {
  if (layout.Scientific) {
    return FloatToDecimal(value, std::max(layout.IntPlaces + layout.FracPlaces, 1), 9999);
  }
  return FloatToDecimal(value, kPictureDigits, layout.FracPlaces);
}

}  // namespace

std::u16string FormatFloat(std::u16string_view picture, long double value,
                           const TFormatSettings& fs) {
  const TFloatRec raw = FloatToRec(value);
  if (picture.empty() || raw.Kind != TFloatRec::TKind::kFinite) return FloatToStr(value, fs);

  std::array<std::u16string_view, 3> sections;
  const int count = SplitSections(picture, sections);
  const bool hasZero = count >= 3 && !sections[2].empty();
  int chosen = 0;
  if (raw.IsZero()) {
    chosen = hasZero ? 2 : 0;
  } else if (raw.Negative && count >= 2 && !sections[1].empty()) {
    chosen = 1;
  }
  TPictureLayout layout = ReadLayout(sections[chosen]);
  TFloatRec rec = RoundForLayout(value, layout);
  // A value that rounds to nothing is shown as zero, never as "-0".
  if (rec.IsZero() && chosen != 2) {
    chosen = hasZero ? 2 : 0;
    layout = ReadLayout(sections[chosen]);
    rec = RoundForLayout(0, layout);
  }
  if (!layout.Scientific && rec.Exponent > kPictureMaxExponent) return FloatToStr(value, fs);

  TTextBuffer out;
  if (rec.Negative && chosen == 0) out.Add(u'-');
  const TPictureDigits digits(rec, layout);
  TPictureWriter(layout, digits, fs, out).Write(sections[chosen]);
  return out.Str();
}

}  // namespace rtfreport
