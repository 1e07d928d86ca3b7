// Access databases (.mdb, .accdb) as datasets, a table at a time, read
// with mdbtools' library.
//
// Field types: Text string, Memo memo, Byte/Integer/Long Integer integer,
// Currency currency, Single/Double number, Decimal number, Date/Time
// datetime, Yes/No boolean, Replication ID string, Binary blob, OLE Object
// graphic when every object in the column wraps a picture, else blob, with
// Access's OLE wrapper removed where it is one. The library cannot tell an
// empty text from a null one: both read as null.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <rtfreport/platform/format_settings.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/sources/source_text.h>

namespace rtfreport {

std::unique_ptr<TMemoryDataSet> LoadAccessDataSet(const TSourceText& source, std::u16string name,
                                                  const TFormatSettings& fs);

// The object inside the wrapper Access puts around an OLE Object field
// (a header naming the object, "Bitmap Image" say, then the OLE 1.0
// stream with the object's own bytes; a bitmap without the padding
// Paint adds); `bytes` itself when it is not
// wrapped so.
std::string_view UnwrapAccessOle(std::string_view bytes);

}  // namespace rtfreport
