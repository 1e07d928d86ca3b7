/*
 * Resolves field references against a dataset, by position or by name, and maps its field types
 * onto the engine's value types. Both functions report failure through their result, -1 or
 * qvdtUnknown.
 */
#include <rtfreport/engine/core/dataset_ops.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

int32_t FindFieldIndex(TDataSet& dataSet, std::u16string_view field) {
  const int32_t count = dataSet.FieldCount();
  // Positions count from 0, so "(0)" is the first field. "()" is too short for this form and is
  // searched as a name, while "(a)" fails at once.
  if (field.size() > 2 && field.front() == u'(' && field.back() == u')') {
    std::u16string_view digits = field.substr(1, field.size() - 2);
    int64_t position = 0;
    for (char16_t ch : digits) {
      if (ch < u'0' || ch > u'9') return -1;
      position = position * 10 + (ch - u'0');
      // With 5 fields, "(12)" passes at 1 and fails at 12; leading zeros are harmless.
      if (position >= count) return -1;  // also keeps long digit runs from overflowing
    }
    return static_cast<int32_t>(position);
  }
  for (int32_t i = 0; i < count; ++i) {
    if (SameText(dataSet.Fields(i).FieldName(), field)) return i;
  }
  return -1;
}

TQvDataType FieldTypeToDataType(TFieldType type) {
  switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftWideMemo:
      return qvdtString;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
      return qvdtNumber;
    case TFieldType::ftBoolean:
      return qvdtBoolean;
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
      return qvdtDateTime;
    default:
      return qvdtUnknown;
  }
}

}  // namespace rtfreport
