// The front door: a report in a few lines of modern C++.
//
//   rtfreport::front::Report report("invoice.rtf");
//   report.AddData("Orders", "orders.csv");
//   report.Set("title", "March");
//   report.Define("TWICE", [](double x) { return 2 * x; });
//   report.Render("out/invoice.doc");
//
// Text at this door is UTF-8 (names, values, messages); paths are
// std::filesystem::path. Every failure is a rtfreport::front::Error carrying the
// engine's exception class, its message and, for a failure at a keyword,
// where the keyword stands in the template.
//
// Threads: a Report is used by one thread at a time; give each thread a
// Report of its own. Reports on different threads may share nothing else
// but what they only read: the template file, a data file, a dataset added
// with AddData(TDataSet&) is claimed by one run at a time (a second report
// running over it at the same time fails with an Error). Functions defined
// here belong to their Report; a handler that touches shared state must
// guard it itself.
//
// The engine's classes (engine/report/vudoro.h and below) stay the full
// interface: Engine() hands out the report component behind this door.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// RTFREPORT_VERSION_MAJOR, _MINOR, _PATCH, _STRING and _NUMBER.
#include <rtfreport/version.h>

namespace rtfreport {

class TDataSet;
class VUdORO;

// A namespace of its own, so that these short names never meet the
// engine's (which has a Date() function and many parameters named Value).
namespace front {

// A calendar date with an optional time of day.
struct Date {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Minute = 0, Second = 0;
  bool operator==(const Date&) const = default;
};

// What a variable holds and what functions take and give: nothing, a
// number, a text, a truth value or a date.
using Value = std::variant<std::monostate, double, std::string, bool, Date>;

class Error : public std::runtime_error {
 public:
  Error(std::string Kind, std::string Message, int32_t Position = 0, std::string Context = {},
        std::string OpenBlock = {});
  // The engine's exception class ("EIllegalFunctionUse", ...) or, for a
  // failure from outside the engine, "std::exception" (the message then
  // begins with the exception's own kind, "std::out_of_range: ...").
  const std::string& Kind() const noexcept { return FKind; }
  const std::string& Message() const noexcept { return FMessage; }
  // The 1-based byte position of the failing keyword in the template, 0
  // when the failure had none, and that place for people ("paragraph 12:
  // …Dear \Customer.Nmae\…").
  int32_t Position() const noexcept { return FPosition; }
  const std::string& Context() const noexcept { return FContext; }
  // When a block keyword does not fit the block open where it stands: that
  // block and its place ("IF, paragraph 3: \IF(x)\ …"); empty otherwise.
  const std::string& OpenBlock() const noexcept { return FOpenBlock; }

 private:
  std::string FKind, FMessage;
  int32_t FPosition;
  std::string FContext, FOpenBlock;
};

// The exception being handled as an Error, as this door raises it: an Error
// stays what it is, an engine's exception gives its class, message and
// place. For code that calls Engine() and reports its failures like the
// door's. Call it only inside a catch block.
Error CurrentError();

class Report {
 public:
  Report();
  // A template read from `Template` at each render.
  explicit Report(const std::filesystem::path& Template);
  ~Report();
  Report(Report&&) noexcept;
  Report& operator=(Report&&) noexcept;

  // The template as RTF bytes, kept in the report.
  static Report FromBytes(std::string Rtf);

  // Numbers and dates are shown as in the locale named ("de_DE", "en_US";
  // by default the environment's), and values are marked with its language.
  Report& Locale(const std::string& Name);

  // A dataset named `Name` from a source text as the tool's -d takes it
  // ("orders.csv", "data.json", "shop.db?table=Orders",
  // "postgresql://...?sql=...", with "&master=M&link=F" for the detail of a
  // dataset added before); datasets keep the order they are added in (the
  // first is alias A).
  Report& AddData(const std::string& Name, const std::string& Source);
  // A dataset of the caller's, which must outlive the renders.
  Report& AddData(TDataSet& DataSet);

  // Creates or replaces a variable. A Date with a time of day is a
  // date-time; without one, a date.
  Report& Set(const std::string& Name, Value V);
  Report& Set(const std::string& Name, const char* Text) { return Set(Name, Value(Text)); }
  Report& Set(const std::string& Name, double N) { return Set(Name, Value(N)); }
  Report& Set(const std::string& Name, int N) { return Set(Name, Value(static_cast<double>(N))); }
  Report& Set(const std::string& Name, bool B) { return Set(Name, Value(B)); }

  // A function the template can call by `Name`, taking the parameters of
  // `Fn` (double, std::string, bool, Date or Value) in order and returning
  // one of them (or void). Arguments are converted to the parameter types
  // (a text that is no number given for a double is an Error); the number
  // of arguments must match.
  template <class F>
  Report& Define(const std::string& Name, F Fn) {
    return DefineErased(Name, Erase(std::function(std::move(Fn))));
  }

  // Renders to a file (replaced only once the new report is whole), to a
  // stream, or into a string.
  void Render(const std::filesystem::path& Out);
  void Render(std::ostream& Out);
  std::string Render();

  // The report component behind this door, for what only it offers
  // (options, events, code pages, ...).
  VUdORO& Engine();
  // The datasets added, in order, for the component's own runs.
  const std::vector<TDataSet*>& DataSets() const;

  // A function with its arguments erased to Values.
  struct Erased {
    int Arity;
    std::function<Value(const std::vector<Value>&)> Call;
  };

 private:
  template <class T>
  static T As(const Value& V);
  template <class R>
  static Value From(R&& Result) {
    if constexpr (std::is_same_v<std::decay_t<R>, Value>)
      return std::forward<R>(Result);
    else if constexpr (std::is_arithmetic_v<std::decay_t<R>> &&
                       !std::is_same_v<std::decay_t<R>, bool>)
      return Value(static_cast<double>(Result));
    else
      return Value(std::forward<R>(Result));
  }
  template <class R, class... A>
  static Erased Erase(std::function<R(A...)> Fn) {
    return {static_cast<int>(sizeof...(A)),
            [Fn = std::move(Fn)](const std::vector<Value>& Args) -> Value {
              return Invoke(Fn, Args, std::index_sequence_for<A...>{});
            }};
  }
  template <class R, class... A, size_t... I>
  static Value Invoke(const std::function<R(A...)>& Fn, const std::vector<Value>& Args,
                      std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
      Fn(As<std::decay_t<A>>(Args[I])...);
      return Value();
    } else {
      return From(Fn(As<std::decay_t<A>>(Args[I])...));
    }
  }
  Report& DefineErased(const std::string& Name, Erased Fn);

  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

// Argument conversions; a failed one raises Error("EConvertError", ...).
template <>
double Report::As<double>(const Value& V);
template <>
std::string Report::As<std::string>(const Value& V);
template <>
bool Report::As<bool>(const Value& V);
template <>
Date Report::As<Date>(const Value& V);
template <>
Value Report::As<Value>(const Value& V);
template <>
int Report::As<int>(const Value& V);

}  // namespace front
}  // namespace rtfreport
