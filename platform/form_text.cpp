/*
 * Turns a component tree into indented text and sets the properties of an existing tree from such
 * text. Both directions go through the components' own DefineProperties: the writer is a filer
 * that prints values as they are announced, while the collector is a filer that records how to set
 * them. Reading runs scanner, parser, then binder; the parser builds a plain tree of text values,
 * and binding that tree checks it against the components and gathers actions. Those actions are
 * applied only after the whole tree has been bound, so an error found before then changes no
 * component.
 */
#include <optional>

#include <rtfreport/platform/collection.h>
#include <rtfreport/platform/exception.h>
#include <rtfreport/platform/form_text.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

constexpr size_t StringPieceLength = 64;  // code units per piece of a long string
constexpr size_t HexBytesPerLine = 32;    // 64 hex digits

bool IsPrintableAscii(char16_t c) {
  return c >= 32 && c <= 126;
}

// 'Caf'#233 : printable ASCII inside quotes, everything else as #code.
std::string EncodeString(std::u16string_view s) {
  // Without this the loop below would produce nothing, and the parser would take the next
  // property's name or the closing `end` as the value.
  if (s.empty()) return "''";
  std::string out;
  // Tells whether a quote is open at the end of `out`. A tab between a and b closes and reopens
  // it: 'a'#9'b'.
  bool quoted = false;
  for (char16_t c : s) {
    if (IsPrintableAscii(c)) {
      if (!quoted) out += '\'';
      quoted = true;
      // A quote inside the value is doubled, so it's becomes 'it''s'.
      if (c == u'\'') out += '\'';
      out += static_cast<char>(c);
    } else {
      if (quoted) out += '\'';
      quoted = false;
      // Codes are written per UTF-16 unit, so U+1F600 becomes #55357#56832. The scanner appends
      // code after code, which puts the surrogate pair together again.
      out += '#' + std::to_string(static_cast<unsigned>(c));
    }
  }
  if (quoted) out += '\'';
  return out;
}

