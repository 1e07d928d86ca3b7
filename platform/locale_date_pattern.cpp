// IcuPatternToPicture: ICU's date-time pattern letters in the picture
// letters of FormatDateTime.
#include <string>

#include <rtfreport/platform/locale_settings.h>

namespace rtfreport {

namespace {

bool IsAsciiLetter(char16_t ch) {
  return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z');
}

// Narrow and no-break spaces become plain blanks, so typed dates and times
// read back; bidi marks are dropped for the same reason.
bool NormalizeLiteral(char16_t& ch) {
  if (ch == 0x200E || ch == 0x200F || ch == 0x061C) return false;
  if (ch == 0x00A0 || ch == 0x202F || ch == 0x2009) ch = u' ';
  return true;
}

// Collects the picture in FOut piece by piece, in pattern order. Two fields look across pieces:
// FLastToken tells 'm' whether an hour came before it, and FSkipBlank carries a dropped field over
// to the blank that follows it.
class TPictureBuilder {
 public:
  TPictureBuilder(char16_t dateSeparator, char16_t timeSeparator)
      : FDateSeparator(dateSeparator), FTimeSeparator(timeSeparator) {}

  void Letters(char16_t letter, int count, bool fourDigitYears) {
    switch (letter) {
      case u'y':
      case u'Y':
      case u'u':
        // Only a run of exactly two letters may give a two-digit year; a single 'y' means the full
        // year in ICU, so it becomes "yyyy".
        Token(count == 2 && !fourDigitYears ? u"yy" : u"yyyy");
        break;
      case u'M':
      case u'L':
        // Runs of three and of five or more letters both end as the short name, so ICU's narrow
        // "MMMMM" is shown as "MMM".
        Token(count == 1 ? u"M" : count == 2 ? u"MM" : count == 4 ? u"MMMM" : u"MMM");
        break;
      case u'd':
        Token(count == 1 ? u"d" : u"dd");
        break;
      case u'E':
      case u'e':
      case u'c':
        if (letter != u'E' && count <= 2) return Drop();  // numeric day of week
        Token(count == 4 ? u"dddd" : u"ddd");
        break;
      case u'h':
      case u'K':
        Token(count == 1 ? u"h" : u"hh", u'H');
        break;
      case u'H':
      case u'k':
        Token(count == 1 ? u"H" : u"HH", u'H');
        break;
      // Literals and quoted text leave FLastToken alone, so "HH 'h' mm" keeps its "mm", while
      // "mm:ss", with no hour before it, becomes "nn:ss".
      case u'm':
        // Right after an hour 'm' already means minutes; 'n' says it anywhere.
        if (FLastToken == u'H') {
          Token(count == 1 ? u"m" : u"mm");
        } else {
          Token(count == 1 ? u"n" : u"nn");
        }
        break;
      case u's':
        Token(count == 1 ? u"s" : u"ss");
        break;
      case u'S':
        Token(u"zzz");
        break;
      case u'a':
      case u'b':
      case u'B':
        Token(u"AMPM");
        break;
      default:
        Drop();  // eras, zones, quarters, week numbers
        break;
    }
  }

  void Literal(char16_t ch) {
    if (!NormalizeLiteral(ch)) return;
    if (ch == u' ' && (FSkipBlank || (!FOut.empty() && FOut.back() == u' '))) return;
    FSkipBlank = false;
    // '/' and ':' stay bare only where they are the locale's own separator. With '.' as the date
    // separator, a '/' in the pattern is quoted so that it stays a '/'.
    if ((ch == u'/' && FDateSeparator != u'/') || (ch == u':' && FTimeSeparator != u':') ||
        ch == u'\'' || ch == u'"') {
      Quoted(std::u16string(1, ch));
    } else {
      FOut.push_back(ch);
    }
  }

  void Quoted(std::u16string text) {
    if (text.empty()) return;
    FSkipBlank = false;
    // Text with an apostrophe goes in double quotes: o'clock becomes "o'clock".
    const char16_t quote = text.find(u'\'') == std::u16string::npos ? u'\'' : u'"';
    FOut.push_back(quote);
    FOut += text;
    FOut.push_back(quote);
  }

  std::u16string Finish() {
    while (!FOut.empty() && FOut.back() == u' ') FOut.pop_back();
    return std::move(FOut);
  }

 private:
  void Token(std::u16string_view text, char16_t kind = 0) {
    FSkipBlank = false;
    FOut += text;
    FLastToken = kind;
  }
  // A dropped field takes one blank beside it along.
  void Drop() {
    // In "h:mm a z" the blank before 'z' is already written and is removed here. In "G y" nothing
    // is written yet, so Literal skips the blank after 'G' and the picture is "yyyy".
    if (!FOut.empty() && FOut.back() == u' ') {
      FOut.pop_back();
    } else {
      FSkipBlank = true;
    }
  }

  char16_t FDateSeparator;
  char16_t FTimeSeparator;
  std::u16string FOut;
  char16_t FLastToken = 0;
  bool FSkipBlank = false;
};

}  // namespace

std::u16string IcuPatternToPicture(std::u16string_view pattern, bool fourDigitYears,
                                   char16_t dateSeparator, char16_t timeSeparator) {
  TPictureBuilder builder(dateSeparator, timeSeparator);
  size_t i = 0;
  while (i < pattern.size()) {
    const char16_t ch = pattern[i];
    if (ch == u'\'') {
      if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {  // '' is a quote
        builder.Literal(u'\'');
        i += 2;
        continue;
      }
      std::u16string text;
      // Inside quotes a doubled apostrophe is one apostrophe of the text; a quote that never
      // closes takes the rest of the pattern.
      for (++i; i < pattern.size(); ++i) {
        if (pattern[i] != u'\'') {
          text.push_back(pattern[i]);
        } else if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
          text.push_back(u'\'');
          ++i;
        } else {
          break;
        }
      }
      ++i;
      builder.Quoted(std::move(text));
    } else if (IsAsciiLetter(ch)) {
      int count = 0;
      while (i < pattern.size() && pattern[i] == ch) ++i, ++count;
      builder.Letters(ch, count, fourDigitYears);
    } else {
      builder.Literal(ch);
      ++i;
    }
  }
  return builder.Finish();
}

}  // namespace rtfreport
