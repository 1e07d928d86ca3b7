// The merge's reader and writer: tokens, the main loop, held-back group
// openings and the output buffer.
#include <algorithm>
#include <cstdlib>

#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/render/merge_text.h>
#include <rtfreport/engine/render/qvstream.h>
#include <rtfreport/platform/codepage.h>
#include <rtfreport/platform/stream.h>

namespace rtfreport {

namespace {

// Bytes the merge collects before handing them to the output stream.
constexpr size_t kOutChunk = 64 * 1024;

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr std::string_view kParWord = "\\par";

bool IsHexByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool EndsText(char c) {
  return c == '{' || c == '}' || c == '\\' || c == 0;
}

}  // namespace

TQvStream::TQvStream(TQvRunContext& Owner, std::string_view Source)
    : FStream(Source),
      FOwner(Owner),
      FSize(static_cast<int32_t>(std::min<size_t>(Source.size(), INT32_MAX))),
      FStyleTable(FFontTable, FColorTable) {
  FStream = FStream.substr(0, static_cast<size_t>(FSize));
}

TQvStream::~TQvStream() = default;

// token -> "{" | "}" | "\*" | "\" letters ["-"] digits [" "] | "\'" hex hex
//        | "\" one of "-\_{}~" | text
TQVkwType TQvStream::ReadToken() {
  FLastRead = FLastKey = FLastParam = FLastDelimeter = {};
  const size_t size = FStream.size();
  if (FPos >= size) return kwNone;
  const char* s = FStream.data();
  const size_t at = FPos;
  TQVkwType kind;
  size_t end = at + 1;
  switch (s[at]) {
    case 0:
      return kwNone;
    case '{':
      kind = kwOpen;
      break;
    case '}':
      kind = kwClose;
      break;
    case '\\': {
      if (at + 1 >= size) return kwNone;
      const char c = s[at + 1];
      if (IsLetter(c)) {
        kind = kwKeyWord;
        end = at + 2;
        while (end < size && IsLetter(s[end])) ++end;
        FLastKey = FStream.substr(at, end - at);
        const size_t param = end;
        if (end + 1 < size && s[end] == '-' && IsDigitByte(s[end + 1])) ++end;
        end = DigitsEnd(FStream, end);
        FLastParam = FStream.substr(param, end - param);
        if (end < size && s[end] == ' ') {
          FLastDelimeter = FStream.substr(end, 1);
          ++end;
        }
      } else if (c == '\'') {
        // Copied as it stands, so both bytes must be hexadecimal digits: a
        // brace or backslash inside would reach the report as markup. A
        // broken escape ("\'3?") is a character readers show as nothing:
        // it goes with the ASCII bytes it took, bar a brace, backslash or
        // 0, which are read on as what they are (and a byte above 127,
        // which may lead a double-byte character).
        if (at + 3 < size && IsHexByte(s[at + 2]) && IsHexByte(s[at + 3])) {
          kind = kwHexChar;
          end = at + 4;
        } else {
          end = at + 2;
          for (int taken = 0;
               taken < 2 && end < size && !EndsText(s[end]) && static_cast<uint8_t>(s[end]) < 0x80;
               ++taken)
            ++end;
          FPos = end;
          return kwChar;  // with nothing read
        }
      } else if (c == '*') {
        kind = kwKeyDest;
        end = at + 2;
      } else if (c == '\n' || c == '\r') {
        // A backslash that ends a line is a paragraph mark (the Cocoa text
        // system writes every paragraph so): read as "\par " rather than
        // losing the rest of the fragment.
        kind = kwKeyWord;
        end = at + 2;
        if (c == '\r' && end < size && s[end] == '\n') ++end;
        FLastKey = kParWord;
        FLastDelimeter = " ";
        FLastRead = FStream.substr(at, end - at);
        FPos = end;
        return kind;
      } else if (c == '-' || c == '\\' || c == '_' || c == '{' || c == '}' || c == '~') {
        kind = kwKeyChar;
        end = at + 2;
      } else {
        return kwNone;
      }
      break;
    }
    default:
      // A run of text is written as it is, however it is cut into tokens.
      kind = kwChar;
      end = at;
      while (end < size && !EndsText(s[end])) {
        const auto b = static_cast<uint8_t>(s[end]);
        if (FDoubleByte && end + 1 < size && FOwner.CodePage().IsLeadByte(b) &&
            FOwner.CodePage().ToUnicode(b, static_cast<uint8_t>(s[end + 1])) !=
                FOwner.CodePage().ToUnicode(b)) {
          end += 2;  // the trail belongs to the lead, even a "\", "{" or "}"
        } else {
          ++end;
        }
      }
      break;
  }
  FLastRead = FStream.substr(at, end - at);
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
