// TPersistent, TComponent (ownership, names, notification) and the class registry.
#include "classlib/Classes.h"

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>

namespace Classes {

using SysUtils::SameText;

// ---------------------------------------------------------------------------
// TPersistent
// ---------------------------------------------------------------------------

TOVREN_IMPLEMENT_CLASS_NOPROPS(TPersistent)

void TPersistent::Assign(TPersistent* ASource) {
    if (ASource != nullptr) {
        ASource->AssignTo(this);
        return;
    }
    throw SysUtils::EConvertError("Cannot assign a nil to a " + ClassName());
}

// Reached when neither side knows the other: the destination's Assign passed the
// source on, and the source has no AssignTo for that destination either.
void TPersistent::AssignTo(TPersistent* ADest) {
    throw SysUtils::EConvertError("Cannot assign a " + ClassName() + " to a " +
                                  (ADest != nullptr ? ADest->ClassName() : std::string("nil")));
}

// ---------------------------------------------------------------------------
// TComponent
// ---------------------------------------------------------------------------

TOVREN_IMPLEMENT_CLASS(TComponent, [](TPropertyTable<TComponent>& P) {
    P.Integer("Tag", &TComponent::Tag, &TComponent::SetTag).Default(0);
    P.Integer("Left", &TComponent::DesignLeft, &TComponent::SetDesignLeft)
        .Stored([](const TComponent* C) { return !C->HasParent() && C->DesignLeft() != 0; });
    P.Integer("Top", &TComponent::DesignTop, &TComponent::SetDesignTop)
        .Stored([](const TComponent* C) { return !C->HasParent() && C->DesignTop() != 0; });
})

namespace {
void EraseOne(std::vector<TComponent*>& AList, TComponent* AItem) {
    auto It = std::find(AList.begin(), AList.end(), AItem);
    if (It != AList.end()) AList.erase(It);
}
}  // namespace

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner != nullptr) AOwner->InsertComponent(this);
}

// Order matters: the components that asked about us hear of it while we still
// own everything; our own components go next; the owner (and through it our
// siblings) hears last, when nothing of ours is left to reach.
TComponent::~TComponent() {
    Destroying();
    while (!FFreeNotifies.empty()) {
        TComponent* Other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        EraseOne(Other->FFreeNotifies, this);
        Other->Notification(this, opRemove);
    }
    DestroyComponents();
    if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int AIndex) const {
    if (AIndex < 0 || AIndex >= ComponentCount())
        throw EListError(SysUtils::Format("List index out of bounds (%d)", AIndex));
    return FComponents[static_cast<size_t>(AIndex)];
}

int TComponent::ComponentIndex() const {
    if (FOwner == nullptr) return -1;
    const auto& List = FOwner->FComponents;
    auto It = std::find(List.begin(), List.end(), this);
    return It == List.end() ? -1 : static_cast<int>(It - List.begin());
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
    if (AName.empty()) return nullptr;
    for (TComponent* C : FComponents)
        if (SameText(C->FName, AName)) return C;
    return nullptr;
}

void TComponent::SetName(const std::string& ANewName) {
    if (FName == ANewName) return;
    if (!ANewName.empty() && !SysUtils::IsValidIdent(ANewName))
        throw EComponentError("'" + ANewName + "' is not a valid component name");
    if (FOwner != nullptr)
        FOwner->ValidateRename(this, FName, ANewName);
    else
        ValidateRename(nullptr, FName, ANewName);
    SetReference(false);
    FName = ANewName;
    SetReference(true);
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& ACurName, const std::string& ANewName) {
    if (AComponent == nullptr || ANewName.empty() || SameText(ACurName, ANewName)) return;
    TComponent* Existing = FindComponent(ANewName);
    if (Existing != nullptr && Existing != AComponent)
        throw EComponentError("A component named " + ANewName + " already exists");
}

