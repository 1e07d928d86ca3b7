// Components: objects with an owner that frees them, a name unique among the
// owner's components, removal notification so that references to a dying
// component can be cleared, and published properties that a filer can store
// and load (see form_text.h for the stored text form).
#pragma once

#include <any>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <rtfreport/platform/method_table.h>
#include <rtfreport/platform/string_list.h>

namespace rtfreport {

class TCollection;
class TComponent;
class TFiler;
class TStream;

enum class TOperation { opInsert, opRemove };

// Anything whose published properties a filer can store and load.
class TPersistent : public TObject {
 public:
  // Describes every stored property once; the same description serves
  // writing and reading. An override calls the inherited one first. Stored
  // properties are written in the order they are defined and read in the
  // order of the text, so a property whose reading depends on another is
  // defined after it.
  virtual void DefineProperties(TFiler& Filer);
};

// A component frees the components it owns when it is destroyed (the last
// one first). An owned component must therefore be created with `new`, for
// example through CreateOwned below; destroying it earlier is fine, it
// leaves its owner's list first.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner = nullptr);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  virtual const char16_t* ClassName() const { return u"TComponent"; }

  const std::u16string& Name() const { return FName; }
  // A non-empty name is an identifier (letters A-Z and a-z, "_", and digits
  // after the first character) that no other component of the same owner
  // has, compared without regard to case. Raises Exception
  // "'NAME' is not a valid component name" or
  // "A component named NAME already exists".
  void SetName(const std::u16string& NewName);

  int64_t Tag() const { return FTag; }
  void SetTag(int64_t Value) { FTag = Value; }

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents[Index]; }
  // The owned component of that name (ignoring case), or nullptr.
  TComponent* FindComponent(std::u16string_view AName) const;

  // Asks AComponent to tell this component, through Notification(...,
  // opRemove), when it is about to be destroyed. The link works both ways
  // and is dropped when either side goes. Components of the same owner need
  // no link: the owner passes every removal on to all its components.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Frees the owned components, the last one first. A derived destructor
  // may call it first when its own members must outlive the components.
  void DestroyComponents();

  // The methods a form text read into this component as its root binds
  // stored events to (see method_table.h). Usually only a form has any.
  TMethodTable& Methods() { return FMethods; }
  const TMethodTable& Methods() const { return FMethods; }

  // Publishes Tag (default 0).
  void DefineProperties(TFiler& Filer) override;

 protected:
  // opInsert goes to the new owner of a component just created; opRemove
  // goes, while a component is being destroyed, to every component linked to
  // it by FreeNotification and then to its owner. The base version forgets
  // a removed component's link and passes the call on to every owned
  // component, so siblings hear it too; overrides clear their references and
  // call it. A component whose own destructor is running hears only as a
  // TComponent.
  virtual void Notification(TComponent* AComponent, TOperation Operation);

 private:
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  void UnlinkFreeNotification(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  std::u16string FName;
  int64_t FTag = 0;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  TMethodTable FMethods;
};

// A component of class T owned by AOwner, which will free it.
template <class T, class... Args>
T& CreateOwned(TComponent& AOwner, Args&&... args) {
  static_assert(std::derived_from<T, TComponent>);
  return *new T(&AOwner, std::forward<Args>(args)...);
}

// The identifiers of an enumeration or set type, by ordinal.
using TIdentTable = std::vector<std::u16string>;

// What a component tells a filer about its stored properties. The writer
// stores a property when its value differs from the default given here (a
// string list when it has lines, a binary property when HasData); the
// reader sets the properties the text names. The Define* functions are the
// primitive forms; the templates below bind getters and setters of a class.
class TFiler {
 public:
  virtual ~TFiler() = default;

  virtual void DefineString(std::u16string_view Name, std::function<std::u16string()> Get,
                            std::function<void(const std::u16string&)> Set,
                            std::u16string_view Default) = 0;
  // Values outside [Min, Max] are refused when read.
  virtual void DefineInteger(std::u16string_view Name, std::function<int64_t()> Get,
                             std::function<void(int64_t)> Set, int64_t Default, int64_t Min,
                             int64_t Max) = 0;
  virtual void DefineBoolean(std::u16string_view Name, std::function<bool()> Get,
                             std::function<void(bool)> Set, bool Default) = 0;
  virtual void DefineChar(std::u16string_view Name, std::function<char16_t()> Get,
                          std::function<void(char16_t)> Set, char16_t Default) = 0;
  // An ordinal stored as its identifier (as a number when the table has no
  // identifier for it); ordinals outside [0, 255] are refused when read.
  virtual void DefineEnum(std::u16string_view Name, TIdentTable Idents,
                          std::function<int64_t()> Get, std::function<void(int64_t)> Set,
                          int64_t Default) = 0;
  // A set of up to 64 members, bit n standing for Idents[n].
  virtual void DefineSet(std::u16string_view Name, TIdentTable Idents,
                         std::function<uint64_t()> Get, std::function<void(uint64_t)> Set,
                         uint64_t Default) = 0;
  // The lines of a list, stored as "Name.Strings"; reading clears the list
  // (through its virtual Clear) and adds the stored lines.
  virtual void DefineStrings(std::u16string_view Name, TStringList& List) = 0;
  // A reference to another component, stored by name and resolved once the
  // whole text is read. Accepts tells whether a component fits the
  // property's type; a name that resolves to nothing sets nullptr.
  virtual void DefineReference(std::u16string_view Name, std::function<TComponent*()> Get,
                               std::function<void(TComponent*)> Set,
                               std::function<bool(TComponent*)> Accepts) = 0;
  // Bytes written and read by the component itself. ReadData gets a stream
  // holding exactly the stored bytes, positioned at 0.
  virtual void DefineBinaryProperty(std::u16string_view Name,
                                    std::function<void(TStream&)> ReadData,
                                    std::function<void(TStream&)> WriteData, bool HasData) = 0;
  // The items of a collection, each with its own stored properties. The
  // writer stores a collection that has items; reading replaces all items
  // with those of the text, built apart first (TCollection::CreateEmpty).
  virtual void DefineCollection(std::u16string_view Name, TCollection& Collection) = 0;
  // An event, stored as the name of the method it is bound to (a handler
  // set in code has none and is not stored). When read, the name is looked
  // up among the methods of the root being read: Fits tells whether a
  // method is of the event's type, Set binds it (nullptr leaves the event
  // unassigned).
  virtual void DefineEvent(std::u16string_view Name, std::function<std::u16string()> GetMethodName,
                           std::function<bool(const std::any& Method)> Fits,
                           std::function<void(const std::any* Method)> Set) = 0;

