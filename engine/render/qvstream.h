// Merging an RTF fragment (a memo's or a variable's rich text) into the
// report: TQvStream reads the fragment token by token and, by the
// control-word action table, writes each word as read, renumbered or not at
// all, drops header groups, copies pictures unread and lifts the fragment's
// font table, colour table and style sheet into merge tables seeded with
// the report's own.
//
// What it tolerates, and how the output stays a sound part of the report:
// - the fragment's groups are balanced in the output whatever the fragment
//   holds: a "}" without its "{" is dropped, and groups still open when the
//   fragment ends or reading stops (a 0 byte, a control symbol other than
//   \- \\ \_ \{ \} \~, a lone "\" at the end, a "\'" without two hexadecimal
//   digits, a group that never closes) are closed there;
// - a "\" that ends a line is a paragraph mark, as RTF has it, not a stop;
// - binary data after \bin is never read as RTF: outside a copied group it
//   is skipped by its count, and the group scanners step over it;
// - a header-group word (\info, \pict, \fonttbl, ...) that is not the first
//   word of its group, whose "{" was written already, drops the rest of the
//   group and closes it, copies the rest of the group once, or reads the
//   table and closes the group;
// - in a double-byte output page a lead byte and its trail are one
//   character, so a trail byte that reads as "\", "{" or "}" is text;
// - fonts of a fragment that declares a code page other than the report's
//   (\ansicpg) and give no charset of their own get the charset of that
//   page, so their text reads as the fragment meant it;
// - the text of a fragment written in a \mac, \pc or \pca character set
//   is rewritten in the report's page (what that page lacks as \u), and
//   its fonts take the report's charset; a font of another charset of its
//   own (a symbol font) keeps its bytes;
// - a "\'" without two hexadecimal digits stands for a character readers
//   show as nothing: it is dropped with the bytes it took, but never with
//   a brace, a backslash or a 0, which are read as what they are;
// - automatic colours (number 0 where the fragment's colour 0 is the empty
//   entry) stay 0, the report's automatic colour;
// - text inside a footnote, a shape's or a drawing object's text box is
//   not the body's: its paragraph marks are never blanked and in a table
//   cell its \pard is not made a cell's; inside an old-style drawing object
//   (\do) words the table does not know are written as read;
// - a table row after the last paragraph mark keeps that mark, or the text
//   before the table would join the table's first cell.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <rtfreport/engine/render/color_strings.h>
#include <rtfreport/engine/render/font_strings.h>
#include <rtfreport/engine/render/keyword_actions.h>
#include <rtfreport/engine/render/style_strings.h>
#include <rtfreport/platform/rtf_lexer.h>

namespace rtfreport {

class TCodePage;
class TStream;
class TQvRunContext;

enum TQVkwType : uint8_t {
  kwNone,     // end of data, or reading stops
  kwOpen,     // "{"
  kwClose,    // "}"
  kwKeyDest,  // "\*"
  kwKeyWord,  // a control word
  kwKeyChar,  // "\-", "\\", "\_", "\{", "\}", "\~"
  kwHexChar,  // "\'" and two bytes
  kwChar,     // text: a run of bytes none of which is "{", "}", "\" or 0
};

class TQvStream {
 public:
  // `Source`: the fragment's bytes, in the output code page; they must
  // outlive the object.
  TQvStream(TQvRunContext& Owner, std::string_view Source);
  ~TQvStream();
  TQvStream(const TQvStream&) = delete;
  TQvStream& operator=(const TQvStream&) = delete;

  TStream* OutStream() const { return FOutStream; }
  void SetOutStream(TStream* Out) { FOutStream = Out; }
  TQVStyleStrings& StyleTable() { return FStyleTable; }
  TQVFontStrings& FontTable() { return FFontTable; }
  TQVColorStrings& ColorTable() { return FColorTable; }

  // Reads the whole fragment into OutStream; false, doing nothing, when no
  // OutStream is set. Unless `KeepLastPar`, the last "\par" written (and
  // its space) is then overwritten by as many carriage returns, which RTF
  // readers ignore, so that a one-paragraph memo runs on into the
  // template's paragraph.
  bool Process(bool KeepLastPar = true);

 private:
  TQVkwType ReadToken();
  TQVkwType ReadControlSymbol(const TRtfToken& Token);
  // Writes the held-back opening, then `s`.
  void Emit(std::string_view s);
  void FlushPreWrite();
  void Write(std::string_view s);
  void FlushOutput();
  void PushGroup(int32_t Position);
  int32_t PopGroup();