std::string HexLine(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: with a signed char, bytes from 0x80 up would give negative indexes
  // into `digits`. Byte 0xAF gives index 10, then 15, hence AF.
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The name by which a reader finds `c` again, starting at `root`: the root's
// own name or the dotted path of names below it.
std::optional<std::u16string> ReferencePath(const TComponent& root, const TComponent* c) {
  std::u16string path;
  // Climbs from `c` to the root and puts each owner's name in front: Edit inside Panel inside the
  // root gives first Edit, then Panel.Edit. The root's own name is not part of such a path.
  for (; c != nullptr && c != &root; c = c->Owner()) {
    // One unnamed component on the way is enough to make the path useless, as a reader could not
    // get past it.
    if (c->Name().empty()) return std::nullopt;
    path = path.empty() ? c->Name() : c->Name() + u"." + path;
  }
  if (c == nullptr) return std::nullopt;  // outside the root's tree
  // Names on the way are never empty here, so an empty path means the loop did not run and `c` is
  // the root itself.
  if (path.empty()) {
    if (root.Name().empty()) return std::nullopt;
    return root.Name();
  }
  return path;
}

// Prints properties in the order in which DefineProperties announces them. The setters passed to
// the Define methods are ignored. FIndent is shared by all of them and holds the indent of the
// property line to be written next, so whoever goes deeper must put it back.
class TFormWriter : public TFiler {
 public:
  TFormWriter(const TComponent& root, std::string& out) : FRoot(root), FOut(out) {}

  void WriteObject(const TComponent& c, int depth) {
    FIndent.assign(2 * depth, ' ');
    std::string header = ToUtf8(c.ClassName());
    if (!c.Name().empty()) header = ToUtf8(c.Name()) + ": " + header;
    FOut += FIndent + "object " + header + "\n";
    FIndent += "  ";
    // Describing properties only reads them: the getters change nothing.
    const_cast<TComponent&>(c).DefineProperties(*this);
    // Nested objects follow the properties of their owner. An unnamed component is skipped
    // together with everything it owns.
    for (int i = 0; i < c.ComponentCount(); ++i)
      if (!c.Components(i)->Name().empty()) WriteObject(*c.Components(i), depth + 1);
    // The nested calls have left FIndent at their own depth, so it is computed anew from `depth`
    // rather than shortened.
    FIndent.assign(2 * depth, ' ');
    FOut += FIndent + "end\n";
  }

  void DefineString(std::u16string_view Name, std::function<std::u16string()> Get,
                    std::function<void(const std::u16string&)>,
                    std::u16string_view Default) override {
    std::u16string v = Get();
    if (v == Default) return;
    // The limit counts code units before encoding, so a line full of #codes can be much longer
    // than 64 characters.
    if (v.size() <= StringPieceLength) return Line(Name, EncodeString(v));
    // Long strings: one piece a line, joined by "+".
    FOut += FIndent + ToUtf8(Name) + " =\n";
    // A value of 150 units becomes pieces of 64, 64 and 22. A cut may fall inside a surrogate pair
    // without harm, because both halves are written as codes and the parser joins the pieces unit
    // by unit.
    for (size_t i = 0; i < v.size(); i += StringPieceLength) {
      // Testing with >= keeps a value of exactly 128 units at two pieces; a "+" after the second
      // would make the parser demand a third string.
      bool last = i + StringPieceLength >= v.size();
      FOut += FIndent + "  " + EncodeString(std::u16string_view(v).substr(i, StringPieceLength)) +
              (last ? "\n" : " +\n");
    }
  }

  void DefineInteger(std::u16string_view Name, std::function<int64_t()> Get,
                     std::function<void(int64_t)>, int64_t Default, int64_t, int64_t) override {
    int64_t v = Get();
    if (v != Default) Line(Name, std::to_string(v));
  }

  void DefineBoolean(std::u16string_view Name, std::function<bool()> Get, std::function<void(bool)>,
                     bool Default) override {
    bool v = Get();
    if (v != Default) Line(Name, v ? "True" : "False");
  }

  void DefineChar(std::u16string_view Name, std::function<char16_t()> Get,
                  std::function<void(char16_t)>, char16_t Default) override {
    char16_t v = Get();
    if (v != Default) Line(Name, EncodeString(std::u16string_view(&v, 1)));
  }

  void DefineEnum(std::u16string_view Name, TIdentTable Idents, std::function<int64_t()> Get,
                  std::function<void(int64_t)>, int64_t Default) override {
    int64_t v = Get();
    if (v == Default) return;
    // A value without a name in the table is written as a number instead. The binder takes numbers
    // from 0 to 255 for an enumeration.
    if (v >= 0 && v < static_cast<int64_t>(Idents.size()))
      Line(Name, ToUtf8(Idents[static_cast<size_t>(v)]));
    else
      Line(Name, std::to_string(v));
  }

  void DefineSet(std::u16string_view Name, TIdentTable Idents, std::function<uint64_t()> Get,
                 std::function<void(uint64_t)>, uint64_t Default) override {
    uint64_t v = Get();
    if (v == Default) return;
    std::string members;
    // Bit n belongs to Idents[n], so value 5 with the names a, b, c gives [a, c]. Stopping at 64
    // keeps the shift within the width of the value, since a larger shift is undefined.
    for (size_t bit = 0; bit < Idents.size() && bit < 64; ++bit) {
      if (((v >> bit) & 1u) == 0) continue;
      if (!members.empty()) members += ", ";
      members += ToUtf8(Idents[bit]);
    }
    // An empty set that differs from the default comes out as "[]", which is what makes a reader
    // clear the property.
    Line(Name, "[" + members + "]");
  }

  void DefineStrings(std::u16string_view Name, TStringList& List) override {
    if (List.Count() == 0) return;
    FOut += FIndent + ToUtf8(Name) + ".Strings = (";
    // The line break is what separates the items: the scanner would join two strings that touch
    // into one.
    for (int i = 0; i < List.Count(); ++i)
      FOut += "\n" + FIndent + "  " + EncodeString(List.Strings(i));
    FOut += ")\n";
  }

  void DefineReference(std::u16string_view Name, std::function<TComponent*()> Get,
                       std::function<void(TComponent*)>,
                       std::function<bool(TComponent*)>) override {
    TComponent* v = Get();
    if (v == nullptr) return;
    if (auto path = ReferencePath(FRoot, v)) Line(Name, ToUtf8(*path));
  }

  void DefineBinaryProperty(std::u16string_view Name, std::function<void(TStream&)>,
                            std::function<void(TStream&)> WriteData, bool HasData) override {
    if (!HasData) return;
    TMemoryStream data;
    WriteData(data);
    std::string_view bytes = data.Bytes();
    FOut += FIndent + ToUtf8(Name) + " = {";
    // 40 bytes give one line of 64 digits and one of 16. No bytes at all give "{}", which reads
    // back as empty data.
    for (size_t i = 0; i < bytes.size(); i += HexBytesPerLine)
      FOut += "\n" + FIndent + "  " + HexLine(bytes.substr(i, HexBytesPerLine));
    FOut += "}\n";
  }

  void DefineCollection(std::u16string_view Name, TCollection& Collection) override {
    if (Collection.Count() == 0) return;
    // Kept aside because the item's properties are written through this same filer, and a
    // collection inside an item changes FIndent again.
    const std::string indent = FIndent;
    FOut += indent + ToUtf8(Name) + " = <";
    for (int32_t i = 0; i < Collection.Count(); ++i) {
      FOut += "\n" + indent + "  item\n";
      FIndent = indent + "    ";
      Collection.Items(i).DefineProperties(*this);
      // No line break here: either the next item starts with one or the ">" closes the list on
      // this same line.
      FOut += indent + "  end";
    }
    FIndent = indent;
    FOut += ">\n";
  }

  void DefineEvent(std::u16string_view Name, std::function<std::u16string()> GetMethodName,
                   std::function<bool(const std::any&)>,
                   std::function<void(const std::any*)>) override {
    std::u16string method = GetMethodName();
    if (!method.empty()) Line(Name, ToUtf8(method));
  }

 private:
  // Writes `value` as it stands, so callers must have encoded it already.
  void Line(std::u16string_view name, const std::string& value) {
    FOut += FIndent + ToUtf8(name) + " = " + value + "\n";
  }

  // Both references are borrowed, so the root and the output string must outlive the writer.
  const TComponent& FRoot;
  std::string& FOut;
  std::string FIndent;
};

// ---------------------------------------------------------------------------
// Reading: scanner
// ---------------------------------------------------------------------------

// Every reading error goes through here.
[[noreturn]] void FormError(int line, std::u16string_view reason) {
  throw Exception(u"Line " + IntToStr(line) + u": " + std::u16string(reason));
}

// tkEnd stands for the end of the text; asking for more tokens after it gives tkEnd again.
enum class TTokenKind { tkEnd, tkIdent, tkString, tkInteger, tkSymbol };

// `kind` decides which of the last three fields counts; the others keep their defaults. `line` is
// where the token starts and ends up in the error messages.
struct TToken {
  TTokenKind kind = TTokenKind::tkEnd;
  int line = 1;
  std::u16string text;  // identifier, or the string's value
  int64_t integer = 0;
  char symbol = 0;
};

// Letters are ASCII only. With `first` false it also finds the end of numbers and character codes.
bool IsIdentChar(char c, bool first) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         (!first && c >= '0' && c <= '9');
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Cuts the text into tokens on one forward pass. Next and ReadHex move the same position, so
// ReadHex has to be called directly after Next has returned the "{", before another token is
// taken.
class TFormScanner {
 public:
  explicit TFormScanner(std::string_view text) : FText(text) {}

  TToken Next() {
    SkipBlanks();
    TToken t;
    t.line = FLine;
    if (FPos >= FText.size()) return t;
    char c = FText[FPos];
    if (IsIdentChar(c, true)) {
      t.kind = TTokenKind::tkIdent;
      size_t start = FPos;
      while (FPos < FText.size() && IsIdentChar(FText[FPos], false)) ++FPos;
      t.text = Ascii(FText.substr(start, FPos - start));
    } else if (c == '\'' || c == '#') {
      t.kind = TTokenKind::tkString;
      t.text = ReadString();
    } else if (IsDigit(c) || c == '$' ||
               ((c == '-' || c == '+') && FPos + 1 < FText.size() &&
                (IsDigit(FText[FPos + 1]) || FText[FPos + 1] == '$'))) {
      // A sign gets here only with a digit or "$" right behind it. A "+" followed by a blank or a
      // quote stays a symbol, which the joining of string pieces depends on.
      t.kind = TTokenKind::tkInteger;
      // The first character is stepped over unseen since it may be a sign or "$". Letters are then
      // taken along, which keeps the digits of $1F in one token and passes 12ab to the conversion
      // whole instead of as 12 and ab.
      size_t start = FPos++;
      while (FPos < FText.size() && IsIdentChar(FText[FPos], false)) ++FPos;
      if (!TryStrToInt64(Ascii(FText.substr(start, FPos - start)), t.integer))
        FormError(t.line, u"Invalid integer " + Ascii(FText.substr(start, FPos - start)));
    } else if (std::string_view("=:.,+[](){}<>").find(c) != std::string_view::npos) {
      t.kind = TTokenKind::tkSymbol;
      t.symbol = c;
      ++FPos;
    } else {
      FormError(FLine, u"Invalid character");
    }
    return t;
  }

  // The bytes of a binary value, after its "{" up to and including "}".
  std::string ReadHex() {
    std::string bytes;
    // Holds the first digit of a byte until the second arrives, -1 when none is waiting. For 4F it
    // is 4, and the byte becomes 4 * 16 + 15 = 79. Blanks and line breaks may stand between any
    // two digits.
    int pending = -1;
    for (;;) {
      SkipBlanks();
      if (FPos >= FText.size()) FormError(FLine, u"'}' expected");
      char c = FText[FPos++];
      if (c == '}') break;
      int d = HexDigit(c);
      if (d < 0) FormError(FLine, u"Invalid binary value");
      if (pending < 0) {
        pending = d;
      } else {
        bytes += static_cast<char>(pending * 16 + d);
        pending = -1;
      }
    }
    // A digit left waiting means an odd number of digits, so the last byte is incomplete.
    if (pending >= 0) FormError(FLine, u"Invalid binary value");
    return bytes;
  }

 private:
  void SkipBlanks() {
    while (FPos < FText.size()) {
      char c = FText[FPos];
      // Line breaks are passed nowhere else, because a quoted string may not contain one; this
      // single count therefore keeps FLine right. A "\r\n" pair counts once.
      if (c == '\n') ++FLine;
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
      ++FPos;
    }
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  }

  // Adjacent 'quoted' pieces and #codes form one string. Bytes inside
  // quotes are UTF-8.
  std::u16string ReadString() {
    std::u16string out;
    // 'Caf'#233'.rtf' takes three turns. The first character that is neither a quote nor "#" ends
    // the string, blanks included.
    while (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) {
      if (FText[FPos] == '#') {
        size_t start = ++FPos;
        // The "$" of a hexadecimal code is stepped over by hand because IsIdentChar refuses it; it
        // still belongs to the text converted below, as `start` lies before it.
        if (FPos < FText.size() && FText[FPos] == '$') ++FPos;
        while (FPos < FText.size() && IsIdentChar(FText[FPos], false)) ++FPos;
        int64_t code = -1;
        // One code is one UTF-16 unit, hence the limit of 0xFFFF; characters above that need two
        // codes in a row.
        if (!TryStrToInt64(Ascii(FText.substr(start, FPos - start)), code) || code < 0 ||
            code > 0xFFFF)
          FormError(FLine, u"Invalid character code #" + Ascii(FText.substr(start, FPos - start)));
        out += static_cast<char16_t>(code);
        continue;
      }
      std::string bytes;
      for (++FPos;; ++FPos) {
        if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r')
          FormError(FLine, u"Unterminated string");
        if (FText[FPos] == '\'') {
          // In 'it''s' the inner pair adds one quote. The extra step here and the loop's own step
          // together pass both characters, whereas the closing quote is passed by hand because
          // `break` skips the loop's step.
          if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
            bytes += '\'';
            ++FPos;
            continue;
          }
          ++FPos;
          break;
        }
        bytes += FText[FPos];
      }
      // Converted only once the quoted piece is complete, because a UTF-8 character may span
      // several bytes and cannot be converted byte by byte.
      out += FromUtf8(bytes);
    }
    return out;
  }

  // A view, so the text must stay alive as long as the scanner is used.
  std::string_view FText;
  size_t FPos = 0;
  int FLine = 1;
};

