// The control-word action table: its order, its size, and the words the
// merge treats otherwise than by writing them as read.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <rtfreport/engine/render/keyword_actions.h>

namespace rtfreport {
namespace {

// One expected pair of action and argument, with the words that share it. kSpecial fills it by
// position, so the fields must stay in this order. A word belongs in one group only: listed under
// two different pairs, it would fail against one of them.
struct Group {
  TQVkwActionMethod a;
  // This can set a row apart even when the action is amSave: \footnote and \do carry kpNote and
  // kpDrawing, so they have to be listed.
  uint16_t proc;
  std::vector<std::string> words;
};

// Every row whose action is not amSave with argument 0.
const Group kSpecial[] = {
    {amSkip,
     kpNone,
     {"\\aenddoc",
      "\\aendnotes",
      "\\ansi",
      "\\ansicpg",
      "\\charrsid",
      "\\deflang",
      "\\deflangfe",
      "\\deftab",
      "\\delrsid",
      "\\enddoc",
      "\\endnotes",
      "\\fet",
      "\\formdisp",
      "\\formshade",
      "\\ftnbj",
      "\\hyphcaps",
      "\\insrsid",
      "\\listtext",
      "\\ls",
      "\\margb",
      "\\margl",
      "\\margr",
      "\\margt",
      "\\noxlattoyen",
      "\\paperh",
      "\\paperw",
      "\\pararsid",
      "\\rsid",
      "\\rsidroot",
      "\\rtf",
      "\\sectrsid",
      "\\subdocument",
      "\\tblrsid",
      "\\viewkind",
      "\\viewscale",
      "\\viewzk",
      "\\widowctrl",
      "\\xmlattr",
      "\\xmlattrns",
      "\\xmlns",
      "\\xmlsdttcell",
      "\\xmlsdttpara",
      "\\xmlsdttregular",
      "\\xmlsdttrow",
      "\\xmlsdttunknown",
      "\\mac",
      "\\pc",
      "\\pca"}},
    // Their groups are not the body's: a footnote's, a text box's text, a
    // drawing object.
    {amSave, kpNote, {"\\footnote", "\\dptxbxtext", "\\shptxt"}},
    {amSave, kpDrawing, {"\\do"}},
    {amSkipBlock,
     kpNone,
     {"\\aftncn",
      "\\aftnsep",
      "\\aftnsepc",
      "\\atnauthor",
      "\\atnparent",
      "\\colorschememapping",
      "\\datastore",
      "\\defchp",
      "\\defpap",
      "\\ebcend",
      "\\ebcstart",
      "\\factoidname",
      "\\footer",
      "\\footerf",
      "\\footerl",
      "\\footerr",
      "\\ftncn",
      "\\ftnsep",
      "\\ftnsepc",
      "\\generator",
      "\\header",
      "\\headerf",
      "\\headerl",
      "\\headerr",
      "\\info",
      "\\latentstyles",
      "\\listoverridetable",
      "\\listtable",
      "\\lsdlockedexcept",
      "\\mailmerge",
      "\\mmaddfieldname",
      "\\mmconnectstrdata",
      "\\mmdatasource",
      "\\mmheadersource",
      "\\mmmailsubject",
      "\\mmodso",
      "\\mmodsofilter",
      "\\mmodsofldmpdata",
      "\\mmodsomappedname",
      "\\mmodsoname",
      "\\mmodsorecipdata",
      "\\mmodsosort",
      "\\mmodsosrc",
      "\\mmodsotable",
      "\\mmodsoudldata",
      "\\mmodsouniquetag",
      "\\mmquery",
      "\\mvfmf",
      "\\mvfml",
      "\\mvtof",
      "\\mvtol",
      "\\oldcprops",
      "\\oldpprops",
      "\\oldsprops",
      "\\oldtprops",
      "\\password",
      "\\passwordhash",
      "\\pgdsctbl",
      "\\protend",
      "\\protstart",
      "\\protusertbl",
      "\\revtbl",
      "\\rsidtbl",
      "\\themedata",
      "\\wgrffmtfilter",
      "\\writereservhash",
      "\\xform",
      "\\xmlattrname",
      "\\xmlattrvalue",
      "\\xmlclose",
      "\\xmlname",
      "\\xmlnstbl",
      "\\xmlopen"}},
    {amSkipInTable,
     kpNone,
     {"\\cell",        "\\cellx",       "\\clbgbdiag",    "\\clbgcross",    "\\clbgdcross",
      "\\clbgdkbdiag", "\\clbgdkcross", "\\clbgdkdcross", "\\clbgdkfdiag",  "\\clbgdkhor",
      "\\clbgdkvert",  "\\clbgfdiag",   "\\clbghoriz",    "\\clbgvert",     "\\clbrdrb",
      "\\clbrdrl",     "\\clbrdrr",     "\\clbrdrt",      "\\clftswidth",   "\\clmgf",
      "\\clmrg",       "\\clshdng",     "\\cltxlrtb",     "\\cltxtbrl",     "\\clvertalb",
      "\\clvertalc",   "\\clvertalt",   "\\clwwidth",     "\\intbl",        "\\itap",
      "\\ltrrow",      "\\nestcell",    "\\nestrow",      "\\nonesttables", "\\page",
      "\\rtlrow",      "\\tcelld",      "\\trautofit",    "\\trbrdrb",      "\\trbrdrh",
      "\\trbrdrl",     "\\trbrdrr",     "\\trbrdrt",      "\\trbrdrv",      "\\trftswidth",
      "\\trftswidtha", "\\trftswidthb", "\\trgaph",       "\\trhdr",        "\\trkeep",
      "\\trleft",      "\\trowd",       "\\trpaddfl",     "\\trpaddfr",     "\\trpaddl",
      "\\trpaddr",     "\\trqc",        "\\trql",         "\\trqr",         "\\trrh",
      "\\trwwidth",    "\\trwwidtha",   "\\trwwidthb"}},
    {amSaveBlock, kpNone, {"\\hsv", "\\nonshppict", "\\object", "\\pict", "\\shppict"}},
    {amReadBlockRun, kpFontTable, {"\\fonttbl"}},
    {amReadBlockRun, kpColorTable, {"\\colortbl"}},
    {amReadBlockRun, kpStyleSheet, {"\\stylesheet"}},
    {amSkipRun, kpDeff, {"\\deff"}},
    {amSaveRun, kpBin, {"\\bin"}},
    {amSaveRun, kpPar, {"\\par"}},
    {amSaveChange, kpFont, {"\\f"}},
    {amSaveChange, kpCb, {"\\cb"}},
    {amSaveChange,
     kpColor,
     {"\\brdrcf", "\\cbpat", "\\cf", "\\cfpat", "\\chcbpat", "\\chcfpat", "\\pncf", "\\ulc"}},
    {amSaveChange, kpStyle, {"\\s"}},
    {amSaveChange, kpCharStyle, {"\\cs"}},
    {amSaveChange, kpSectionStyle, {"\\ds"}},
    {amSaveChange, kpPlain, {"\\plain"}},
    {amSaveChange, kpHighlight, {"\\highlight"}},
    {amSaveChange, kpRow, {"\\row"}},
    {amSaveChange, kpListFont, {"\\pnf"}},
    {amSaveChange, kpPard, {"\\pard"}},
    {amSaveChange, kpCellColor, {"\\clcbpat", "\\clcfpat"}},
    {amSaveChange, kpTableStyle, {"\\ts"}},
};

TEST(KeywordActions, TheTableIsSortedAndComplete) {
  const auto table = KeywordActionTable();
  // Repeats are counted here. A new word raises both this number and the count of distinct words
  // below, while a second row for a known word raises only this one.
  ASSERT_EQ(table.size(), 696u);
  // Equal neighbours pass, because is_sorted objects only when a word is less than the one before
  // it; that leaves room for the words listed twice. The order goes by character code, so a new
  // row must be placed that way.
  EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                             [](const auto& x, const auto& y) { return x.n < y.n; }));
  std::set<std::string_view> distinct;
  for (const TQVkwAction& row : table) {
    distinct.insert(row.n);
    EXPECT_EQ(row.n.front(), '\\');
    EXPECT_TRUE(std::none_of(row.n.begin(), row.n.end(), [](char c) {
      return c >= 'A' && c <= 'Z';
    })) << row.n;
  }
  // Two words with one extra row each account for the difference: 694 + 2 = 696.
  EXPECT_EQ(distinct.size(), 694u);
  // The two words listed twice, with the same action.
  for (const char* twice : {"\\charscalex", "\\mdefjc"}) {
    // Only the word in this key counts: the comparison reads n alone, so amSave and 0 are fillers.
    // equal_range needs the order checked above; if that check fails, the test still goes on, and
    // the result here means nothing.
    const auto range = std::equal_range(table.begin(), table.end(), TQVkwAction{twice, amSave, 0},
                                        [](const auto& x, const auto& y) { return x.n < y.n; });
    EXPECT_EQ(range.second - range.first, 2) << twice;
  }
}

