// The listing of a compiled template: one line per record, in stream order,
// for tests of the compile pass and for `rtfreport --dump`. The listing is
// ASCII-only and stable: strings are quoted with C-style escapes, every
// payload field is shown, and a record whose skip or back-link disagrees with
// the layout is flagged ("!skip=", "!link=") instead of being trusted.
#include <cstdio>
#include <string>

#include "engine/core/command_stream.h"
#include "platform/ustring.h"

namespace rtfreport {

namespace {

// A read-only cursor over the bytes; reads past the end give `missing`.
class TDumpCursor {
 public:
  explicit TDumpCursor(const std::string& bytes) : FBytes(bytes) {}
  int32_t Pos() const { return FPos; }
  void Seek(int32_t pos) { FPos = pos; }
  int32_t Left() const { return static_cast<int32_t>(FBytes.size()) - FPos; }
  int32_t Int32(int32_t missing = 0) {
    if (Left() < 4) return FPos = static_cast<int32_t>(FBytes.size()), missing;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(FBytes[FPos + i]);
    FPos += 4;
    return static_cast<int32_t>(v);
  }
  int16_t Int16() {
    if (Left() < 2) return FPos = static_cast<int32_t>(FBytes.size()), 0;
    const auto lo = static_cast<unsigned char>(FBytes[FPos]);
    const auto hi = static_cast<unsigned char>(FBytes[FPos + 1]);
    FPos += 2;
    return static_cast<int16_t>(static_cast<uint16_t>(lo | hi << 8));
  }
  uint8_t Byte() { return Left() < 1 ? 0 : static_cast<uint8_t>(FBytes[FPos++]); }

 private:
  const std::string& FBytes;
  int32_t FPos = 0;
};

void AppendQuoted(std::string& out, std::u16string_view text) {
  out += '"';
  char buf[8];
  for (char16_t c : text) {
    switch (c) {
      case u'\\':
        out += "\\\\";
        break;
      case u'"':
        out += "\\\"";
        break;
      case u'\n':
        out += "\\n";
        break;
      case u'\r':
        out += "\\r";
        break;
      case u'\t':
        out += "\\t";
        break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          out += static_cast<char>(c);
        } else if (c < 0x100) {
          std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
          out += buf;
        } else {
          std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
          out += buf;
        }
    }
  }
  out += '"';
}

std::string RcTypeName(uint8_t t) {
  switch (t) {
    case rcdata:
      return "rcdata";
    case rcsimple:
      return "rcsimple";
    case rcnottext:
      return "rcnottext";
    default:
      return std::to_string(t);
  }
}

class TDumper {
 public:
  TDumper(const TQvCommandStream& stream, const TQvCommandStream::TFunctionNamer& namer)
      : FStream(stream), FNamer(namer), FCur(stream.Bytes()) {}

  std::string Run() {
    while (FCur.Left() > 0) {
      if (!Record()) break;
    }
    return std::move(FOut);
  }

 private:
  void Field(const char* name, int64_t value) {
    FOut += ' ';
    FOut += name;
    FOut += '=';
    FOut += std::to_string(value);
  }
  void Text(const char* name) {
    FOut += ' ';
    FOut += name;
    FOut += '=';
    AppendQuoted(FOut, FStream.CmString(FCur.Int32(-1)));
  }
  void Flag(const char* name) { Field(name, FCur.Int32() == 1 ? 1 : 0); }

  void RowContent() {
    Text("stestf");
    Text("alias");
    Text("field");
    Text("sout");
    const int32_t n = FCur.Int32(), p = FCur.Int32(), d = FCur.Int32();
    FOut += " fmt=" + std::to_string(n) + '/' + std::to_string(p) + '/' + std::to_string(d);
    FOut += " ftype=" + RcTypeName(FCur.Byte());
    Field("nfield", FCur.Int32());
    FOut += " deftype=" + RcTypeName(FCur.Byte());
    Flag("defined");
  }

  void Apply() {
    const int32_t fn = FCur.Int32();
    Field("fn", fn);
    std::string name(IifMarkerName(fn));
    if (name.empty() && FNamer) name = ToUtf8(FNamer(fn));
    if (!name.empty()) FOut += '(' + name + ')';
    Field("args", FCur.Int32());
    Field("iif", FCur.Int32());
    Field("argpos", FCur.Int32());
    Field("enclosing", FCur.Int32());
  }

  void Payload(TQvPayloadKind kind) {
    switch (kind) {
      case TQvPayloadKind::pkNone:
        break;
      case TQvPayloadKind::pkCodes:
        Text("codes");
        break;
      case TQvPayloadKind::pkBlock:
      case TQvPayloadKind::pkBranch:
        Text("kw");
        Text("trail");
        Field("block", FCur.Int16());
        if (kind == TQvPayloadKind::pkBranch) Flag("else");
        break;
      case TQvPayloadKind::pkBlockNumber:
        Field("block", FCur.Int16());
        break;
      case TQvPayloadKind::pkRowContent:
        RowContent();
        break;
      case TQvPayloadKind::pkExprStart:
        RowContent();
        Flag("print");
        Flag("cond");
        Field("block", FCur.Int16());
        break;
      case TQvPayloadKind::pkApply:
        Apply();
        break;
    }
  }

  // Returns false when the rest of the bytes cannot be walked.
  bool Record() {
    const int32_t start = FCur.Pos();
    FOut += std::to_string(start);
    if (FCur.Left() < CmHeaderSize) {
      FOut += " (truncated)\n";
      return false;
    }
    const int32_t id = FCur.Int32();
    const int32_t pos = FCur.Int32();
    const int32_t skip = FCur.Int32();
    const int32_t payloadStart = FCur.Pos();
    const auto* d = FindCommandDescriptor(id);
    if (d) {
      FOut += ' ';
      FOut += d->Name;
    } else {
      FOut += " ?" + std::to_string(id);
    }
    Field("pos", pos);
    if (d) {
      Payload(d->Kind);
      if (skip != d->PayloadSize + CmTrailerSize) Field("!skip", skip);
    } else {
      Field("skip", skip);
    }
    // Continue by the skip value, as the execution pass does.
    if (skip < CmTrailerSize || skip > FCur.Left() + (FCur.Pos() - payloadStart)) {
      FOut += " (truncated)\n";
      return false;
    }
    FCur.Seek(payloadStart + skip - CmTrailerSize);
    const int32_t link = FCur.Int32();
    if (link != start) Field("!link", link);
    FOut += '\n';
    return true;
  }

  const TQvCommandStream& FStream;
  const TQvCommandStream::TFunctionNamer& FNamer;
  TDumpCursor FCur;
  std::string FOut;
};

}  // namespace

std::string TQvCommandStream::Dump(const TFunctionNamer& FunctionName) const {
  return TDumper(*this, FunctionName).Run();
}

}  // namespace rtfreport
