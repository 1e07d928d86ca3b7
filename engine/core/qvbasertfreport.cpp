/*
 * Builds names for output files, recognises the quotes that may enclose keyword text, and puts the
 * finished report together. During a run AddOutTab notes cut points in the current output, and at
 * the end AssembleFinalOutput copies the temporary stream piece by piece, having header tables
 * written between the pieces. FOutTab links the two steps, so its records must stay in output
 * order.
 */
#include "engine/core/qvbasertfreport.h"

#include "platform/file_system.h"
#include "platform/ustring.h"

namespace rtfreport {

TQvBaseRTFReport::TQvBaseRTFReport(TComponent* AOwner) : TQvBaseReport(AOwner) {
  FOutFile = u"outfile.doc";
}

std::u16string TQvBaseRTFReport::CreateFileName(const std::u16string& Directory,
                                                const std::u16string& Prefix) {
  return CreateFileName(Directory, Prefix, u".doc");
}

std::u16string TQvBaseRTFReport::CreateFileName(const std::u16string& Directory,
                                                const std::u16string& Prefix,
                                                const std::u16string& Extension) {
  std::u16string dir = Directory;
  if (!dir.empty()) {
    if (!DirectoryExists(dir))
      throw EIOError(u"CreateFileName: directory " + Directory + u" does not exist");
    if (dir.back() != u'/') dir.push_back(u'/');
  }
  std::u16string ext = Extension;
  if (!ext.empty() && ext.front() != u'.') ext.insert(ext.begin(), u'.');
  std::u16string tick = IntToHex(GetTickCount(), 8);
  // Strips the padding but keeps the last digit: 0001A2B3 becomes 1A2B3, and a tick count of zero
  // still gives 0.
  size_t zeros = 0;
  while (zeros + 1 < tick.size() && tick[zeros] == u'0') ++zeros;
  tick.erase(0, zeros);
  Randomize();
  std::u16string random = IntToHex(Random(0xFFFF), 4);
  return dir + Prefix + tick + random + ext;
}

bool TQvBaseRTFReport::IsQuoteChar(char16_t Ch) const {
  switch (Ch) {
    case 34:
    case 39:
    case 96:
    case 126:
    case 171:
    case 187:
    case 8220:
    case 8221:
      return true;
    default:
      return false;
  }
}

bool TQvBaseRTFReport::IsClosingQuote(char16_t OpenCh, char16_t Ch) const {
  switch (OpenCh) {
    case 34:
    case 39:
    case 96:
    case 126:
      return Ch == OpenCh;
    case 171:
    case 187:
      return Ch == 187;
    case 8220:
    case 8221:
      return Ch == 8221;
    default:
      return false;
  }
}

bool TQvBaseRTFReport::IsQuotedLiteral(std::u16string_view S) const {
  // Three characters are the least, so a pair of quotes with nothing between them is not a
  // literal.
  if (S.size() < 3 || !IsQuoteChar(S.front()) || !IsClosingQuote(S.front(), S.back())) return false;
  // A closing quote further in means more than one literal: "a"+"b" starts and ends with quotes
  // but is refused.
  return S.substr(1, S.size() - 2).find(S.back()) == std::u16string_view::npos;
}

void TQvBaseRTFReport::AddOutTab(int32_t id) {
  TQvOutTabRec rec;
  rec.n1 = FOutTab.empty() ? 0 : FOutTab.back().n2;
  rec.n2 = FOutf->Position();
  rec.id = id;
  FOutTab.push_back(rec);
}

void TQvBaseRTFReport::AssembleFinalOutput() {
  OpenFinalOutput();
  TStream& tmp = *FTmpStream;
  // The pieces are read one after another from here; n1 serves only to work out a length, never as
  // a place to seek to.
  tmp.SetPosition(0);
  for (const TQvOutTabRec& rec : FOutTab) {
    int64_t count = rec.n2 - rec.n1;
    if (count > 0) FOutf->CopyFrom(tmp, count);
    if (rec.id == -17 || rec.id == -18 || rec.id == -19) WriteHeaderTableText(rec.id);
  }
  if (auto* file = dynamic_cast<TFileStream*>(FOutf)) file->Flush();
}

}  // namespace rtfreport
