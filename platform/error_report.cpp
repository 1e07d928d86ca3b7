/*
 * Turns the exception being handled into a TErrorReport, with the place in the text for the
 * library's own errors and the Internal mark for others.
 */
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include <rtfreport/platform/error_report.h>
#include <rtfreport/platform/exception.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

std::string TypeName(const std::type_info& Type) {
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free; if it fails, the raw name is
  // used.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(Type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(Type.name());
}

}  // namespace

TErrorReport CurrentErrorReport() {
  TErrorReport report;
  try {
    // Rethrows the current exception to sort it by type, so call this only while one is being
    // handled: otherwise `throw;` ends the program.
    throw;
  } catch (const Exception& e) {
    const TErrorPlace& place = e.Place();
    report.ClassName = e.ClassName();
    report.Message = e.what();
    if (!place.Context.empty()) {
      report.Position = place.Position;
      report.Context = ToUtf8(place.Context);
      report.OpenBlock = ToUtf8(place.OpenBlockContext);
    }
  } catch (const std::exception& e) {
    report.ClassName = TypeName(typeid(e));
    report.Message = e.what();
    report.Internal = true;
  } catch (...) {
    report.Message = "Unknown exception";
    report.Internal = true;
  }
  return report;
}

}  // namespace rtfreport