// ---------------------------------------------------------------------------
// Reading: parser
// ---------------------------------------------------------------------------

enum class TValueKind { vkString, vkInteger, vkIdent, vkSet, vkList, vkBinary, vkCollection };

// Declared ahead because the types are recursive: a value can hold items, items hold properties,
// and a property holds a value. The vector in TTextValue may name the type before it is complete.
struct TTextItem;

// `kind` says which of the fields below is filled; the rest stay empty or zero. The values own
// their data, so the tree does not depend on the text it was parsed from.
struct TTextValue {
  TValueKind kind = TValueKind::vkString;
  std::u16string text;                // string, or (dotted) identifier
  int64_t integer = 0;                // integer
  std::vector<std::u16string> items;  // set members, list lines
  std::string bytes;                  // binary
  std::vector<TTextItem> collection;  // the items of an item list
};

struct TTextProperty {
  std::u16string name;  // possibly dotted ("VarList.Strings")
  int line = 0;
  TTextValue value;
};

struct TTextItem {
  int line = 0;
  std::vector<TTextProperty> properties;
};

// `name` is empty when the header gave a class alone. Properties and children may be mixed in the
// text; each vector keeps its own order, but the order between the two is lost.
struct TTextObject {
  std::u16string name, className;
  int line = 0;
  std::vector<TTextProperty> properties;
  std::vector<TTextObject> children;
};

