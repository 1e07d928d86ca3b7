// What the merge does with a control word, by its row of the action table.
#include <algorithm>

#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/render/merge_text.h>
#include <rtfreport/engine/render/qvstream.h>

namespace rtfreport {

namespace {

// `Word` in lower case, in `Buf` only when it has capitals.
std::string_view LowerWord(std::string_view Word, std::string& Buf) {
  if (std::none_of(Word.begin(), Word.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
    return Word;
  Buf.assign(Word);
  for (char& c : Buf)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return Buf;
}

}  // namespace

void TQvStream::DoKeyword() {
  std::string lower;
  const TQVkwAction& row = FindKeyword(LowerWord(FLastKey, lower));
  // An ignorable destination ("{\*\word") the table does not know holds
  // nothing to show: the whole group goes, as RTF readers drop it, rather
  // than its text.
  if (row.n.empty() && FPreWrite == "{\\*") {
    SkipBlock();
    return;
  }
  // A drawing object is made of words the table does not know.
  if (row.n.empty() && (State().flags & gfKeepUnknown) != 0) {
    Emit(FLastRead);
    return;
  }
  switch (row.a) {
    case amSkip:
      // The word that came before stays delimited.
      if (!FLastDelimeter.empty()) Emit("\r");
      if (row.n == "\\ansicpg" && !FLastParam.empty()) FAnsiCpg = ByteStrToIntParam();
      if (row.n == "\\mac" || row.n == "\\pc" || row.n == "\\pca") SetDocumentCharset(row.n);
      break;
    case amSave:
      Emit(FLastRead);
      if (row.proc == kpNote) State().flags |= gfNote;
      if (row.proc == kpDrawing) State().flags |= gfKeepUnknown;
      break;
    case amSaveChange:
      SaveChange(row.proc);
      break;
    case amSaveRun:
      SaveRun(row.proc);
      break;
    case amSkipRun:
      SkipRun(row.proc);
      break;
    case amSkipBlock:
      SkipBlock();
      break;
    case amSaveBlock:
      SaveBlock();
      break;
    case amReadBlockRun:
      ReadBlockRun(row.proc);
      break;
    case amSkipInTable:
      // Dropped in a table like any skipped word: a space that ended it
      // still ends the word before, or "\intbl A" would become "\intblA".
      if (!FInTable)
        Emit(FLastRead);
      else if (!FLastDelimeter.empty())
        Emit("\r");
      break;
  }
}

int32_t TQvStream::ByteStrToIntParam() const {
  return ByteStrToInt(FLastParam);
}

void TQvStream::EmitNumbered(std::string_view Word, int32_t Number) {
  FlushPreWrite();
  Write(Word);
  std::string digits;
  AppendInt(digits, Number);
  Write(digits);
  Write(FLastDelimeter);
}

void TQvStream::SaveChange(uint16_t Proc) {
  switch (Proc) {
    case kpFont:
      if (!FLastParam.empty()) State().font = ByteStrToIntParam();
      EmitNumbered(FLastKey, FontNumber());
      break;
    case kpListFont:
      EmitNumbered(FLastKey, FontNumber());
      break;
    case kpCb:
    case kpColor:
    case kpHighlight:
      EmitNumbered(FLastKey, ColorNumber());
      break;
    case kpStyle:
    case kpCharStyle:
    case kpSectionStyle:
    case kpTableStyle:
      EmitNumbered(FLastKey, StyleNumber());
      break;
    case kpPlain:
      State().font = FDefFont.empty() ? 0 : ByteStrToInt(FDefFont);
      Emit("\\plain\\f");
      Write(FNewDefFont);
      Write(FLastDelimeter);
      break;
    case kpRow:
      Emit(FInTable ? "\\line" : "\\row");
      Write(FLastDelimeter);
      // A table after the last paragraph mark needs it: without it the
      // paragraph before (the template's text included) joins the first
      // cell.
      if (!FInTable && !InNote()) FLastParPosition = -1;
      break;
    case kpPard:
      Emit(FInTable && !InNote() ? "\\pard\\intbl" : "\\pard");
      Write(FLastDelimeter);
      break;
    case kpCellColor:
      if (!FInTable) EmitNumbered(FLastKey, ColorNumber());
      break;
    default:
      break;
  }
}

void TQvStream::SaveRun(uint16_t Proc) {
  if (Proc == kpPar && InNote()) {
    Emit(FLastRead);  // a note's paragraph mark is no mark of the body's
  } else if (Proc == kpPar) {
    FlushPreWrite();
    FLastParPosition = FOutBase + FFlushed + static_cast<int64_t>(FOutBuf.size());
    FLastParDelimeter = FLastDelimeter;
    FOutBuf.append("\\par");
    Write(FLastDelimeter);
  } else if (Proc == kpBin && !FLastParam.empty()) {
    // The data went with the word, unread; a count beyond 32 bits is
    // refused as any other word's number is.
    ByteStrToIntParam();
  }
}

void TQvStream::SkipRun(uint16_t Proc) {
  if (Proc == kpDeff) FDefFont.assign(FLastParam);
}

// The group the word stands in is dropped. When its "{" was written already
// (the word was not the group's first), the rest is dropped and the group
// closed, so the output stays balanced.
void TQvStream::SkipBlock() {
  const int32_t at = PopGroup();
  if (at < 0) return;
  const bool opened = FPreWrite.empty() || FPreWrite.front() != '{';
  FPreWrite.clear();
  const size_t end = GroupEnd(static_cast<size_t>(at));
  if (end == std::string_view::npos) {
    FPos = FStream.size();  // the merge ends here
    return;
  }
  FPos = end;
  if (opened) {
    Write("}");
    --FOutDepth;
  }
}

// The group the word stands in is copied unread: from its "{", or, when
// that was written already, from the word on.
void TQvStream::SaveBlock() {
  const int32_t at = PopGroup();
  if (at < 0) return;
  const bool opened = FPreWrite.empty() || FPreWrite.front() != '{';
  FPreWrite.clear();
  const size_t end = GroupEnd(static_cast<size_t>(at));
  if (end == std::string_view::npos) {
    FPos = FStream.size();
    return;
  }
  if (opened) {
    Write(FLastRead);
    Write(FStream.substr(FPos, end - FPos));
    --FOutDepth;
  } else {
    Write(FStream.substr(static_cast<size_t>(at), end - static_cast<size_t>(at)));
  }
  FPos = end;
}

void TQvStream::ReadBlockRun(uint16_t Proc) {
  const int32_t at = PopGroup();
  if (at < 0) return;
  const bool opened = FPreWrite.empty() || FPreWrite.front() != '{';
  FPreWrite.clear();
  const size_t from = static_cast<size_t>(at);
  switch (Proc) {
    case kpFontTable:
      ReadFontTable(from);
      break;
    case kpColorTable:
      ReadColorTable(from);
      break;
    case kpStyleSheet:
      ReadStyleSheet(from);
      break;
    default:
      break;
  }
  if (opened && FPos < FStream.size()) {
    Write("}");
    --FOutDepth;
  }
}

}  // namespace rtfreport
