#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include <rtfreport/platform/exception.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

Exception::Exception(std::u16string message)
    : FMessage(std::move(message)), FUtf8(ToUtf8(FMessage)) {}

namespace {

std::string TypeName(const std::type_info& Type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(Type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(Type.name());
}

}  // namespace

std::u16string CurrentExceptionText() {
  try {
    throw;
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return FromUtf8(TypeName(typeid(e)) + ": " + e.what());
  } catch (...) {
    return u"Unknown exception";
  }
}

}  // namespace rtfreport
