/*
 * Names output files, recognises quoted text in keywords, and merges the font, colour and style
 * tables with the rendered body. During a run, AddOutTab cuts the output into stretches at each
 * insertion point, and AssembleFinalOutput later walks those records in the same order.
 * BeginHeaderTables must come before any table is used, and EndHeaderTables only after the
 * assembly, because tables are rendered again there.
 */
#include <rtfreport/engine/report/qvbasertfreport.h>
#include <rtfreport/engine/template/template_reader.h>
#include <rtfreport/platform/file_system.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

TQvBaseRTFReport::TQvBaseRTFReport(TComponent* AOwner) : TQvBaseReport(AOwner) {
  FOutFile = u"outfile.doc";
}

TQvBaseRTFReport::~TQvBaseRTFReport() = default;

std::u16string TQvBaseRTFReport::DropKeywordSpaces(std::u16string_view Text) const {
  // The namespace qualifier is needed: the member of the same name hides the free function.
  return rtfreport::DropKeywordSpaces(*this, Text);
}

std::u16string TQvBaseRTFReport::CreateFileName(const std::u16string& Directory,
                                                const std::u16string& Prefix) {
  // Goes through the virtual three-argument form, so overriding that one changes both.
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
  // "rtf" and ".rtf" both give ".rtf"; an empty extension stays empty and adds no dot.
  if (!ext.empty() && ext.front() != u'.') ext.insert(ext.begin(), u'.');
  std::u16string tick = IntToHex(GetTickCount(), 8);
  // Strips leading zeros but keeps the last digit: "0012D687" becomes "12D687", and a tick count
  // of zero still yields "0".
  size_t zeros = 0;
  while (zeros + 1 < tick.size() && tick[zeros] == u'0') ++zeros;
  tick.erase(0, zeros);
  Randomize();
  std::u16string random = IntToHex(Random(0xFFFF), 4);
  return dir + Prefix + tick + random + ext;
}

namespace {

// The marks that open a string inside a keyword, and the marks that close
// each: a straight mark closes itself; typographic ones close as the word
// processors' conventions pair them (English “…” ‘…’, German „…“ ‚…‘,
// French «…», Scandinavian »…« and ”…”), and an apostrophe and a right
// single quotation mark stand for each other, as autocorrect swaps them.
struct TQuotePair {
  char16_t Open;
  std::u16string_view Closers;
};
constexpr TQuotePair kQuotePairs[] = {
    {u'"', u"\""},
    {u'\'', u"'\u2019"},
    {u'`', u"`"},
    {u'~', u"~"},
    {u'\u00AB', u"\u00BB"},
    {u'\u00BB', u"\u00BB\u00AB"},
    {u'\u201C', u"\u201D"},
    {u'\u201D', u"\u201D"},
    {u'\u201E', u"\u201C\u201D"},
    {u'\u2018', u"\u2019'"},
    {u'\u2019', u"\u2019'"},
    {u'\u201A', u"\u2018\u2019"},
};

const TQuotePair* FindQuote(char16_t open) {
  for (const TQuotePair& q : kQuotePairs)
    if (q.Open == open) return &q;
  return nullptr;
}

}  // namespace

bool TQvBaseRTFReport::IsQuoteChar(char16_t Ch) const {
  return FindQuote(Ch) != nullptr;
}

bool TQvBaseRTFReport::IsClosingQuote(char16_t OpenCh, char16_t Ch) const {
  const TQuotePair* q = FindQuote(OpenCh);
  return q != nullptr && q->Closers.find(Ch) != std::u16string_view::npos;
}

bool TQvBaseRTFReport::IsQuotedLiteral(std::u16string_view S) const {
  // Two marks with nothing between them are too short to count as a literal.
  if (S.size() < 3 || !IsQuoteChar(S.front()) || !IsClosingQuote(S.front(), S.back())) return false;
  // The final mark may not occur inside, so "a"+"b" is an expression and not one literal, although
  // it starts and ends with quotes.
  return S.substr(1, S.size() - 2).find(S.back()) == std::u16string_view::npos;
}