  // Property(name, this, &C::Getter, &C::Setter, default) for strings,
  // booleans, chars and integers; the type comes from the getter.
  template <class C, class G, class S, class D>
  void Property(std::u16string_view Name, C* Self, G Get, S Set, const D& Default);
  // Enumeration(name, this, &C::Getter, &C::Setter, default, idents).
  template <class C, class G, class S, class D>
  void Enumeration(std::u16string_view Name, C* Self, G Get, S Set, D Default, TIdentTable Idents);
  // Reference(name, this, &C::Getter, &C::Setter) for a getter returning T*.
  // Check, when given, is called with a resolved T* before anything is set
  // and raises what the setter would raise for it, so that a reader can
  // refuse the text as a whole.
  template <class C, class G, class S>
  void Reference(std::u16string_view Name, C* Self, G Get, S Set);
  template <class C, class G, class S, class K>
  void Reference(std::u16string_view Name, C* Self, G Get, S Set, K Check);
  // Event(name, this, &C::Getter, &C::Setter) for an std::function event.
  template <class C, class G, class S>
  void Event(std::u16string_view Name, C* Self, G Get, S Set);
};

template <class C, class G, class S, class D>
void TFiler::Property(std::u16string_view Name, C* Self, G Get, S Set, const D& Default) {
  using V = std::remove_cvref_t<std::invoke_result_t<G, C*>>;
  auto get = [Self, Get] { return std::invoke(Get, Self); };
  if constexpr (std::is_same_v<V, std::u16string>) {
    DefineString(
        Name, get, [Self, Set](const std::u16string& v) { std::invoke(Set, Self, v); },
        std::u16string_view(Default));
  } else if constexpr (std::is_same_v<V, bool>) {
    DefineBoolean(
        Name, get, [Self, Set](bool v) { std::invoke(Set, Self, v); }, Default);
  } else if constexpr (std::is_same_v<V, char16_t>) {
    DefineChar(
        Name, get, [Self, Set](char16_t v) { std::invoke(Set, Self, v); }, Default);
  } else {
    static_assert(std::is_integral_v<V>, "Property() stores strings, booleans, chars and integers");
    static_assert(sizeof(V) < sizeof(int64_t) || std::is_signed_v<V>, "64-bit unsigned");
    DefineInteger(
        Name, [get] { return static_cast<int64_t>(get()); },
        [Self, Set](int64_t v) { std::invoke(Set, Self, static_cast<V>(v)); },
        static_cast<int64_t>(Default), static_cast<int64_t>(std::numeric_limits<V>::min()),
        static_cast<int64_t>(std::numeric_limits<V>::max()));
  }
}

template <class C, class G, class S, class D>
void TFiler::Enumeration(std::u16string_view Name, C* Self, G Get, S Set, D Default,
                         TIdentTable Idents) {
  using V = std::remove_cvref_t<std::invoke_result_t<G, C*>>;
  DefineEnum(
      Name, std::move(Idents), [Self, Get] { return static_cast<int64_t>(std::invoke(Get, Self)); },
      [Self, Set](int64_t v) { std::invoke(Set, Self, static_cast<V>(v)); },
      static_cast<int64_t>(Default));
}

template <class C, class G, class S>
void TFiler::Reference(std::u16string_view Name, C* Self, G Get, S Set) {
  Reference(Name, Self, Get, Set, [](auto*) {});
}

template <class C, class G, class S, class K>
void TFiler::Reference(std::u16string_view Name, C* Self, G Get, S Set, K Check) {
  using P = std::remove_cvref_t<std::invoke_result_t<G, C*>>;
  using T = std::remove_pointer_t<P>;
  static_assert(std::is_pointer_v<P> && std::derived_from<T, TComponent>);
  DefineReference(
      Name, [Self, Get]() -> TComponent* { return std::invoke(Get, Self); },
      [Self, Set](TComponent* v) { std::invoke(Set, Self, static_cast<T*>(v)); },
      [Check](TComponent* c) {
        T* target = dynamic_cast<T*>(c);
        if (target == nullptr) return false;
        Check(target);
        return true;
      });
}

template <class C, class G, class S>
void TFiler::Event(std::u16string_view Name, C* Self, G Get, S Set) {
  using E = std::remove_cvref_t<std::invoke_result_t<G, C*>>;
  DefineEvent(
      Name, [Self, Get] { return MethodName<E>(std::invoke(Get, Self)); },
      [](const std::any& method) { return std::any_cast<E>(&method) != nullptr; },
      [Self, Set](const std::any* method) {
        const E* handler = method != nullptr ? std::any_cast<E>(method) : nullptr;
        std::invoke(Set, Self, handler != nullptr ? *handler : E());
      });
}

}  // namespace rtfreport
