/*
 * Keeps the functions an application defines: each item validates its own name and argument range,
 * the collection owns the items and searches them by name, and the list component streams the
 * collection. Add creates an empty item that points back to its collection, and the setters then
 * fill it. That back pointer is what lets SetName look for duplicates and Index find a position.
 * Reading stored properties is wired to the same setters, so their checks apply there as well.
 */
#include <rtfreport/engine/expr/qvfunc.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

// "f1" and "_x" pass, "1f" does not. An empty name passes too, which is why SetName tests for it
// separately.
bool IsFunctionName(std::u16string_view name) {
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t ch = name[i];
    const bool letter = (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || ch == u'_';
    const bool digit = ch >= u'0' && ch <= u'9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

}  // namespace

// --- TQvUDF -------------------------------------------------------------------

void TQvUDF::SetName(const std::u16string& Value) {
  // Setting the same name again must leave before the duplicate search, which would find this very
  // function and throw.
  if (Value == FName) return;
  const std::u16string name = Trim(Value);
  // The collection rather than its list: a form reader builds functions in
  // a collection of their own, and a duplicate must be refused there too.
  if (FCollection != nullptr && FCollection->FindFunction(name) >= 0)
    throw EIllegalFunctionUse(u"User defined function with name " + name + u" already exists");
  // An empty or blank value is accepted and leaves the function unnamed.
  if (!name.empty() && !IsFunctionName(name))
    throw EIllegalFunctionUse(u"Illegal function name " + name);
  FName = name;
}

void TQvUDF::SetArgMinCount(uint16_t Value) {
  FArgMinCount = Value;
  // From 0..0, a minimum of 2 gives 2..2.
  if (FArgMinCount > FArgMaxCount) FArgMaxCount = FArgMinCount;
}

void TQvUDF::SetArgMaxCount(uint16_t Value) {
  FArgMaxCount = Value;
  // From 2..5, a maximum of 1 gives 1..1.
  if (FArgMaxCount < FArgMinCount) FArgMinCount = FArgMaxCount;
}

std::u16string TQvUDF::DisplayName() const {
  return FName.empty() ? u"TQvUDF" : FName;
}

// FCollection is left alone: the target stays in the collection it belongs to, wherever the source
// lives.
void TQvUDF::Assign(const TQvUDF& Source) {
  if (&Source == this) return;
  FOnCalculate = Source.FOnCalculate;
  FName = Source.FName;
  FArgMinCount = Source.FArgMinCount;
  FArgMaxCount = Source.FArgMaxCount;
  FResultType = Source.FResultType;
}

// Searches by address rather than by name, so unnamed or equally named items are told apart. The
// position is not stored, and so stays right after a Delete.
int32_t TQvUDF::Index() const {
  if (FCollection == nullptr) return -1;
  for (int32_t i = 0; i < FCollection->Count(); ++i)
    if (&FCollection->Items(i) == this) return i;
  return -1;
}

void TQvUDF::DefineProperties(TFiler& Filer) {
  TPersistent::DefineProperties(Filer);
  Filer.Event(u"OnCalculate", this, &TQvUDF::OnCalculate, &TQvUDF::SetOnCalculate);
  Filer.Property(u"Name", this, &TQvUDF::Name, &TQvUDF::SetName, u"");
  // The minimum first: read in this order, every range comes back as it was.
  Filer.Property(u"ArgMinCount", this, &TQvUDF::ArgMinCount, &TQvUDF::SetArgMinCount, 0);
  // A stored 2..5 read into a fresh item passes through 2..2 before it becomes 2..5.
  Filer.Property(u"ArgMaxCount", this, &TQvUDF::ArgMaxCount, &TQvUDF::SetArgMaxCount, 0);
  TIdentTable resultTypes;
  for (const TQvUDFResultTypeIdent& ident : UDFResultTypeIdents)
    resultTypes.emplace_back(ident.name);
  Filer.Enumeration(u"ResultType", this, &TQvUDF::ResultType, &TQvUDF::SetResultType,
                    udfrTQvReportVariable, std::move(resultTypes));
}

// --- TQvUDFCollection -----------------------------------------------------------

TQvUDF& TQvUDFCollection::Add() {
  FItems.push_back(std::make_unique<TQvUDF>(this));
  return *FItems.back();
}

// A const collection still hands out items that can be changed: const covers the list of pointers,
// not what they point to.
TQvUDF& TQvUDFCollection::Items(int32_t Index) const {
  if (Index < 0 || Index >= Count())
    throw Exception(u"List index out of bounds (" + IntToStr(Index) + u")");
  return *FItems[static_cast<size_t>(Index)];
}

void TQvUDFCollection::Delete(int32_t Index) {
  Items(Index);  // the range check
  // Destroys the item, so references to it end here, and the items after it move down one index.
  FItems.erase(FItems.begin() + Index);
}

void TQvUDFCollection::Assign(const TQvUDFCollection& Source) {
  // Without this test, Clear would empty the source before it is copied.
  if (&Source == this) return;
  Clear();
  for (int32_t i = 0; i < Source.Count(); ++i) Add().Assign(Source.Items(i));
}

void TQvUDFCollection::Assign(const TCollection& Source) {
  // A collection of another type makes the reference cast throw std::bad_cast, before anything is
  // cleared.
  Assign(dynamic_cast<const TQvUDFCollection&>(Source));
}

std::unique_ptr<TCollection> TQvUDFCollection::CreateEmpty() const {
  return std::make_unique<TQvUDFCollection>();
}

int32_t TQvUDFCollection::FindFunction(std::u16string_view Name) const {
  // Both sides are trimmed and upper-cased, so " sum " finds "Sum".
  const std::u16string wanted = UpperCase(Trim(Name));
  if (wanted.empty()) return -1;
  for (int32_t i = 0; i < Count(); ++i)
    if (UpperCase(Trim(Items(i).Name())) == wanted) return i;
  return -1;
}

// --- TQvUDFList -------------------------------------------------------------------

TQvUDFList::TQvUDFList(TComponent* AOwner)
    : TComponent(AOwner), FFunctions(std::make_unique<TQvUDFCollection>(this)) {}

int32_t TQvUDFList::FindFunction(std::u16string_view Name) const {
  return FFunctions->FindFunction(Name);
}

void TQvUDFList::DefineProperties(TFiler& Filer) {
  TComponent::DefineProperties(Filer);
  // The collection object is filled in place and never replaced, so a reference from Functions()
  // stays good as long as the list lives.
  Filer.DefineCollection(u"Functions", *FFunctions);
}

}  // namespace rtfreport