// A recursive descent parser with one token of lookahead. FToken is the first token not yet used:
// a parse method starts with it on the first token of its construct and leaves it on the one
// behind. The constructor loads the first token, so it can already raise an error.
class TFormParser {
 public:
  explicit TFormParser(std::string_view text) : FScanner(text) { Advance(); }

  TTextObject ParseRoot() {
    TTextObject root = ParseObject();
    // Anything behind the outermost `end` is refused, a second object included.
    if (FToken.kind != TTokenKind::tkEnd) FormError(FToken.line, u"End of text expected");
    return root;
  }

 private:
  void Advance() { FToken = FScanner.Next(); }

  bool IsSymbol(char c) const { return FToken.kind == TTokenKind::tkSymbol && FToken.symbol == c; }
  // Keywords reach the parser as ordinary identifiers and count as keywords only where a parse
  // method asks, so a component may be called End.
  bool IsKeyword(std::u16string_view word) const {
    return FToken.kind == TTokenKind::tkIdent && SameText(FToken.text, word);
  }

  void Expect(char c) {
    if (!IsSymbol(c)) FormError(FToken.line, u"'" + Ascii(std::string(1, c)) + u"' expected");
    Advance();
  }

  std::u16string ExpectIdent() {
    if (FToken.kind != TTokenKind::tkIdent) FormError(FToken.line, u"Identifier expected");
    std::u16string s = FToken.text;
    Advance();
    return s;
  }

