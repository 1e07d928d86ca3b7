// User-defined functions: a component holding a collection of functions
// that the application defines, each with a name, an argument range, a
// result kind and an OnCalculate handler. A report refers to one list
// through its UDFList property; several reports may share it. A function
// is looked up before the built-in ones, so it can replace one of the same
// name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <rtfreport/engine/core/conscom.h>
#include <rtfreport/engine/expr/expr_argument.h>
#include <rtfreport/platform/collection.h>
#include <rtfreport/platform/component.h>

namespace rtfreport {

class TQvUDFCollection;
class TQvUDFList;

// Called with the report that evaluates the call, the argument objects in
// the order written (see expr_argument.h), their number, and the result
// object to fill: a local report variable (result type 1), a picture (2), a
// memory stream (3), or nothing (0). Whatever it raises ends the run.
using TQvUDFOnCalculate = std::function<void(TObject* Sender, const TQvUDFArgs& Args,
                                             int32_t ArgCount, TQvUDFArg UDFResult)>;

class TQvUDF : public TPersistent {
 public:
  // Joins nothing: TQvUDFCollection::Add makes the items of a collection.
  explicit TQvUDF(TQvUDFCollection* Collection = nullptr) : FCollection(Collection) {}
  TQvUDF(const TQvUDF&) = delete;
  TQvUDF& operator=(const TQvUDF&) = delete;

  const TQvUDFOnCalculate& OnCalculate() const { return FOnCalculate; }
  void SetOnCalculate(TQvUDFOnCalculate Value) { FOnCalculate = std::move(Value); }
  const std::u16string& Name() const { return FName; }
  // Stores the value trimmed. EIllegalFunctionUse when the collection
  // already has a function of that name (this one included, so a change of
  // case alone is refused) or when a non-empty name is not an identifier
  // (letters A-Z, a-z, "_", digits after the first character). A failed
  // rename keeps the old name.
  void SetName(const std::u16string& Value);
  uint16_t ArgMinCount() const { return FArgMinCount; }
  // The range never becomes empty: a minimum above the maximum raises the
  // maximum, a maximum below the minimum lowers the minimum.
  void SetArgMinCount(uint16_t Value);
  uint16_t ArgMaxCount() const { return FArgMaxCount; }
  void SetArgMaxCount(uint16_t Value);
  TQvUDFResultType ResultType() const { return FResultType; }
  void SetResultType(TQvUDFResultType Value) { FResultType = Value; }

  // Name, or the class name when Name is empty (for collection editors).
  std::u16string DisplayName() const;
  // Copies handler, name (unchecked), counts and result type.
  void Assign(const TQvUDF& Source);

  TQvUDFCollection* Collection() const { return FCollection; }
  // Position in the collection; -1 outside one.
  int32_t Index() const;

  void DefineProperties(TFiler& Filer) override;

 private:
  TQvUDFCollection* FCollection;
  TQvUDFOnCalculate FOnCalculate;
  std::u16string FName;
  uint16_t FArgMinCount = 0;
  uint16_t FArgMaxCount = 0;
  TQvUDFResultType FResultType = udfrTQvReportVariable;
};

// The functions of one list, in order; owns its items. Stored with the list
// as its item list "Functions".
class TQvUDFCollection : public TCollection {
 public:
  explicit TQvUDFCollection(TQvUDFList* Owner = nullptr) : FQvUDFList(Owner) {}
  TQvUDFCollection(const TQvUDFCollection&) = delete;
  TQvUDFCollection& operator=(const TQvUDFCollection&) = delete;

  TQvUDF& Add() override;
  int32_t Count() const override { return static_cast<int32_t>(FItems.size()); }
  // Exception "List index out of bounds (I)" outside 0..Count-1.
  TQvUDF& Items(int32_t Index) const override;
  // Assigns into the existing item.
  void SetItems(int32_t Index, const TQvUDF& Value) { Items(Index).Assign(Value); }
  void Delete(int32_t Index);
  void Clear() { FItems.clear(); }
  // Replaces the items with copies of Source's.
  void Assign(const TQvUDFCollection& Source);
  void Assign(const TCollection& Source) override;
  std::unique_ptr<TCollection> CreateEmpty() const override;
  // See TQvUDFList::FindFunction.
  int32_t FindFunction(std::u16string_view Name) const;
  TQvUDFList* Owner() const { return FQvUDFList; }
  // Changes of items need no reaction.
  void Update(TQvUDF* /*Item*/) {}

 private:
  TQvUDFList* FQvUDFList;
  std::vector<std::unique_ptr<TQvUDF>> FItems;
};

class TQvUDFList : public TComponent {
 public:
  explicit TQvUDFList(TComponent* AOwner = nullptr);
  const char16_t* ClassName() const override { return u"TQvUDFList"; }

  // Must equal the report's for the report to accept the list.
  virtual int32_t Version() const { return 310; }

  TQvUDFCollection& Functions() { return *FFunctions; }
  const TQvUDFCollection& Functions() const { return *FFunctions; }
  void SetFunctions(const TQvUDFCollection& Value) { FFunctions->Assign(Value); }
  int32_t Count() const { return FFunctions->Count(); }

  // Index of the first function whose name, upper-cased and trimmed,
  // equals Name upper-cased and trimmed; -1 when none. An empty name finds
  // nothing: a function without a name can never be called, and an unnamed
  // function must not capture the nameless brackets row of the built-ins.
  int32_t FindFunction(std::u16string_view Name) const;

  // Publishes Functions, besides Name and Tag.
  void DefineProperties(TFiler& Filer) override;

 private:
  std::unique_ptr<TQvUDFCollection> FFunctions;
};

}  // namespace rtfreport
