// Errors of the data sources: a file that cannot be read as a dataset. The
// message leads with where the fault is, as compilers do:
//   FILE:LINE:COLUMN: REASON    (or FILE: REASON when no position is known)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <rtfreport/platform/exception.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

RTFREPORT_EXCEPTION_CLASS(EDataSourceError, Exception);

inline EDataSourceError DataSourceError(std::string_view file, std::u16string_view reason) {
  return EDataSourceError(FromUtf8(file) + u": " + std::u16string(reason));
}

inline EDataSourceError DataSourceError(std::string_view file, int64_t line, int64_t column,
                                        std::u16string_view reason) {
  return EDataSourceError(FromUtf8(file) + u":" + IntToStr(line) + u":" + IntToStr(column) + u": " +
                          std::u16string(reason));
}

}  // namespace rtfreport