// --- Header tables ---------------------------------------------------------------

void TQvBaseRTFReport::BeginHeaderTables() {
  FTables = std::make_unique<TQvHeaderTables>();
}

void TQvBaseRTFReport::EndHeaderTables() {
  FTables.reset();
}

int32_t TQvBaseRTFReport::UsePaletteColor(uint16_t ColorIndex) {
  if (!FTables) throw EIOError(u"No report run in progress");
  const TQvColorArray& palette = ReportPalette();
  // An index past the palette falls back to entry 0 instead of failing.
  const TQvColor& color = palette[ColorIndex < palette.size() ? ColorIndex : 0];
  return FTables->RTFColor().UseColor(ColorEntry(color));
}

namespace {

// The insertion points that write a table.
bool WritesTable(int32_t id) {
  return id == cmFontTable || id == cmColorTable || id == cmStyleSheet;
}

}  // namespace

std::string TQvBaseRTFReport::HeaderTableBytes(int32_t id) const {
  std::string bytes;
  FTables->WriteTable(id, CodePage(), bytes);
  return bytes;
}

void TQvBaseRTFReport::AddOutTab(int32_t id) {
  TQvOutTabRec rec;
  if (!FOutTab.empty()) {
    // The next stretch starts after the table bytes already written: with n2 = 100 and 40 bytes of
    // text, the next n1 is 140. Through a temporary output text is empty, so stretches touch. The
    // first record starts at 0.
    rec.n1 = FOutTab.back().n2 + static_cast<int64_t>(FOutTab.back().text.size());
  }
  // Taken before the table is written, so n2 ends the body stretch and excludes the table.
  rec.n2 = FOutf->Position();
  rec.id = id;
  if (FDirectOutput && WritesTable(id)) {
    rec.text = HeaderTableBytes(id);
    WriteOutBytes(rec.text);
  }
  FOutTab.push_back(std::move(rec));
}

void TQvBaseRTFReport::AssembleFinalOutput() {
  if (FDirectOutput) {
    bool unchanged = true;
    for (const TQvOutTabRec& rec : FOutTab) {
      // A colour added by UsePaletteColor after the colour table went out, for example, makes the
      // bytes differ here.
      if (WritesTable(rec.id) && HeaderTableBytes(rec.id) != rec.text) unchanged = false;
    }
    if (auto* file = dynamic_cast<TFileStream*>(FOutf)) file->Flush();
    if (unchanged) return;
    // Rare: the rendering added a font or colour after its table had been
    // written. Move the report aside and assemble it again from there.
    FTmpFileName = CreateTmpFileName(u"qvr");
    FTmpStream = std::make_unique<TFileStream>(FTmpFileName, TFileMode::fmCreate);
    // A count of 0 copies the whole stream, which is also why the loop below skips empty
    // stretches.
    FTmpStream->CopyFrom(*FOutf, 0);
    FOutf->SetSize(0);
    FOutf->SetPosition(0);
  } else {
    OpenFinalOutput();
  }
  TStream& tmp = *FTmpStream;
  tmp.SetPosition(0);
  // Body bytes after the last record's n2 would not be copied, so the end of the body needs a
  // record too.
  for (const TQvOutTabRec& rec : FOutTab) {
    int64_t count = rec.n2 - rec.n1;
    if (count > 0) FOutf->CopyFrom(tmp, count);
    // Steps over the outdated table in the copy, keeping the read position in line with the next
    // n1.
    if (!rec.text.empty()) tmp.Seek(static_cast<int64_t>(rec.text.size()), TSeekOrigin::soCurrent);
    if (WritesTable(rec.id)) WriteOutBytes(HeaderTableBytes(rec.id));
  }
  if (auto* file = dynamic_cast<TFileStream*>(FOutf)) file->Flush();
}

}  // namespace rtfreport
