#include <algorithm>
#include <mutex>

#include <rtfreport/platform/component.h>
#include <rtfreport/platform/exception.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

bool IsIdentStart(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool IsValidIdent(std::u16string_view s) {
  if (s.empty() || !IsIdentStart(s[0])) return false;
  return std::all_of(s.begin() + 1, s.end(),
                     [](char16_t c) { return IsIdentStart(c) || (c >= u'0' && c <= u'9'); });
}

// Guards every component's free-notification links. A shared component (a
// function list several reports use, each on a thread of its own) gains and
// loses links from those threads; one lock for all links is enough, as
// linking is rare and short. It is never held while a component hears of a
// removal, so a handler may link and unlink freely.
std::mutex& LinkLock() {
  static std::mutex lock;
  return lock;
}

void Erase(std::vector<TComponent*>& list, TComponent* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

void TPersistent::DefineProperties(TFiler& /*Filer*/) {}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

// Those who asked hear of the removal first, then the owned components go,
// and last the owner (and through it every sibling) is told.
TComponent::~TComponent() {
  for (;;) {
    TComponent* other = nullptr;
    {
      const std::lock_guard<std::mutex> guard(LinkLock());
      if (FFreeNotifies.empty()) break;
      other = FFreeNotifies.back();
      FFreeNotifies.pop_back();
      Erase(other->FFreeNotifies, this);
    }
    other->Notification(this, TOperation::opRemove);
  }
  DestroyComponents();
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) delete FComponents.back();  // leaves the list itself
}

void TComponent::SetName(const std::u16string& NewName) {
  if (NewName == FName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw Exception(u"'" + NewName + u"' is not a valid component name");
  if (!NewName.empty() && FOwner != nullptr) {
    TComponent* other = FOwner->FindComponent(NewName);
    if (other != nullptr && other != this)
      throw Exception(u"A component named " + NewName + u" already exists");
  }
  FName = NewName;
}

TComponent* TComponent::FindComponent(std::u16string_view AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent == this) return;
  if (FOwner != nullptr && AComponent->FOwner == FOwner) return;  // the owner tells both
  const std::lock_guard<std::mutex> guard(LinkLock());
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) != FFreeNotifies.end())
    return;
  FFreeNotifies.push_back(AComponent);
  AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr) return;
  UnlinkFreeNotification(AComponent);
}

void TComponent::UnlinkFreeNotification(TComponent* AComponent) {
  const std::lock_guard<std::mutex> guard(LinkLock());
  Erase(FFreeNotifies, AComponent);
  Erase(AComponent->FFreeNotifies, this);
}

void TComponent::DefineProperties(TFiler& Filer) {
  TPersistent::DefineProperties(Filer);
  Filer.Property(u"Tag", this, &TComponent::Tag, &TComponent::SetTag, 0);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == TOperation::opRemove && AComponent != nullptr)
    UnlinkFreeNotification(AComponent);
  // By index from the end: a component may leave the list while it hears.
  for (size_t i = FComponents.size(); i > 0; --i) {
    if (i > FComponents.size()) continue;
    FComponents[i - 1]->Notification(AComponent, Operation);
  }
}

void TComponent::InsertComponent(TComponent* AComponent) {
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  Notification(AComponent, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  Notification(AComponent, TOperation::opRemove);
  Erase(FComponents, AComponent);
  AComponent->FOwner = nullptr;
}

}  // namespace rtfreport
