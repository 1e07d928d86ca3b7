// The names a compiled template uses that nothing provides: report
// variables that do not exist, field references whose dataset or field does
// not, and function keywords naming no function. Variables that VAR and the
// accumulators create while the report runs count as provided.
#include <algorithm>
#include <set>
#include <utility>

#include "engine/core/dataset_ops.h"
#include "engine/core/vudoro.h"
#include "engine/expr/builtin_table.h"
#include "platform/ustring.h"

namespace rtfreport {

void VUdORO::CollectMissingNames() {
  struct Operand {
    bool Variable = false;
    std::u16string Name;
    int32_t Position = 0;
  };
  std::vector<TQvMissingName> found;
  std::set<std::u16string> created;  // upper-cased
  std::vector<Operand> stack;
  TQvRowContent row;
  TQvExprStartCommand head;
  TQvApplyCommand apply;
  int32_t blockPos = -1;  // keyword position of the expression block being walked

  auto variableMissing = [&](const std::u16string& name) { return GetVarNumber(name) == 0; };
  auto fieldMissing = [&](const TQvRowContent& r) {
    TDataSet* ds = DataSetAt(AliasIndex(r.Dalias));
    return ds == nullptr || FindFieldIndex(*ds, r.Field) < 0;
  };
  auto fieldName = [](const TQvRowContent& r, int32_t id) {
    return r.Dalias + (id == cmFieldColon ? u":" : u".") + r.Field;
  };

  FCm.RewindCommandStream();
  const int32_t saved = Fpnt;
  Fpnt = 0;
  for (bool end = false; !end;) {
    FCm.ReadCommandHeader();
    const int32_t id = FCm.CmLastId();
    const int32_t place = blockPos >= 0 ? blockPos : FCm.CmLastFpnt();
    switch (id) {
      case cmEnd:
        end = true;
        break;
      case cmExprStart:
        FCm.ReadExprStart(head);
        blockPos = FCm.CmLastFpnt();
        stack.clear();
        break;
      case cmExprEnd:
        FCm.ReadExprEnd();
        blockPos = -1;
        break;
      case cmVariable:
        FCm.ReadRowContent(row);
        if (blockPos >= 0)
          stack.push_back({true, row.Field, place});
        else if (variableMissing(row.Field))
          found.push_back({TQvMissingKind::mkVariable, row.Field, place});
        break;
      case cmFieldDot:
      case cmFieldColon:
        FCm.ReadRowContent(row);
        if (fieldMissing(row))
          found.push_back({TQvMissingKind::mkField, fieldName(row, id), place});
        if (blockPos >= 0) stack.push_back({});
        break;
      case cmNumber:
      case cmString:
      case cmBoolean:
      case cmDate:
        FCm.ReadRowContent(row);
        if (blockPos >= 0) stack.push_back({});
        break;
      case cmApply: {
        FCm.ReadApply(apply);
        const size_t n = std::min(static_cast<size_t>(std::max(apply.ArgCount, 0)), stack.size());
        const size_t first = stack.size() - n;
        for (size_t i = first; i < stack.size(); ++i) {
          const Operand& op = stack[i];
          if (!op.Variable) continue;
          const size_t k = i - first;
          const bool aggregate =
              apply.FunctionId == fnSUM || apply.FunctionId == fnCTN || apply.FunctionId == fnCTS;
          if (apply.FunctionId == fnVAR || (aggregate && k == 1))
            created.insert(UpperCase(op.Name));
          else if (!(aggregate && k == 2) && variableMissing(op.Name))
            found.push_back({TQvMissingKind::mkVariable, op.Name, op.Position});
        }
        if (apply.FunctionId != fnIifTrue && apply.FunctionId != fnIifFalse) {
          stack.resize(first);
          stack.push_back({});
        } else {
          for (size_t i = first; i < stack.size(); ++i) stack[i].Variable = false;
        }
        break;
      }
      default:
        FCm.SkipCommand();
        break;
    }
  }
  Fpnt = saved;
  for (const TQvMissingName& m : FMissedFunctions) found.push_back(m);

  // Each name once, at its first place.
  std::stable_sort(
      found.begin(), found.end(),
      [](const TQvMissingName& a, const TQvMissingName& b) { return a.Position < b.Position; });
  std::set<std::pair<int, std::u16string>> seen;
  FMissing.clear();
  for (TQvMissingName& m : found) {
    const std::u16string key = UpperCase(m.Name);
    if (m.Kind == TQvMissingKind::mkVariable && created.count(key) != 0) continue;
    if (!seen.insert({static_cast<int>(m.Kind), key}).second) continue;
    FMissing.push_back(std::move(m));
  }
}

}  // namespace rtfreport