TEST(KeywordActions, EveryListedWordHasItsAction) {
  // Collects the listed words so that the second loop can pass over them. Between them the loops
  // cover the table: the first checks each listed word, the second requires amSave and kpNone of
  // every other row. A row given any other pair therefore fails until kSpecial lists it.
  std::set<std::string> special;
  for (const Group& g : kSpecial) {
    for (const std::string& w : g.words) {
      const TQVkwAction& row = FindKeyword(w);
      // A word that is not found also comes back as amSkip with kpNone, so for the amSkip group
      // this comparison alone shows that the word is really in the table.
      EXPECT_EQ(row.n, w);
      EXPECT_EQ(row.a, g.a) << w;
      EXPECT_EQ(row.proc, g.proc) << w;
      special.insert(w);
    }
  }
  for (const TQVkwAction& row : KeywordActionTable()) {
    // The set is keyed by std::string, so the word is converted for the search. The loop visits
    // rows, not words, so both rows of \charscalex and of \mdefjc are checked here.
    if (special.count(std::string(row.n))) continue;
    EXPECT_EQ(row.a, amSave) << row.n;
    EXPECT_EQ(row.proc, kpNone) << row.n;
  }
}

TEST(KeywordActions, AWordNotInTheTableIsSkipped) {
  // The misses fall on every side of the table in code order: "\", "\a" and "\B" sort before its
  // first word \absh, "\nosuchword" falls inside, and "\zzz" and "b" sort after its last word
  // \zwnj. "\a" also begins the listed word \aenddoc, so a matching prefix must not count as a
  // hit.
  for (const char* w : {"\\nosuchword", "\\", "\\zzz", "\\a", "\\B", "b"}) {
    const TQVkwAction& row = FindKeyword(w);
    EXPECT_EQ(row.a, amSkip) << w;
    EXPECT_EQ(row.proc, kpNone) << w;
  }
  // The two ends must be found too; a search bound that is off by one would show here.
  EXPECT_EQ(FindKeyword("\\absh").a, amSave);  // the first row
  EXPECT_EQ(FindKeyword("\\zwnj").a, amSave);  // the last
}

