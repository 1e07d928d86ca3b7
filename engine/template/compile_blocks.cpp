// The block keywords: SCAN, SCANENTRY, SCANFOOTER, ENDSCAN, IF, ELSIF,
// ELSE and ENDIF, with their nesting checks, the block list entries and the
// condition and side-effect blocks that go with them.
#include "engine/core/vudoro.h"
#include "engine/expr/builtin_table.h"
#include "engine/expr/keyword_codes.h"
#include "engine/expr/split_top_level.h"
#include "engine/render/format_function.h"
#include "platform/ustring.h"

namespace rtfreport {

namespace {

// Which closing or continuing keyword the innermost open block allows.
bool BlockAllows(int32_t kind, int32_t code) {
  switch (code) {
    case kcScanEntry:
    case kcScanFooter:
    case kcEndScan:
      return kind == qvlngScan;
    case kcElse:
    case kcElsIf:
      return kind == qvlngIf || kind == qvlngElsIf;
    case kcEndIf:
      return kind == qvlngIf || kind == qvlngElse || kind == qvlngElsIf;
    default:
      return true;
  }
}

bool EndsWith(std::u16string_view s, std::u16string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

namespace {

// The settings of a value without a format function.
TQvFieldFormat NoFormat(TQvBaseReport& report) {
  TQvFieldFormat format;
  std::u16string none;
  ParseFormatFunction(report, none, format);
  return format;
}

}  // namespace

void VUdORO::CompileCondition(const std::u16string& Condition) {
  if (!CompileExpressionBlock(Trim(Condition), false, u"", NoFormat(*this), false, true))
    throw EIllegalFunctionUse(u"Function not found: " + Condition);
}

// --- IF, ELSIF, ELSE, ENDIF ---------------------------------------------------------

void VUdORO::CompileBranchKeyword(int32_t Code, const std::u16string& Keyword,
                                  const std::u16string& Codes) {
  std::vector<std::u16string> parts;
  SplitTopLevel(*this, Keyword, parts);
  if (parts.size() > 1) {
    const char16_t* what = Code == kcIf      ? u"if"
                           : Code == kcElse  ? u"Else"
                           : Code == kcElsIf ? u"elsif"
                                             : u"endif";
    throw EIllegalIFUse(u"Illegal using of \"" + std::u16string(what) + u"\" command: " + Keyword);
  }
  const std::u16string condition = parts.empty() ? std::u16string() : Trim(parts[0]);
  if ((Code == kcIf || Code == kcElsIf) && !EndsWith(condition, u")"))
    throw EIllegalIFUse(u"Illegal using of \"" + std::u16string(Code == kcIf ? u"if" : u"elsif") +
                        u"\" keyword: " + condition);
  if (Code != kcIf) {
    const char16_t* what = Code == kcElse ? u"else" : Code == kcElsIf ? u"elseif" : u"endif";
    const TQvScanInfo* top = FScs->CurrentTopScanInfo();
    if (top == nullptr)
      throw EIllegalIFUse(u"Error: \"" + std::u16string(what) + u"\" must be after \"if\": " +
                          Keyword);
    if (!BlockAllows(top->QvLngId(), Code))
      throw EIllegalIFUse(u"Error: \"" + std::u16string(what) + u"\" is not expected: " + Keyword);
  }

  switch (Code) {
    case kcIf: {
      CompileCondition(condition);
      const int32_t at = FCm.CmPos();
      const std::u16string trailing = AbsorbKeywordParagraph();
      FCm.WriteBranch(Codes, trailing, FScs->ScCount() + 1, false);
      FScs->EnterScan(at, Fpnt, nullptr, false, false, true, condition, qvlngIf);
      MarkBoundary();
      break;
    }
    case kcElse: {
      const std::u16string trailing = AbsorbKeywordParagraph();
      FCm.WriteBranchEnd(Codes, trailing, FScs->CurrentScanNum());
      FScs->ExitScan();
      const int32_t at = FCm.CmPos();
      FCm.WriteBranch(u"", u"", FScs->ScCount() + 1, true);
      FScs->EnterScan(at, Fpnt, nullptr, false, false, true, u"", qvlngElse);
      break;
    }
    case kcElsIf: {
      // An else part that holds the ELSIF's own if part; ENDIF closes both.
      FCm.WriteBranchEnd(u"", u"", FScs->CurrentScanNum());
      FScs->ExitScan();
      int32_t at = FCm.CmPos();
      FCm.WriteBranch(Codes, u"", FScs->ScCount() + 1, true);
      FScs->EnterScan(at, Fpnt, nullptr, false, false, true, u"", qvlngElse);
      CompileCondition(condition);
      at = FCm.CmPos();
      const std::u16string trailing = AbsorbKeywordParagraph();
      FCm.WriteBranch(Codes, trailing, FScs->ScCount() + 1, false);
      FScs->EnterScan(at, Fpnt, nullptr, false, false, true, condition, qvlngElsIf);
      FScs->SetScElsIfCount(FScs->ScElsIfCount() + 1);
      MarkBoundary();
      break;
    }
    default: {  // ENDIF
      while (FScs->ScElsIfCount() > 0) {
        FCm.WriteBranchEnd(u"", u"", FScs->CurrentScanNum());
        FScs->ExitScan();
        FScs->SetScElsIfCount(FScs->ScElsIfCount() - 1);
      }
      const std::u16string trailing = AbsorbKeywordParagraph();
      FCm.WriteBranchEnd(Codes, trailing, FScs->CurrentScanNum());
      FScs->ExitScan();
      break;
    }
  }
}

// --- SCAN, SCANENTRY, SCANFOOTER, ENDSCAN ------------------------------------------------

void VUdORO::CompileSideEffects(const std::vector<std::u16string>& Parts, size_t From,
                                const std::u16string& Keyword) {
  for (size_t p = From; p < Parts.size(); ++p) {
    const std::u16string part = Trim(Parts[p]);
    std::u16string text = Parts[p];
    TQvFieldFormat format;
    if (ClassifyKeyword(text, format) != kcCall)
      throw EIllegalScanUse(u"Cannot process expression " + part + u" in scan command " + Keyword);
    if (format.fmtnumber != 0)
      throw EIllegalScanUse(u"Format function " + part + u" not allowed in scan command " +
                            Keyword);
    std::vector<std::u16string> args;
    int32_t id = 0;
    if (!FParser.ParseCall(text, args, id))
      throw EIllegalFunctionUse(u"Function not found: " + part);
    auto illegal = [&](const std::u16string& argument, const char16_t* why) {
      return EIllegalFunctionUse(u"Illegal function use: " + Trim(argument) + why + part);
    };
    auto classifyArg = [&](const std::u16string& argument) {
      std::u16string a = argument;
      TQvFieldFormat f;
      const int32_t c = ClassifyKeyword(a, f);
      if (f.fmtnumber != 0)
        throw illegal(argument, u" - format function not allowed in scan command in expression ");
      return c;
    };
    if (id == fnVAR) {
      for (const std::u16string& a : args)
        if (classifyArg(a) != kcVariable)
          throw illegal(a, u" - report variable expected as argument in expression ");
    } else if (id == fnSUM || id == fnCTN || id == fnCTS) {
      if (!args.empty()) {
        const int32_t c = classifyArg(args[0]);
        if (c != kcFieldColon && c != kcFieldDot && c != kcVariable && c != kcCall)
          throw illegal(args[0],
                        u" - datafield, variable or UDF expected as first argument in expression ");
      }
      if (args.size() > 1 && classifyArg(args[1]) != kcVariable)
        throw illegal(args[1], u" - report variable expected as second argument in expression ");
      if (args.size() > 2 && UpperCase(Trim(args[2])) != u"NORESET")
        throw illegal(args[2],
                      u" - symbol \")\" or keyword \"NORESET\" expected as third argument in "
                      u"expression ");
    }
    CompileExpressionBlock(text, false, u"", NoFormat(*this), false, false);
  }
}

void VUdORO::CompileScanKeyword(int32_t Code, const std::u16string& Keyword,
                                const std::u16string& Codes) {
  std::vector<std::u16string> parts;
  SplitTopLevel(*this, Keyword, parts);
  if (parts.empty()) parts.emplace_back(Keyword);
  TQvScanInfo* top = FScs->CurrentTopScanInfo();

  switch (Code) {
    case kcScanEntry: {
      if (top == nullptr) throw EIllegalScanUse(u"Error: Scanentry must be after scan: " + Keyword);
      if (top->IsEntry())
        throw EIllegalScanUse(u"Error: Scanentry already exists for scan block: " + Keyword);
      if (top->IsFooter())
        throw EIllegalScanUse(u"Error: Scanentry not allowed after scanfooter: " + Keyword);
      if (!BlockAllows(top->QvLngId(), Code))
        throw EIllegalScanUse(u"Error: Scanentry is not expected: " + Keyword);
      const std::u16string trailing = AbsorbKeywordParagraph();
      const int32_t at = FCm.CmPos();
      FCm.WriteScanEntry(Codes, trailing, FScs->CurrentScanNum());
      FScs->SetScanEntry(at, Fpnt);
      CompileSideEffects(parts, 1, Keyword);
      return;
    }
    case kcScanFooter: {
      CompileSideEffects(parts, 1, Keyword);
      if (top == nullptr)
        throw EIllegalScanUse(u"Error: Scanfooter must be after Scan: " + Keyword);
      if (top->IsFooter())
        throw EIllegalScanUse(u"Error: Scanfooter already exists for scan block: " + Keyword);
      if (!BlockAllows(top->QvLngId(), Code))
        throw EIllegalScanUse(u"Error: Scanfooter is not expected: " + Keyword);
      FCm.WriteNextRecord(FScs->CurrentScanNum());
      if (top->IsWhile()) CompileCondition(top->WhileString());
      const std::u16string trailing = AbsorbKeywordParagraph();
      const int32_t at = FCm.CmPos();
      FCm.WriteScanFooter(Codes, trailing, FScs->CurrentScanNum());
      FScs->SetScanFooter(at, Fpnt);
      return;
    }
    case kcEndScan: {
      CompileSideEffects(parts, 1, Keyword);
      if (top == nullptr) throw EIllegalScanUse(u"Error: Endscan must be after scan: " + Keyword);
      if (!BlockAllows(top->QvLngId(), Code))
        throw EIllegalScanUse(u"Error: Endscan is not expected: " + Keyword);
      if (!top->IsFooter()) {
        FCm.WriteNextRecord(FScs->CurrentScanNum());
        if (top->IsWhile()) CompileCondition(top->WhileString());
      }
      const std::u16string trailing = AbsorbKeywordParagraph();
      FCm.WriteEndScan(Codes, trailing, FScs->CurrentScanNum());
      FScs->ExitScan();
      return;
    }
    default:
      break;
  }

  // SCAN(alias) with options.
  const std::u16string head = Trim(parts[0]);
  if (!EndsWith(head, u")")) throw EIllegalScanUse(u"Illegal using of \"scan\" keyword: " + head);
  const size_t open = head.find(u'(');
  const std::u16string alias = Trim(head.substr(open + 1, head.size() - open - 2));
  TDataSet* dataSet = nullptr;
  if (!alias.empty()) {
    const int32_t index = AliasIndex(alias);
    if (index < 0 || index >= DataSetCount())
      throw EIllegalScanUse(u"Scan Alias not found: " + alias);
    dataSet = FDFiles[static_cast<size_t>(index)];
  }
  bool page = false, noEof = false;
  std::u16string whilePart;
  std::vector<std::u16string> rest{parts[0]};
  for (size_t p = 1; p < parts.size(); ++p) {
    const std::u16string option = Trim(parts[p]);
    const std::u16string lower = LowerCase(option);
    if (lower == u"page") {
      page = true;
    } else if (lower == u"noeof") {
      noEof = true;
    } else if (lower.size() >= 8 && lower.starts_with(u"while(") && lower.ends_with(u")")) {
      if (!whilePart.empty())
        throw EIllegalScanUse(u"More than one \"while\" function is not allowed in command " +
                              Keyword);
      whilePart = option;
    } else {
      rest.push_back(parts[p]);
    }
  }
  const bool isWhile = !whilePart.empty();
  if (isWhile) CompileCondition(whilePart);
  const int32_t at = FCm.CmPos();
  const std::u16string trailing = AbsorbKeywordParagraph();
  if (alias.empty() && !isWhile)
    throw EIllegalScanUse(
        u"Either \"scan\" with DataSet or \"while\" function must be present in command " +
        Keyword);
  const int32_t number = FScs->ScCount() + 1;
  if (isWhile)
    FCm.WriteScanWhile(Codes, trailing, number);
  else
    FCm.WriteScan(Codes, trailing, number);
  FScs->EnterScan(at, Fpnt, dataSet, page, noEof, isWhile, whilePart, qvlngScan);
  MarkBoundary();
  CompileSideEffects(rest, 1, Keyword);
}

void VUdORO::CheckNesting() {
  const TQvScanInfo* top = FScs->CurrentTopScanInfo();
  if (top == nullptr) return;
  if (top->QvLngId() == qvlngScan)
    throw EIllegalScanUse(u"Nesting error - endscan expected, but end of document found");
  throw EIllegalIFUse(u"Endif expected, but end of document found");
}

}  // namespace rtfreport