  // qualident -> ident { '.' ident }
  std::u16string QualifiedIdent() {
    std::u16string s = ExpectIdent();
    while (IsSymbol('.')) {
      Advance();
      s += u"." + ExpectIdent();
    }
    return s;
  }

  // object -> 'object' [ident ':'] ident { property | object } 'end'
  TTextObject ParseObject() {
    TTextObject obj;
    obj.line = FToken.line;
    if (!IsKeyword(u"object")) FormError(FToken.line, u"'object' expected");
    Advance();
    // The first identifier may be a name or a class, and only a following ":" tells which. It is
    // taken as the class and moved to the name if the colon appears.
    obj.className = ExpectIdent();
    if (IsSymbol(':')) {
      Advance();
      obj.name = obj.className;
      obj.className = ExpectIdent();
    }
    for (;;) {
      // `end` and `object` must be tested before a property is tried, since ParseProperty would
      // accept either word as a property name.
      if (IsKeyword(u"end")) break;
      if (IsKeyword(u"object")) {
        obj.children.push_back(ParseObject());
        continue;
      }
      if (FToken.kind == TTokenKind::tkEnd) FormError(FToken.line, u"'end' expected");
      obj.properties.push_back(ParseProperty());
    }
    Advance();
    return obj;
  }

  // property -> qualident '=' value
  TTextProperty ParseProperty() {
    TTextProperty p;
    p.line = FToken.line;
    p.name = QualifiedIdent();
    Expect('=');
    p.value = ParseValue();
    return p;
  }

  // value -> strings | integer | qualident | '[' idents ']' | '(' {strings} ')' | '{' hex '}'
  //        | '<' { item } '>'
  TTextValue ParseValue() {
    TTextValue v;
    switch (FToken.kind) {
      case TTokenKind::tkString:
        v.kind = TValueKind::vkString;
        v.text = ParseStrings();
        return v;
      case TTokenKind::tkInteger:
        v.kind = TValueKind::vkInteger;
        v.integer = FToken.integer;
        Advance();
        return v;
      case TTokenKind::tkIdent:
        v.kind = TValueKind::vkIdent;
        v.text = QualifiedIdent();
        return v;
      case TTokenKind::tkSymbol:
        break;
      case TTokenKind::tkEnd:
        FormError(FToken.line, u"Property value expected");
    }
    if (IsSymbol('[')) {
      v.kind = TValueKind::vkSet;
      Advance();
      while (!IsSymbol(']')) {
        // The comma is asked for from the second member on. So "[]" is an empty set, and "[a,]"
        // fails because an identifier must follow the comma.
        if (!v.items.empty()) Expect(',');
        v.items.push_back(ExpectIdent());
      }
      Advance();
    } else if (IsSymbol('(')) {
      v.kind = TValueKind::vkList;
      Advance();
      while (!IsSymbol(')')) {
        if (FToken.kind != TTokenKind::tkString) FormError(FToken.line, u"String expected");
        // Pieces joined by "+" make one line of the list, while strings that merely follow one
        // another make separate lines.
        v.items.push_back(ParseStrings());
      }
      Advance();
    } else if (IsSymbol('{')) {
      v.kind = TValueKind::vkBinary;
      // No Advance before this call: the scanner stands right behind the "{", and reading the
      // digits as tokens would turn them into numbers and identifiers. ReadHex also consumes the
      // "}", so the Advance after it loads the token behind the value.
      v.bytes = FScanner.ReadHex();
      Advance();
    } else if (IsSymbol('<')) {
      v.kind = TValueKind::vkCollection;
      Advance();
      while (!IsSymbol('>')) {
        if (!IsKeyword(u"item")) FormError(FToken.line, u"'>' expected");
        v.collection.push_back(ParseItem());
      }
      Advance();
    } else {
      FormError(FToken.line, u"Property value expected");
    }
    return v;
  }

  // item -> 'item' { property } 'end'
  TTextItem ParseItem() {
    TTextItem item;
    item.line = FToken.line;
    // Passes the word `item`, which the caller has already checked.
    Advance();
    while (!IsKeyword(u"end")) {
      // An item left open runs into the next one or the list's end.
      if (FToken.kind == TTokenKind::tkEnd || IsKeyword(u"item") || IsSymbol('>'))
        FormError(FToken.line, u"'end' expected");
      item.properties.push_back(ParseProperty());
    }
    Advance();
    return item;
  }