// Every border word is kept: a fragment's table or paragraph borders lose
// none of their kind, width, colour or spacing.
TEST(KeywordActions, TheBorderFamilyIsKept) {
  // The row and cell borders, such as \trbrdrt and \clbrdrt, are not in this list, because
  // kSpecial gives them amSkipInTable. \brdrcf is left out as well and checked on its own after
  // the loop.
  for (const char* w :
       {"\\box",        "\\brdrb",      "\\brdrbar",        "\\brdrbtw",      "\\brdrdash",
        "\\brdrdashd",  "\\brdrdashdd", "\\brdrdashdotstr", "\\brdrdashsm",   "\\brdrdb",
        "\\brdrdot",    "\\brdremboss", "\\brdrengrave",    "\\brdrframe",    "\\brdrhair",
        "\\brdrinset",  "\\brdrl",      "\\brdrnil",        "\\brdrnone",     "\\brdroutset",
        "\\brdrr",      "\\brdrs",      "\\brdrsh",         "\\brdrt",        "\\brdrtbl",
        "\\brdrth",     "\\brdrthtnlg", "\\brdrthtnmg",     "\\brdrthtnsg",   "\\brdrtnthlg",
        "\\brdrtnthmg", "\\brdrtnthsg", "\\brdrtnthtnlg",   "\\brdrtnthtnmg", "\\brdrtnthtnsg",
        "\\brdrtriple", "\\brdrw",      "\\brdrwavy",       "\\brdrwavydb",   "\\brdrart",
        "\\brsp"}) {
    // The action alone would also match if the search returned a neighbouring amSave row, so the
    // word itself is compared.
    EXPECT_EQ(FindKeyword(w).n, w);
    EXPECT_EQ(FindKeyword(w).a, amSave) << w;
  }
  // Its number is an index into the colour table, so it shares amSaveChange and kpColor with \cf
  // in kSpecial.
  EXPECT_EQ(FindKeyword("\\brdrcf").a, amSaveChange);  // renumbered
}

}  // namespace
}  // namespace rtfreport