void TComponent::SetReference(bool AEnable) {
    // While the owner is being torn down its derived part is already gone, so
    // its fields must not be touched (and nobody can read them any more).
    if (FOwner == nullptr || FName.empty() || FOwner->FComponentState.Contains(csDestroying)) return;
    TClass OwnerClass = FOwner->ClassType();
    if (OwnerClass == nullptr) return;
    const TFieldInfo* Field = OwnerClass->FindField(FName);
    if (Field == nullptr || !Field->Set) return;
    if (AEnable) {
        if (InheritsFrom(Field->FieldClass)) Field->Set(FOwner, this);
    } else {
        // No class check here: a component leaving from its own destructor already
        // reports a base class, and the field of its name can only hold it.
        Field->Set(FOwner, nullptr);
    }
}

void TComponent::Insert(TComponent* AComponent) {
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
    EraseOne(FComponents, AComponent);
    AComponent->FOwner = nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (AComponent == nullptr || AComponent->FOwner == this) return;
    ValidateRename(AComponent, std::string(), AComponent->FName);
    if (AComponent->FOwner != nullptr) AComponent->FOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    AComponent->SetReference(true);
    if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (AComponent == nullptr || AComponent->FOwner != this) return;
    Notification(AComponent, opRemove);
    // A notification handler may have moved it already.
    if (AComponent->FOwner != this) return;
    AComponent->SetReference(false);
    Remove(AComponent);
}

void TComponent::DestroyComponents() {
    // When the owner itself is going, siblings are told only about components
    // that someone explicitly watches (csFreeNotification): the rest are about to
    // go as well, so the O(n^2) round of notifications would buy nothing. A live
    // owner emptying itself tells everybody, so no sibling keeps a stale pointer.
    bool Quiet = FComponentState.Contains(csDestroying);
    std::exception_ptr Error;
    while (!FComponents.empty()) {
        TComponent* Instance = FComponents.back();
        if (!Instance->FDestructionAnnounced) {
            // Its handlers may change the list: it is looked at again afterwards.
            Instance->FDestructionAnnounced = true;
            try {
                Instance->BeforeDestruction();
            } catch (...) {
                if (!Error) Error = std::current_exception();
            }
            continue;
        }
        if (Quiet && !Instance->FComponentState.Contains(csFreeNotification))
            Remove(Instance);
        else
            RemoveComponent(Instance);
        if (Instance->FOwner == this) Remove(Instance);
        delete Instance;
    }
    if (Error && !FComponentState.Contains(csDestroying)) std::rethrow_exception(Error);
}

void TComponent::Destroying() {
    if (FComponentState.Contains(csDestroying)) return;
    FComponentState.Include(csDestroying);
    for (TComponent* C : FComponents) C->Destroying();
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (AComponent == nullptr || AComponent == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
        AComponent->FFreeNotifies.end())
        AComponent->FFreeNotifies.push_back(this);
    FComponentState.Include(csFreeNotification);
    AComponent->FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (AComponent == nullptr) return;
    EraseOne(FFreeNotifies, AComponent);
    EraseOne(AComponent->FFreeNotifies, this);
}

