// The methods of a form: event handlers kept under a name, so that a stored
// event can say which handler it is bound to ("OnCalculate = Form1Sum2")
// and a form read back can bind the same one again. An event is an
// std::function; a handler taken from a table remembers its name, which is
// what the form text writes. A handler set in code as a plain lambda has no
// name and is not stored.
#pragma once

#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rtfreport {

// The callable an event holds when it was bound by name: the table's
// handler and the name it was found under.
template <class E>
struct TNamedMethod {
  std::u16string Name;
  std::shared_ptr<const E> Code;

  template <class... A>
  decltype(auto) operator()(A&&... Args) const {
    return (*Code)(std::forward<A>(Args)...);
  }
};

// The name of the method an event of type E is bound to; empty when it is
// unassigned or was set in code.
template <class E>
std::u16string MethodName(const E& Handler) {
  const TNamedMethod<E>* method = Handler.template target<TNamedMethod<E>>();
  return method != nullptr ? method->Name : std::u16string();
}

class TMethodTable {
 public:
  // Adds the handler Code under Name as an event of type E (an
  // std::function type), replacing a method of that name (names compare
  // without regard to case). Raises Exception "'NAME' is not a valid method
  // name" unless Name is an identifier other than nil.
  template <class E, class F>
  void Add(std::u16string Name, F Code) {
    auto code = std::make_shared<const E>(std::move(Code));
    E bound = TNamedMethod<E>{Name, std::move(code)};
    Put(std::move(Name), std::any(std::move(bound)));
  }

  // The event of type E bound to the method Name; unassigned when there is
  // no such method or it is of another type.
  template <class E>
  E Method(std::u16string_view Name) const {
    const std::any* method = Find(Name);
    const E* event = method != nullptr ? std::any_cast<E>(method) : nullptr;
    return event != nullptr ? *event : E();
  }

  // The method of that name as an event of its own type, or nullptr.
  const std::any* Find(std::u16string_view Name) const;
  int Count() const { return static_cast<int>(FMethods.size()); }

 private:
  struct TEntry {
    std::u16string name;
    std::any event;
  };
  void Put(std::u16string Name, std::any Event);

  std::vector<TEntry> FMethods;
};

}  // namespace rtfreport