  // What a group carries to the groups inside it.
  enum : uint8_t {
    gfNote = 1,         // a footnote's or a text box's text
    gfKeepUnknown = 2,  // a drawing object: unknown words are written
  };
  struct TGroupState {
    uint8_t flags = 0;
    int32_t font = -1;  // the fragment's font number in force, -1 none
  };
  // The state of the innermost open group (or of the fragment outside any).
  TGroupState& State() { return FStackCur >= 0 ? FGroupStates[FStackCur] : FBodyState; }
  bool InNote() { return (State().flags & gfNote) != 0; }

  // A document character set word (\mac, \pc, \pca).
  void SetDocumentCharset(std::string_view Word);
  // Whether the text in the current font is in the document character set.
  bool ConvertsText();
  // Writes the character `Byte` of the document character set in the
  // report's page.
  void EmitConverted(uint8_t Byte);
  // Writes a text run, its bytes above 127 converted.
  void EmitConvertedRun(std::string_view Run);

  void DoKeyword();
  void SaveChange(uint16_t Proc);
  void SaveRun(uint16_t Proc);
  void SkipRun(uint16_t Proc);
  void SkipBlock();
  void SaveBlock();
  void ReadBlockRun(uint16_t Proc);
  // Closes what the merge opened in the output and blanks the last "\par".
  void Finish(bool KeepLastPar);

  // The input position just after the group whose "{" is at `From`, or
  // npos when the fragment ends first. A "\" escapes the byte after it,
  // \bin data is stepped over, and a double-byte character is one.
  size_t GroupEnd(size_t From) const;
  // The group at `From` (braces included); false when it does not close.
  // The input is then right after it.
  bool ReadGroup(size_t From, std::string_view& Group);

  void ReadFontTable(size_t From);
  void ReadColorTable(size_t From);
  void ReadStyleSheet(size_t From);
  // A fragment font entry, given the charset of the fragment's code page
  // when it names none.
  void AddFragmentFont(std::string_view Entry);
  // The entry with its charset set to `Charset` (added when it names none).
  static std::string WithCharset(std::string_view Entry, uint8_t Charset);

  int32_t FontNumber() { return FFontTable.Replace(ByteStrToIntParam()); }
  int32_t ColorNumber() { return FColorTable.Replace(ByteStrToIntParam()); }
  int32_t StyleNumber() { return FStyleTable.Replace(ByteStrToIntParam()); }
  int32_t ByteStrToIntParam() const;
  // Emits `Word` + Number + the delimiter.
  void EmitNumbered(std::string_view Word, int32_t Number);

  std::string_view FStream;  // the fragment
  size_t FPos = 0;           // the input position
  TStream* FOutStream = nullptr;
  TQvRunContext& FOwner;
  int32_t FSize;
  TQVkwType Fkw = kwNone;
  std::string FPreWrite;
  std::string_view FLastRead;
  std::string_view FLastKey;
  std::string_view FLastParam;
  std::string_view FLastDelimeter;
  int64_t FLastParPosition = -1;
  std::string_view FLastParDelimeter;
  std::vector<int32_t> FPositionStack;
  std::vector<TGroupState> FGroupStates;  // beside FPositionStack
  TGroupState FBodyState;
  int32_t FStackCur = -1;
  std::string FDefFont;
  std::string FNewDefFont;
  TQVFontStrings FFontTable;
  TQVColorStrings FColorTable;
  TQVStyleStrings FStyleTable;

  // Output: bytes not yet handed to FOutStream, which stood at FOutBase
  // when the merge began and has since received FFlushed bytes.
  std::string FOutBuf;
  int64_t FOutBase = 0;
  int64_t FFlushed = 0;
  // Groups whose "{" this merge wrote and whose "}" it did not yet.
  int32_t FOutDepth = 0;
  // The code page the fragment declares (\ansicpg), 0 when none.
  int32_t FAnsiCpg = 0;
  // The page of the fragment's \mac, \pc or \pca character set, and its
  // font charset; none for \ansi.
  std::unique_ptr<TCodePage> FDocPage;
  uint8_t FDocCharset = 0;
  // Fragment fonts of a charset of their own in a \mac, \pc or \pca
  // fragment: their bytes are not converted.
  std::vector<int32_t> FOwnCharsetFonts;
  bool FInTable = false;
  bool FDoubleByte = false;
};

}  // namespace rtfreport