void TComponent::Notification(TComponent* AComponent, TOperation AOperation) {
    if (AOperation == opRemove && AComponent != nullptr) RemoveFreeNotification(AComponent);
    // A handler may insert or remove components (even destroy some), so the index
    // is clamped to the list as it is after every call.
    int I = ComponentCount() - 1;
    while (I >= 0) {
        FComponents[static_cast<size_t>(I)]->Notification(AComponent, AOperation);
        --I;
        if (I >= ComponentCount()) I = ComponentCount() - 1;
    }
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::GetChildren(const TGetChildProc& AProc, TComponent* ARoot) {
    if (ARoot != this) return;
    for (TComponent* C : FComponents)
        if (!C->HasParent()) AProc(C);
}

void TComponent::SetParentComponent(TComponent*) {}

void TComponent::SetDesigning(bool AValue, bool ASetChildren) {
    SetComponentStateItem(csDesigning, AValue);
    if (ASetChildren)
        for (TComponent* C : FComponents) C->SetDesigning(AValue, true);
}

void TComponent::SetComponentStateItem(TComponentStateItem AItem, bool AOn) {
    if (AOn)
        FComponentState.Include(AItem);
    else
        FComponentState.Exclude(AItem);
}

// ---------------------------------------------------------------------------
// Class registry
// ---------------------------------------------------------------------------

namespace Detail {
// ClassesBuiltIn.cpp.
std::vector<TClass> BuiltInClasses();
}  // namespace Detail

namespace {
struct TRegistry {
    std::mutex Lock;
    std::map<std::string, TClass> Classes;  // key: upper-cased name
    std::vector<TFindGlobalComponent> Finders;
};

// Adds AClass and the bases not there yet; the caller holds the lock. Checked in
// full before anything is added, so a clash leaves the registry as it was.
void AddClass(TRegistry& R, TClass AClass) {
    // The bases come along, as a reader may meet them by name too.
    std::vector<TClass> ToAdd;
    for (TClass C = AClass; C != nullptr; C = C->Parent) {
        auto It = R.Classes.find(SysUtils::UpperCase(C->Name));
        if (It != R.Classes.end()) {
            if (It->second == C) break;
            throw EFilerError("A class named " + C->Name + " already exists");
        }
        ToAdd.push_back(C);
    }
    for (TClass C : ToAdd) R.Classes.emplace(SysUtils::UpperCase(C->Name), C);
}

// Built on first use, with the class library's own classes in it: components
// of other libraries register themselves from static initialisers, in no
// particular order. Never destroyed, as components may register or look up
// classes while static objects go.
TRegistry& Registry() {
    static TRegistry* R = [] {
        auto* New = new TRegistry;
        for (TClass C : Detail::BuiltInClasses()) AddClass(*New, C);
        return New;
    }();
    return *R;
}
}  // namespace

void RegisterClass(TClass AClass) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    AddClass(R, AClass);
}

void RegisterClasses(std::initializer_list<TClass> AClasses) {
    for (TClass C : AClasses) RegisterClass(C);
}

void UnRegisterClass(TClass AClass) {
    if (AClass == nullptr) return;
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    auto It = R.Classes.find(SysUtils::UpperCase(AClass->Name));
    if (It != R.Classes.end() && It->second == AClass) R.Classes.erase(It);
}

TClass GetClass(const std::string& AName) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    auto It = R.Classes.find(SysUtils::UpperCase(AName));
    return It == R.Classes.end() ? nullptr : It->second;
}

namespace Detail {
// Palette.cpp.
void RemoveModuleFromPalette(Windows::HINSTANCE AModule);
}  // namespace Detail

void UnRegisterModuleClasses(Windows::HINSTANCE AModule) {
    {
        TRegistry& R = Registry();
        std::lock_guard<std::mutex> Guard(R.Lock);
        std::erase_if(R.Classes, [&](const auto& E) { return Windows::ModuleFromAddress(E.second) == AModule; });
    }
    Detail::RemoveModuleFromPalette(AModule);
}

TClass FindClass(const std::string& AName) {
    TClass C = GetClass(AName);
    if (C == nullptr) throw EClassNotFound("Class " + AName + " not found");
    return C;
}

void RegisterFindGlobalComponentProc(TFindGlobalComponent AProc) {
    if (AProc == nullptr) return;
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    if (std::find(R.Finders.begin(), R.Finders.end(), AProc) == R.Finders.end()) R.Finders.push_back(AProc);
}

void UnregisterFindGlobalComponentProc(TFindGlobalComponent AProc) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    auto It = std::find(R.Finders.begin(), R.Finders.end(), AProc);
    if (It != R.Finders.end()) R.Finders.erase(It);
}

TComponent* FindGlobalComponent(const std::string& AName) {
    std::vector<TFindGlobalComponent> Finders;
    {
        TRegistry& R = Registry();
        std::lock_guard<std::mutex> Guard(R.Lock);
        Finders = R.Finders;
    }
    // Newest first, so a finder registered later can take precedence.
    for (auto It = Finders.rbegin(); It != Finders.rend(); ++It)
        if (TComponent* C = (*It)(AName)) return C;
    return nullptr;
}

}  // namespace Classes
