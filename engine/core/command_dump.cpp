// The listing of a compiled template: one line per record, in stream order,
// for tests of the compile pass and for `rtfreport --dump`. The listing is
// stable and ASCII-only but for the arrow of a jump ("→ 412": the offset of
// the record execution goes on at; nothing for a record that goes nowhere).
// Every other payload field is shown under the name the command table gives
// it (those only some records use, only when set), strings quoted with
// C-style escapes, and a record whose skip or back-link disagrees with the
// table is flagged ("!skip=", "!link=") instead of being trusted, so a
// damaged stream can be read too.
#include <cstdio>
#include <string>

#include <rtfreport/engine/core/command_stream.h>
#include <rtfreport/engine/core/little_endian.h>
#include <rtfreport/platform/ustring.h>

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
    return Take(CmIntSize) ? GetInt32LE(At(CmIntSize)) : missing;
  }
  int16_t Int16() { return Take(CmShortSize) ? GetInt16LE(At(CmShortSize)) : 0; }
  uint8_t Byte() { return Take(CmByteSize) ? static_cast<uint8_t>(*At(CmByteSize)) : 0; }

 private:
  // Moves past `n` bytes when they are there, else to the end.
  bool Take(int32_t n) {
    if (Left() >= n) return FPos += n, true;
    FPos = static_cast<int32_t>(FBytes.size());
    return false;
  }
  const char* At(int32_t n) const { return FBytes.data() + FPos - n; }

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
  TDumper(const TQvCommandStream& stream, const TQvCommandStream::TFunctionNamer& namer,
          const TQvCommandStream::TParagraphOf& paragraph)
      : FStream(stream), FNamer(namer), FParagraph(paragraph), FCur(stream.Bytes()) {}

  std::string Run() {
    while (FCur.Left() > 0) {
      if (!Record()) break;
    }
    return std::move(FOut);
  }

 private:
  void Field(std::string_view name, int64_t value) { Named(name) += std::to_string(value); }
  std::string& Named(std::string_view name) {
    FOut += ' ';
    FOut += name;
    FOut += '=';
    return FOut;
  }

  void Value(const TQvPayloadField& f) {
    if (f.OnlyWhenSet && Unset(f)) {
      FCur.Seek(FCur.Pos() + CmFieldWidth(f.Type));
      return;
    }
    switch (f.Type) {
      case TQvCmField::cfPool:
        AppendQuoted(Named(f.Name), FStream.CmString(FCur.Int32(-1)));
        break;
      case TQvCmField::cfInt:
        Field(f.Name, FCur.Int32());
        break;
      case TQvCmField::cfFunction: {
        const int32_t fn = FCur.Int32();
        Field(f.Name, fn);
        const std::string name = FNamer ? ToUtf8(FNamer(fn)) : std::string();
        if (!name.empty()) FOut += '(' + name + ')';
        break;
      }
      case TQvCmField::cfFlag:
        Field(f.Name, FCur.Int32() == 1 ? 1 : 0);
        break;
      case TQvCmField::cfShort:
        Field(f.Name, FCur.Int16());
        break;
      case TQvCmField::cfRcType:
        Named(f.Name) += RcTypeName(FCur.Byte());
        break;
      case TQvCmField::cfJump: {
        const int32_t to = FCur.Int32(-1);
        if (to >= 0) FOut += " \xE2\x86\x92 " + std::to_string(to);  // UTF-8 "→"
        break;
      }
      case TQvCmField::cfFormat: {
        const int32_t n = FCur.Int32(), p = FCur.Int32(), d = FCur.Int32();
        Named(f.Name) += std::to_string(n) + '/' + std::to_string(p) + '/' + std::to_string(d);
        break;
      }
    }
  }

  // Whether the field at the cursor holds nothing: no pool string (or an
  // empty one), 0 or false.
  bool Unset(const TQvPayloadField& f) {
    const int32_t at = FCur.Pos();
    const int32_t value = f.Type == TQvCmField::cfShort ? FCur.Int16() : FCur.Int32();
    FCur.Seek(at);
    if (f.Type == TQvCmField::cfPool) return FStream.CmString(value).empty();
    if (f.Type == TQvCmField::cfFlag) return value != 1;
    return value == 0;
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
    if (FParagraph) Field("par", FParagraph(pos));
    if (d) {
      for (const TQvPayloadField& f : PayloadFields(d->Kind)) Value(f);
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
  const TQvCommandStream::TParagraphOf& FParagraph;
  TDumpCursor FCur;
  std::string FOut;
};

}  // namespace

std::string TQvCommandStream::Dump(const TFunctionNamer& FunctionName,
                                   const TParagraphOf& Paragraph) const {
  return TDumper(*this, FunctionName, Paragraph).Run();
}

}  // namespace rtfreport