  // strings -> string { '+' string }
  std::u16string ParseStrings() {
    // FToken must be a string here; both callers test that first.
    std::u16string s = FToken.text;
    Advance();
    while (IsSymbol('+')) {
      Advance();
      if (FToken.kind != TTokenKind::tkString) FormError(FToken.line, u"String expected");
      s += FToken.text;
      Advance();
    }
    return s;
  }

  TFormScanner FScanner;
  TToken FToken;
};

// ---------------------------------------------------------------------------
// Reading: binding the parsed text to the components
// ---------------------------------------------------------------------------

using TAction = std::function<void()>;

// What binding a property may need besides its value: components named by
// references, the methods events name, and where to leave notes.
struct TReadContext {
  std::function<TComponent*(std::u16string_view path)> resolve;
  const TMethodTable* methods = nullptr;
  std::vector<std::u16string>* notes = nullptr;
};

// Turns a parsed value into the action that sets it, or reports why it does
// not fit the property.
using TBinder = std::function<TAction(const TTextProperty&)>;

// Ties a property name to the check for its value. `reference` decides in which of the two rounds
// the resulting action runs.
struct TSlot {
  std::u16string key;  // the name as it appears in the text
  bool reference = false;
  TBinder bind;
};

[[noreturn]] void InvalidValue(const TTextProperty& p) {
  FormError(p.line, u"Invalid value for property " + p.name);
}

void ExpectKind(const TTextProperty& p, TValueKind kind) {
  if (p.value.kind != kind) InvalidValue(p);
}

// Ignores case and returns the first match, or -1 when the name is not in the table.
int IdentIndex(const TIdentTable& idents, std::u16string_view ident) {
  for (size_t i = 0; i < idents.size(); ++i)
    if (SameText(idents[i], ident)) return static_cast<int>(i);
  return -1;
}

// What to set, in two rounds: plain properties in text order, references
// after them.
struct TActions {
  std::vector<TAction> plain, fixups;
  // The binder keeps one TActions for the whole component tree, so a reference is set after the
  // plain properties of all components, not just those of its own. An exception ends the run, and
  // actions already run stay in effect.
  void Run() {
    for (TAction& a : plain) a();
    for (TAction& a : fixups) a();
  }
};

// Collects the stored properties of one component or collection item as
// slots, and binds a text's properties to them.
class TPropertyCollector : public TFiler {
 public:
  explicit TPropertyCollector(const TReadContext& context) : FContext(context) {}

  // DefineProperties must have been called with this collector before, or no name would be found.
  // Fitting is checked here, while the actions are merely stored. A property given twice yields
  // two actions, of which the later one has the last word.
  void Bind(const std::vector<TTextProperty>& properties, TActions& actions) const {
    for (const TTextProperty& p : properties) {
      const TSlot* slot = Find(p.name);
      if (slot == nullptr) FormError(p.line, u"Property " + p.name + u" does not exist");
      TAction action = slot->bind(p);
      if (action) (slot->reference ? actions.fixups : actions.plain).push_back(std::move(action));
    }
  }

  void DefineString(std::u16string_view Name, std::function<std::u16string()>,
                    std::function<void(const std::u16string&)> Set, std::u16string_view) override {
    // Setter and value are captured by copy, here and in the methods below, because the collector
    // is a local of TFormBinder::Bind and is gone by the time the actions run.
    Add(Name, [Set](const TTextProperty& p) -> TAction {
      ExpectKind(p, TValueKind::vkString);
      return [Set, v = p.value.text] { Set(v); };
    });
  }

  void DefineInteger(std::u16string_view Name, std::function<int64_t()>,
                     std::function<void(int64_t)> Set, int64_t, int64_t Min, int64_t Max) override {
    Add(Name, [Set, Min, Max](const TTextProperty& p) -> TAction {
      ExpectKind(p, TValueKind::vkInteger);
      int64_t v = p.value.integer;
      // Both limits are allowed values.
      if (v < Min || v > Max) FormError(p.line, u"Value of property " + p.name + u" out of range");
      return [Set, v] { Set(v); };
    });
  }

  void DefineBoolean(std::u16string_view Name, std::function<bool()>, std::function<void(bool)> Set,
                     bool) override {
    Add(Name, [Set](const TTextProperty& p) -> TAction {
      ExpectKind(p, TValueKind::vkIdent);
      bool v = SameText(p.value.text, u"True");
      // Tells a real False from any other word, as both leave `v` false.
      if (!v && !SameText(p.value.text, u"False")) InvalidValue(p);
      return [Set, v] { Set(v); };
    });
  }

  void DefineChar(std::u16string_view Name, std::function<char16_t()>,
                  std::function<void(char16_t)> Set, char16_t) override {
    Add(Name, [Set](const TTextProperty& p) -> TAction {
      ExpectKind(p, TValueKind::vkString);
      // Exactly one code unit: an empty string is refused, and so is a character that needs a
      // surrogate pair.
      if (p.value.text.size() != 1) InvalidValue(p);
      return [Set, v = p.value.text[0]] { Set(v); };
    });
  }

