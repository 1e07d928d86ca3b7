/*
 * Builds an exception's texts and template place, and turns whatever exception is being handled
 * into one text by rethrowing it and sorting it by type.
 */
#include <rtfreport/platform/error_report.h>
#include <rtfreport/platform/exception.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

// FUtf8 is converted from FMessage, as `message` is already moved from; this needs FMessage
// declared before FUtf8.
Exception::Exception(std::u16string message)
    : FMessage(std::move(message)), FUtf8(ToUtf8(FMessage)) {}

Exception::Exception(std::u16string message, int32_t keywordPosition)
    : Exception(std::move(message)) {
  AtKeyword(keywordPosition);
}

void Exception::InsideOpenBlock(std::u16string keyword, int32_t position) {
  FPlace.OpenBlock = std::move(keyword);
  FPlace.OpenBlockPosition = position;
}

void Exception::DescribePlace(std::u16string context, std::u16string openBlockContext) {
  FPlace.Context = std::move(context);
  FPlace.OpenBlockContext = std::move(openBlockContext);
}

std::u16string CurrentExceptionText() {
  try {
    // Without an exception being handled, this bare rethrow would call std::terminate.
    throw;
  } catch (const Exception& e) {
    return e.Message();
  } catch (...) {
    const TErrorReport report = CurrentErrorReport();
    return FromUtf8(report.ClassName.empty() ? report.Message
                                             : report.ClassName + ": " + report.Message);
  }
}

}  // namespace rtfreport
