/*
 * Converts a value while storing it: the requested data type, not the type of the source, decides
 * which reader and writer are paired. The overload for a call argument only finds out whether it
 * holds a variable or a field and hands over to the matching overload. Source values are only
 * read, and a request without a known type leaves the target as it was.
 */
#include <rtfreport/engine/core/qvvariables.h>
#include <rtfreport/engine/expr/copy_to_variable.h>
#include <rtfreport/platform/dataset.h>

namespace rtfreport {

void CopyToVariable(const TField& Source, TQvReportVariable& Target, TQvDataType DataType) {
  switch (DataType) {
    case qvdtString:
      Target.SetAsString(Source.AsString());
      break;
    case qvdtNumber:
      // Only for numbers does the field's own type matter, as it selects the reader that loses
      // least.
      switch (Source.DataType()) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
        case TFieldType::ftAutoInc:
        case TFieldType::ftLargeint:
          Target.SetAsInteger(Source.AsInteger());
          break;
        case TFieldType::ftCurrency:
          Target.SetAsFloat(Source.AsCurrency());
          break;
        // Field types that are not numeric also arrive here when a number is requested, and
        // AsFloat decides how they convert.
        default:
          Target.SetAsFloat(Source.AsFloat());
          break;
      }
      break;
    case qvdtBoolean:
      Target.SetAsBoolean(Source.AsBoolean());
      break;
    case qvdtDateTime:
      Target.SetAsDateTime(Source.AsDateTime());
      break;
    case qvdtUnknown:
      break;
  }
}

void CopyToVariable(const TQvReportVariable& Source, TQvReportVariable& Target,
                    TQvDataType DataType) {
  switch (DataType) {
    case qvdtString:
      Target.SetAsString(Source.AsString());
      break;
    case qvdtNumber:
      // Unlike the field overload, this one has no separate path for whole numbers: they pass
      // through AsFloat as well.
      Target.SetAsFloat(Source.AsFloat());
      break;
    case qvdtBoolean:
      Target.SetAsBoolean(Source.AsBoolean());
      break;
    case qvdtDateTime:
      Target.SetAsDateTime(Source.AsDateTime());
      break;
    // The target keeps its earlier value; it is not cleared.
    case qvdtUnknown:
      break;
  }
}

void CopyToVariable(const TQvUDFArg& Source, TQvReportVariable& Target, TQvDataType DataType) {
  // An argument that is neither kind falls through without an error and leaves Target unchanged,
  // so a caller that needs a value must check the argument first.
  if (const TQvReportVariable* var = AsVariableArg(Source))
    CopyToVariable(*var, Target, DataType);
  else if (const TQvFieldArg* field = AsFieldArg(Source))
    CopyToVariable(*field->Field, Target, DataType);
}

}  // namespace rtfreport
