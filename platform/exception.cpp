#include "platform/exception.h"

#include "platform/ustring.h"

namespace rtfreport {

Exception::Exception(std::u16string message)
    : FMessage(std::move(message)), FUtf8(ToUtf8(FMessage)) {}

}  // namespace rtfreport