  void DefineEnum(std::u16string_view Name, TIdentTable Idents, std::function<int64_t()>,
                  std::function<void(int64_t)> Set, int64_t) override {
    Add(Name, [Set, Idents](const TTextProperty& p) -> TAction {
      // Stays -1 for an unknown name, a number above 255 or a value of another kind, and a
      // negative number is caught by the same test. A number need not have a name in the table.
      int64_t v = -1;
      if (p.value.kind == TValueKind::vkIdent) v = IdentIndex(Idents, p.value.text);
      if (p.value.kind == TValueKind::vkInteger && p.value.integer <= 255) v = p.value.integer;
      if (v < 0) InvalidValue(p);
      return [Set, v] { Set(v); };
    });
  }

  void DefineSet(std::u16string_view Name, TIdentTable Idents, std::function<uint64_t()>,
                 std::function<void(uint64_t)> Set, uint64_t) override {
    Add(Name, [Set, Idents](const TTextProperty& p) -> TAction {
      ExpectKind(p, TValueKind::vkSet);
      uint64_t bits = 0;
      for (const std::u16string& member : p.value.items) {
        int bit = IdentIndex(Idents, member);
        if (bit < 0 || bit >= 64) InvalidValue(p);
        // With the names a, b, c the text [a, c] gives 1 + 4 = 5. A member named twice changes
        // nothing, and "[]" gives 0.
        bits |= uint64_t{1} << bit;
      }
      return [Set, bits] { Set(bits); };
    });
  }

  void DefineStrings(std::u16string_view Name, TStringList& List) override {
    // The suffix belongs to the key because the writer prints it and the parser hands over the
    // dotted name as one string.
    Add(std::u16string(Name) + u".Strings", [&List](const TTextProperty& p) -> TAction {
      ExpectKind(p, TValueKind::vkList);
      return [&List, lines = p.value.items] {
        // Cleared first so that the lines replace the old ones instead of being added to them. The
        // list is captured by reference and must still exist when the action runs.
        List.Clear();
        for (const std::u16string& line : lines) List.Add(line);
      };
    });
  }

  void DefineReference(std::u16string_view Name, std::function<TComponent*()>,
                       std::function<void(TComponent*)> Set,
                       std::function<bool(TComponent*)> Accepts) override {
    // The target is looked up and tested during binding, which works because reading creates no
    // components. The final `true` marks the slot as a reference, so just the Set call waits for
    // the second round.
    Add(
        Name,
        [Set, Accepts, resolve = FContext.resolve](const TTextProperty& p) -> TAction {
          ExpectKind(p, TValueKind::vkIdent);
          TComponent* target = SameText(p.value.text, u"nil") ? nullptr : resolve(p.value.text);
          if (target != nullptr && !Accepts(target)) InvalidValue(p);
          return [Set, target] { Set(target); };
        },
        true);
  }

  void DefineBinaryProperty(std::u16string_view Name, std::function<void(TStream&)> ReadData,
                            std::function<void(TStream&)>, bool) override {
    Add(Name, [ReadData](const TTextProperty& p) -> TAction {
      ExpectKind(p, TValueKind::vkBinary);
      return [ReadData, bytes = p.value.bytes] {
        TMemoryStream data;
        data.WriteBytes(bytes);
        // Writing moved the position to the end; ReadData has to start at the first byte.
        data.SetPosition(0);
        ReadData(data);
      };
    });
  }

  // The items are built, setters and all, in a collection of their own
  // while the text is checked; only applying the text replaces the real
  // items with them.
  void DefineCollection(std::u16string_view Name, TCollection& Collection) override {
    Add(Name, [&Collection, context = FContext](const TTextProperty& p) -> TAction {
      ExpectKind(p, TValueKind::vkCollection);
      // Shared ownership keeps the new items alive inside the action until it runs, and allows the
      // action to be copied, as std::function requires.
      std::shared_ptr<TCollection> staged = Collection.CreateEmpty();
      for (const TTextItem& item : p.value.collection) {
        TPersistent& target = staged->Add();
        // Each item gets a collector of its own, since its slots refer to that item's setters. A
        // collection inside an item comes back through this same path.
        TPropertyCollector collector(context);
        target.DefineProperties(collector);
        TActions actions;
        collector.Bind(item.properties, actions);
        // Run at once, on the staged item. An item's references are therefore set here and do not
        // wait for the second round of the form.
        actions.Run();
      }
      return [&Collection, staged] { Collection.Assign(*staged); };
    });
  }

