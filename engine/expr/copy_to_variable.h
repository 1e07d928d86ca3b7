// Storing a field's or a report variable's value into a report variable as
// a given data type, through the reader of that type on the source side
// and the matching writer on the target side.
#pragma once

#include <rtfreport/engine/core/conscom.h>
#include <rtfreport/engine/expr/expr_argument.h>

namespace rtfreport {

// Integer fields (small, integer, word, auto-increment, large) travel
// through AsInteger and stay exact, currency fields through AsCurrency,
// other numbers through AsFloat (15 significant digits). Date-times are
// written in the date-and-time form. qvdtUnknown copies nothing.
void CopyToVariable(const TField& Source, TQvReportVariable& Target, TQvDataType DataType);
void CopyToVariable(const TQvReportVariable& Source, TQvReportVariable& Target,
                    TQvDataType DataType);
// Either of the two; anything that is no value copies nothing.
void CopyToVariable(const TQvUDFArg& Source, TQvReportVariable& Target, TQvDataType DataType);

}  // namespace rtfreport
