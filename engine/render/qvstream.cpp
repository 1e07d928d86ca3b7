// The merge's reader and writer: tokens, the main loop, held-back group
// openings and the output buffer.
#include <algorithm>
#include <cstdlib>

#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/render/merge_text.h>
#include <rtfreport/engine/render/qvstream.h>
#include <rtfreport/platform/codepage.h>
#include <rtfreport/platform/rtf_lexer.h>
#include <rtfreport/platform/stream.h>

namespace rtfreport {

namespace {

// Bytes the merge collects before handing them to the output stream.
constexpr size_t kOutChunk = 64 * 1024;

constexpr std::string_view kParWord = "\\par";

}  // namespace

TQvStream::TQvStream(TQvRunContext& Owner, std::string_view Source)
    : FStream(Source),
      FOwner(Owner),
      FSize(static_cast<int32_t>(std::min<size_t>(Source.size(), INT32_MAX))),
      FStyleTable(FFontTable, FColorTable) {
  FStream = FStream.substr(0, static_cast<size_t>(FSize));
}

TQvStream::~TQvStream() = default;

// A token of the fragment, as the merge takes it: text runs, words with
// their parts, hexadecimal escapes one byte at a time (the converter takes
// bytes), \bin's data gone with its word; a 0 byte, a lone "\" at the end
// or a control symbol the merge does not know ends the reading.
TQVkwType TQvStream::ReadToken() {
  FLastRead = FLastKey = FLastParam = FLastDelimeter = {};
  const TRtfLexer lex(FStream, FDoubleByte ? &FOwner.CodePage() : nullptr);
  const TRtfToken t = lex.Read(FPos);
  size_t end = t.To;   // of the bytes read
  size_t next = t.To;  // where the next token starts
  TQVkwType kind = kwNone;
  switch (t.Kind) {
    case TRtfTokenKind::rtkEnd:
    case TRtfTokenKind::rtkNull:
      return kwNone;
    case TRtfTokenKind::rtkGroupOpen:
      kind = kwOpen;
      break;
    case TRtfTokenKind::rtkGroupClose:
      kind = kwClose;
      break;
    case TRtfTokenKind::rtkText:
      // A run of text is written as it is, however it is cut into tokens.
      kind = kwChar;
      break;
    case TRtfTokenKind::rtkControlWord:
      kind = kwKeyWord;
      FLastKey = FStream.substr(t.From, 1 + t.Word.size());
      FLastParam = t.ParamText;
      if (t.SpaceDelimited) FLastDelimeter = " ";
      // The data is no RTF: it goes with the word, unread.
      end = t.DataFrom;
      break;
    case TRtfTokenKind::rtkHexChar:
      // Copied as it stands: a broken escape ("\'3?") is a character
      // readers show as nothing, and goes with what the lexer gave it.
      if (!t.HexValid) {
        FPos = t.To;
        return kwChar;  // with nothing read
      }
      kind = kwHexChar;
      end = next = t.From + 4;
      break;
    case TRtfTokenKind::rtkControlSymbol:
      return ReadControlSymbol(t);
  }
  FLastRead = FStream.substr(t.From, end - t.From);
  FPos = next;
  return kind;
}

TQVkwType TQvStream::ReadControlSymbol(const TRtfToken& Token) {
  size_t end = Token.To;
  TQVkwType kind = kwKeyChar;
  switch (Token.Symbol) {
    case '*':
      kind = kwKeyDest;
      break;
    case '\n':
    case '\r':
      // A backslash that ends a line is a paragraph mark (the Cocoa text
      // system writes every paragraph so): read as "\par " rather than
      // losing the rest of the fragment.
      if (Token.Symbol == '\r' && end < FStream.size() && FStream[end] == '\n') ++end;
      FLastKey = kParWord;
      FLastDelimeter = " ";
      FLastRead = FStream.substr(Token.From, end - Token.From);
      FPos = end;
      return kwKeyWord;
    case '-':
    case '\\':
    case '_':
    case '{':
    case '}':
    case '~':
      break;
    default:
      return kwNone;  // a symbol the merge does not know, or a "\" at the end
  }
  FLastRead = FStream.substr(Token.From, end - Token.From);
  FPos = end;
  return kind;
}

bool TQvStream::Process(bool KeepLastPar) {
  if (FOutStream == nullptr) return false;
  FInTable = FOwner.InTable();
  FDoubleByte = FOwner.CodePage().IsDoubleByte();
  FOutBase = FOutStream->Position();
  FOutBuf.reserve(std::min(FStream.size() + 64, kOutChunk * 2));
  for (;;) {
    Fkw = ReadToken();
    switch (Fkw) {
      case kwNone:
        Finish(KeepLastPar);
        return true;
      case kwOpen:
        PushGroup(static_cast<int32_t>(FPos - 1));
        FlushPreWrite();
        FPreWrite.assign(1, '{');
        break;
      case kwClose:
        PopGroup();
        FlushPreWrite();
        // A "}" the fragment did not open would close the report's group.
        if (FOutDepth > 0) {
          Write("}");
          --FOutDepth;
        }
        break;
      case kwKeyDest:
        FPreWrite += "\\*";
        break;
      case kwKeyWord:
        DoKeyword();
        break;
      case kwHexChar:
        if (ConvertsText()) {
          const char hex[3] = {FLastRead[2], FLastRead[3], 0};
          EmitConverted(static_cast<uint8_t>(std::strtoul(hex, nullptr, 16)));
        } else {
          Emit(FLastRead);
        }
        break;
      case kwChar:
        if (ConvertsText())
          EmitConvertedRun(FLastRead);
        else
          Emit(FLastRead);
        break;
      default:
        Emit(FLastRead);
        break;
    }
  }
}

void TQvStream::Finish(bool KeepLastPar) {
  // A group whose opening was held back and never written vanishes whole;
  // those written are closed.
  FPreWrite.clear();
  for (; FOutDepth > 0; --FOutDepth) Write("}");
  if (!KeepLastPar && FLastParPosition >= 0) {
    const size_t count = 4 + FLastParDelimeter.size();
    const int64_t buffered = FOutBase + FFlushed;
    if (FLastParPosition >= buffered) {
      FOutBuf.replace(static_cast<size_t>(FLastParPosition - buffered), count, count, '\r');
    } else {
      FlushOutput();
      const int64_t end = FOutStream->Position();
      FOutStream->SetPosition(FLastParPosition);
      const std::string blank(count, '\r');
      FOutStream->WriteBuffer(blank.data(), static_cast<int64_t>(count));
      FOutStream->SetPosition(end);
    }
  }
  FlushOutput();
}

void TQvStream::FlushPreWrite() {
  if (FPreWrite.empty()) return;
  if (FPreWrite.front() == '{') ++FOutDepth;
  Write(FPreWrite);
  FPreWrite.clear();
}

void TQvStream::Emit(std::string_view s) {
  FlushPreWrite();
  Write(s);
}

void TQvStream::Write(std::string_view s) {
  FOutBuf.append(s);
  if (FOutBuf.size() >= kOutChunk) FlushOutput();
}

void TQvStream::FlushOutput() {
  if (FOutBuf.empty()) return;
  FOutStream->WriteBuffer(FOutBuf.data(), static_cast<int64_t>(FOutBuf.size()));
  FFlushed += static_cast<int64_t>(FOutBuf.size());
  FOutBuf.clear();
}

void TQvStream::PushGroup(int32_t Position) {
  const TGroupState outer = State();
  if (++FStackCur == static_cast<int32_t>(FPositionStack.size())) {
    FPositionStack.push_back(Position);
    FGroupStates.push_back(outer);
  } else {
    FPositionStack[FStackCur] = Position;
    FGroupStates[FStackCur] = outer;
  }
}

int32_t TQvStream::PopGroup() {
  if (FStackCur < 0) return -1;
  return FPositionStack[FStackCur--];
}

}  // namespace rtfreport