  // A method the root does not have leaves the event unassigned and a note
  // for the caller: the form may simply have lost a handler. A method of
  // another event type is an error in the text.
  void DefineEvent(std::u16string_view Name, std::function<std::u16string()>,
                   std::function<bool(const std::any&)> Fits,
                   std::function<void(const std::any*)> Set) override {
    Add(Name, [Fits, Set, context = FContext](const TTextProperty& p) -> TAction {
      ExpectKind(p, TValueKind::vkIdent);
      if (SameText(p.value.text, u"nil")) return [Set] { Set(nullptr); };
      const std::any* method = context.methods->Find(p.value.text);
      if (method == nullptr) {
        context.notes->push_back(u"Line " + IntToStr(p.line) + u": Method " + p.value.text +
                                 u" not found, " + p.name + u" left unassigned");
        // An action that clears the event, not an empty one, so that a handler assigned earlier
        // does not remain.
        return [Set] { Set(nullptr); };
      }
      if (!Fits(*method))
        FormError(p.line, u"Method " + p.value.text + u" does not fit event " + p.name);
      // The pointer into the method table is kept until the action runs, so the table must not
      // change between binding and applying.
      return [Set, method] { Set(method); };
    });
  }

 private:
  // The result points into FSlots and is valid until another slot is added.
  const TSlot* Find(std::u16string_view key) const {
    for (const TSlot& s : FSlots)
      if (SameText(s.key, key)) return &s;
    return nullptr;
  }

  void Add(std::u16string_view key, TBinder bind, bool reference = false) {
    FSlots.push_back(TSlot{std::u16string(key), reference, std::move(bind)});
  }

  TReadContext FContext;
  std::vector<TSlot> FSlots;
};

// Checks the parsed text against the components and gathers what to set.
class TFormBinder {
 public:
  TFormBinder(TComponent& root, std::u16string rootName, std::vector<std::u16string>& notes)
      : FRoot(root), FRootName(std::move(rootName)) {
    // The lambda holds `this`, so the binder must stay where it is while binding; a copy would
    // still resolve through the original.
    FContext.resolve = [this](std::u16string_view path) { return Resolve(path); };
    FContext.methods = &root.Methods();
    FContext.notes = &notes;
  }

  // Works down the tree, adding to the one FActions. A child is looked up in the component that
  // encloses it in the text, not in the root.
  void Bind(const TTextObject& obj, TComponent& c) {
    if (!SameText(obj.className, c.ClassName()))
      FormError(obj.line, (c.Name().empty() ? std::u16string(u"The root") : c.Name()) +
                              u" is of class " + c.ClassName() + u", not " + obj.className);
    TPropertyCollector collector(FContext);
    c.DefineProperties(collector);
    collector.Bind(obj.properties, FActions);
    for (const TTextObject& child : obj.children) {
      if (child.name.empty())
        FormError(child.line, u"A nested object of class " + child.className + u" needs a name");
      TComponent* target = c.FindComponent(child.name);
      if (target == nullptr) FormError(child.line, u"Component " + child.name + u" does not exist");
      Bind(child, *target);
    }
  }

  // To be called once, after Bind has returned for the whole tree.
  void Apply() { FActions.Run(); }

 private:
  // "Root", "Child" or "Child.Grandchild"; nullptr when nothing matches.
  TComponent* Resolve(std::u16string_view path) {
    TComponent* current = nullptr;
    size_t start = 0;
    for (;;) {
      // For Panel.Edit the first turn finds the dot at 5 and looks up Panel, then `start` becomes
      // 6; the second finds no dot, looks up Edit in Panel and returns it.
      size_t dot = path.find(u'.', start);
      std::u16string_view part = path.substr(start, dot == path.npos ? path.npos : dot - start);
      // The first part alone may name the root, and that test comes before the search among its
      // components.
      if (current == nullptr && start == 0)
        current = SameText(part, FRootName) ? &FRoot : FRoot.FindComponent(part);
      else
        current = current->FindComponent(part);
      if (current == nullptr || dot == path.npos) return current;
      start = dot + 1;
    }
  }

  TComponent& FRoot;
  std::u16string FRootName;
  TReadContext FContext;
  TActions FActions;
};

}  // namespace

std::string WriteComponentText(const TComponent& Root) {
  std::string out;
  TFormWriter writer(Root, out);
  writer.WriteObject(Root, 0);
  return out;
}

std::vector<std::u16string> ReadComponentText(std::string_view Text, TComponent& Root) {
  TTextObject tree = TFormParser(Text).ParseRoot();
  // References in the text use the root's name as the text gives it, while Root still has its old
  // name during binding. The binder is therefore told the name separately.
  std::u16string rootName = tree.name.empty() ? Root.Name() : tree.name;
  std::vector<std::u16string> notes;
  TFormBinder binder(Root, rootName, notes);
  binder.Bind(tree, Root);
  // Renamed only after binding has succeeded, so that a rejected text leaves the name alone too.
  if (!tree.name.empty()) Root.SetName(tree.name);
  binder.Apply();
  // The notes were gathered while binding; applying adds none.
  return notes;
}

}  // namespace rtfreport
