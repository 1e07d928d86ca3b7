// What the engine does with a dataset beyond moving its cursor: resolving a
// field reference to a field index, and the value type a field's type gives.
#pragma once

#include <cstdint>
#include <string_view>

#include <rtfreport/engine/core/conscom.h>
#include <rtfreport/platform/dataset.h>

namespace rtfreport {

// The index of the field a reference names, or -1. "(n)" with more than two
// characters is a position: valid when n is all digits and names an
// existing field; no name search follows. Anything else is a name matched
// without regard to case, the first match winning.
int32_t FindFieldIndex(TDataSet& dataSet, std::u16string_view field);

// String, number, boolean and date-time types; qvdtUnknown for the binary
// and unknown ones.
TQvDataType FieldTypeToDataType(TFieldType type);

}  // namespace rtfreport
