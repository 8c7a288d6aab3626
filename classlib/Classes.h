// Components, ownership and notification, published-property tables, the class
// registry, streams and form files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SysUtils.h"
#include "platform/windows.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Classes {

using System::TObject;
using System::TSet;

class TPersistent;
class TComponent;

TOVREN_EXCEPTION(EStreamError, SysUtils::Exception);
TOVREN_EXCEPTION(EFilerError, EStreamError);
TOVREN_EXCEPTION(EReadError, EFilerError);
TOVREN_EXCEPTION(EWriteError, EFilerError);
TOVREN_EXCEPTION(EClassNotFound, EFilerError);
TOVREN_EXCEPTION(EFOpenError, EStreamError);
TOVREN_EXCEPTION(EComponentError, SysUtils::Exception);
TOVREN_EXCEPTION(EResNotFound, SysUtils::Exception);
TOVREN_EXCEPTION(EPropertyError, SysUtils::Exception);
TOVREN_EXCEPTION(EListError, SysUtils::Exception);

// ---------------------------------------------------------------------------
// Published properties
// ---------------------------------------------------------------------------

enum TPropKind { pkInteger, pkBoolean, pkEnum, pkSet, pkString, pkBinary, pkObject, pkReference };

// A class named in a property table (the class a reference or a field must hold).
// Tables are built inside their class's StaticClassInfo(), and a class often
// refers to itself or to a class derived from it, so the metaclass is fetched
// when it is first needed instead of while the table is being built.
class TClassRef {
public:
    constexpr TClassRef() = default;
    constexpr TClassRef(TClass AClass) : FClass(AClass) {}
    constexpr explicit TClassRef(TClass (*AGetClass)()) : FGetClass(AGetClass) {}
    TClass Get() const { return FClass != nullptr ? FClass : FGetClass != nullptr ? FGetClass() : nullptr; }
    operator TClass() const { return Get(); }
    TClass operator->() const { return Get(); }

private:
    TClass FClass = nullptr;
    TClass (*FGetClass)() = nullptr;
};

// Names of an enumeration's values, ordinal 0 first. Also used for the elements of sets.
struct TEnumInfo {
    std::string Name;
    std::vector<std::string> Names;
    // Ordinal of a value name (case-insensitive), -1 when unknown.
    int IndexOf(const std::string& AName) const;
};

// One published property. Accessors work on the object as a TPersistent; the
// typed table builder below fills them from member functions.
struct TPropInfo {
    std::string Name;
    TPropKind Kind = pkInteger;
    const TEnumInfo* Enum = nullptr;  // pkEnum, pkSet
    TClassRef RefClass;               // pkReference: class the referenced component must inherit from
    std::function<int64_t(const TPersistent*)> GetOrd;  // pkInteger, pkBoolean, pkEnum, pkSet (bit mask)
    std::function<void(TPersistent*, int64_t)> SetOrd;
    std::function<std::string(const TPersistent*)> GetStr;  // pkString
    std::function<void(TPersistent*, const std::string&)> SetStr;
    std::function<std::vector<uint8_t>(const TPersistent*)> GetBin;  // pkBinary
    std::function<void(TPersistent*, const std::vector<uint8_t>&)> SetBin;
    std::function<TPersistent*(const TPersistent*)> GetObj;  // pkObject (nested), pkReference
    std::function<void(TPersistent*, TPersistent*)> SetObj;  // pkReference
    std::optional<int64_t> DefaultOrd;      // default clause of an ordinal property
    std::optional<std::string> DefaultStr;  // default of a string property
    std::function<bool(const TPersistent*)> Stored;  // stored clause; empty means stored
    // pkInteger values that have names (colours: `Color = clBlack`): written by
    // name where IntToIdent knows one, read by name through IdentToInt.
    std::function<bool(int64_t, std::string&)> IntToIdent;
    std::function<bool(const std::string&, int64_t&)> IdentToInt;
    // Int64 bounds of pkInteger values accepted when reading.
    int64_t MinValue = INT32_MIN;
    int64_t MaxValue = INT32_MAX;
};

// A published component field of a root (a form's `TPopupMenu* PopupMenu1`),
// set when a child of that name is read or created.
struct TFieldInfo {
    std::string Name;
    TClassRef FieldClass;
    std::function<void(TPersistent*, TComponent*)> Set;
};

// Metaclass: name, base, factory and the class's own published properties.
struct TClassInfo {
    std::string Name;
    TClass Parent = nullptr;
    // Creates an instance with the given owner; empty for classes that cannot be created by name.
    std::function<TComponent*(TComponent*)> Create;
    std::vector<TPropInfo> Properties;  // this class's own, in declaration order
    std::vector<TFieldInfo> Fields;

    bool InheritsFrom(TClass AClass) const;
    // Case-insensitive search through this class and its bases.
    const TPropInfo* FindProperty(const std::string& AName) const;
    const TFieldInfo* FindField(const std::string& AName) const;
    // Every property of the class, the base class's first.
    std::vector<const TPropInfo*> AllProperties() const;
};

template <class C>
class TPropertyTable {
public:
    explicit TPropertyTable(TClassInfo& AInfo) : FInfo(AInfo) {}

    class TPropRef {
    public:
        TPropRef(TPropInfo& AProp) : FProp(AProp) {}
        TPropRef& Default(int64_t AValue) {
            FProp.DefaultOrd = AValue;
            return *this;
        }
        TPropRef& DefaultString(std::string AValue) {
            FProp.DefaultStr = std::move(AValue);
            return *this;
        }
        template <class M>
        TPropRef& Stored(M AIsStored) {
            FProp.Stored = [AIsStored](const TPersistent* O) {
                return std::invoke(AIsStored, static_cast<const C*>(O));
            };
            return *this;
        }
        TPropRef& Idents(std::function<bool(int64_t, std::string&)> AIntToIdent,
                         std::function<bool(const std::string&, int64_t&)> AIdentToInt) {
            FProp.IntToIdent = std::move(AIntToIdent);
            FProp.IdentToInt = std::move(AIdentToInt);
            return *this;
        }
        TPropRef& Range(int64_t AMin, int64_t AMax) {
            FProp.MinValue = AMin;
            FProp.MaxValue = AMax;
            return *this;
        }

    private:
        TPropInfo& FProp;
    };

    template <class G, class S>
    TPropRef Integer(const char* AName, G AGet, S ASet) {
        TPropInfo& P = Add(AName, pkInteger);
        BindOrd(P, AGet, ASet);
        return P;
    }
    template <class G, class S>
    TPropRef Boolean(const char* AName, G AGet, S ASet) {
        TPropInfo& P = Add(AName, pkBoolean);
        BindOrd(P, AGet, ASet);
        return P;
    }
    template <class G, class S>
    TPropRef Enum(const char* AName, G AGet, S ASet, const TEnumInfo& AEnum) {
        TPropInfo& P = Add(AName, pkEnum);
        P.Enum = &AEnum;
        BindOrd(P, AGet, ASet);
        return P;
    }
    // The getter returns a System::TSet<E>; the setter takes one.
    template <class G, class S>
    TPropRef Set(const char* AName, G AGet, S ASet, const TEnumInfo& AElements) {
        TPropInfo& P = Add(AName, pkSet);
        P.Enum = &AElements;
        P.GetOrd = [AGet](const TPersistent* O) {
            return static_cast<int64_t>(std::invoke(AGet, static_cast<const C*>(O)).Bits());
        };
        P.SetOrd = [ASet](TPersistent* O, int64_t V) {
            using SetT = std::decay_t<decltype(std::invoke(std::declval<G>(), std::declval<const C*>()))>;
            std::invoke(ASet, static_cast<C*>(O), SetT::FromBits(static_cast<uint64_t>(V)));
        };
        return P;
    }
    template <class G, class S>
    TPropRef String(const char* AName, G AGet, S ASet) {
        TPropInfo& P = Add(AName, pkString);
        P.GetStr = [AGet](const TPersistent* O) { return std::string(std::invoke(AGet, static_cast<const C*>(O))); };
        P.SetStr = [ASet](TPersistent* O, const std::string& V) { std::invoke(ASet, static_cast<C*>(O), V); };
        return P;
    }
    template <class G, class S>
    TPropRef Binary(const char* AName, G AGet, S ASet) {
        TPropInfo& P = Add(AName, pkBinary);
        P.GetBin = [AGet](const TPersistent* O) {
            return std::vector<uint8_t>(std::invoke(AGet, static_cast<const C*>(O)));
        };
        P.SetBin = [ASet](TPersistent* O, const std::vector<uint8_t>& V) { std::invoke(ASet, static_cast<C*>(O), V); };
        return P;
    }
    // A persistent object owned by the instance; its own properties are streamed
    // as `Name.Sub = value` and read straight into the object the getter returns.
    template <class G>
    TPropRef Object(const char* AName, G AGet) {
        TPropInfo& P = Add(AName, pkObject);
        P.GetObj = [AGet](const TPersistent* O) -> TPersistent* {
            return std::invoke(AGet, static_cast<const C*>(O));
        };
        return P;
    }
    // A reference to another component, streamed by name and resolved after the
    // whole form has been read.
    template <class T, class G, class S>
    TPropRef Reference(const char* AName, G AGet, S ASet) {
        TPropInfo& P = Add(AName, pkReference);
        P.RefClass = TClassRef(&T::StaticClass);
        P.GetObj = [AGet](const TPersistent* O) -> TPersistent* {
            return std::invoke(AGet, static_cast<const C*>(O));
        };
        P.SetObj = [ASet](TPersistent* O, TPersistent* V) {
            std::invoke(ASet, static_cast<C*>(O), static_cast<T*>(V));
        };
        return P;
    }
    // A published component field (see TFieldInfo).
    template <class T>
    void Field(const char* AName, T* C::*AMember) {
        TFieldInfo F;
        F.Name = AName;
        F.FieldClass = TClassRef(&T::StaticClass);
        F.Set = [AMember](TPersistent* O, TComponent* V) { static_cast<C*>(O)->*AMember = static_cast<T*>(V); };
        FInfo.Fields.push_back(std::move(F));
    }

private:
    TPropInfo& Add(const char* AName, TPropKind AKind) {
        TPropInfo P;
        P.Name = AName;
        P.Kind = AKind;
        FInfo.Properties.push_back(std::move(P));
        return FInfo.Properties.back();
    }
    template <class G, class S>
    static void BindOrd(TPropInfo& P, G AGet, S ASet) {
        P.GetOrd = [AGet](const TPersistent* O) {
            return static_cast<int64_t>(std::invoke(AGet, static_cast<const C*>(O)));
        };
        P.SetOrd = [ASet](TPersistent* O, int64_t V) {
            using T = std::decay_t<decltype(std::invoke(std::declval<G>(), std::declval<const C*>()))>;
            std::invoke(ASet, static_cast<C*>(O), static_cast<T>(V));
        };
    }

    TClassInfo& FInfo;
};

// Builds a class's metaclass: base from C::inherited, a factory when C is a
// component class constructible from its owner, and the properties that ARegister adds.
template <class C, class F>
TClassInfo MakeClassInfo(const char* AName, F ARegister);

// ---------------------------------------------------------------------------
// Declaring classes
//
//   class TFoo : public TComponent {
//       TOVREN_CLASS(TFoo, TComponent)
//       ...
//   };
//   // in the .cpp, inside the class's namespace:
//   TOVREN_IMPLEMENT_CLASS(TFoo, [](Classes::TPropertyTable<TFoo>& P) {
//       P.Integer("Size", &TFoo::Size, &TFoo::SetSize).Default(0);
//   })
// ---------------------------------------------------------------------------
#define TOVREN_CLASS(Name, Base)                                                      \
public:                                                                               \
    using inherited = Base;                                                           \
    static ::Classes::TClassInfo& StaticClassInfo();                                  \
    static ::Classes::TClass StaticClass() { return &StaticClassInfo(); }             \
    ::Classes::TClass ClassType() const override { return StaticClass(); }            \
    std::string ClassName() const override { return #Name; }                          \
                                                                                      \
public:

#define TOVREN_IMPLEMENT_CLASS(Name, ...)                                                 \
    ::Classes::TClassInfo& Name::StaticClassInfo() {                                      \
        static ::Classes::TClassInfo Info = ::Classes::MakeClassInfo<Name>(#Name, __VA_ARGS__); \
        return Info;                                                                      \
    }

#define TOVREN_IMPLEMENT_CLASS_NOPROPS(Name) \
    TOVREN_IMPLEMENT_CLASS(Name, [](::Classes::TPropertyTable<Name>&) {})

// ---------------------------------------------------------------------------
// TPersistent
// ---------------------------------------------------------------------------

class TPersistent : public TObject {
    TOVREN_CLASS(TPersistent, TObject)
public:
    ~TPersistent() override = default;
    // Copies ASource into this object: ASource->AssignTo(this) unless this class
    // knows the source; raises EConvertError "Cannot assign a TX to a TY" otherwise.
    virtual void Assign(TPersistent* ASource);

protected:
    virtual void AssignTo(TPersistent* ADest);
    friend class TPersistentAccess;
};

// ---------------------------------------------------------------------------
// TComponent
// ---------------------------------------------------------------------------

enum TComponentStateItem {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance
};
using TComponentState = TSet<TComponentStateItem>;

enum TOperation { opInsert, opRemove };

using TGetChildProc = std::function<void(TComponent*)>;

class TComponent : public TPersistent {
    TOVREN_CLASS(TComponent, TPersistent)
public:
    explicit TComponent(TComponent* AOwner);
    // Sets csDestroying, tells every component that asked for free notification,
    // destroys the owned components and leaves the owner (which notifies its
    // other components with opRemove).
    ~TComponent() override;

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    // Raises EComponentError for a name that is not an identifier or that another
    // component of the same owner already has.
    virtual void SetName(const std::string& ANewName);
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t AValue) { FTag = AValue; }
    // Where a component that is not a control sits on a form designer's
    // surface, kept for form files ("Left", "Top"; a control's own Left and Top
    // take their place). Nothing else uses it.
    int DesignLeft() const { return FDesignLeft; }
    void SetDesignLeft(int AValue) { FDesignLeft = AValue; }
    int DesignTop() const { return FDesignTop; }
    void SetDesignTop(int AValue) { FDesignTop = AValue; }

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int AIndex) const;
    int ComponentIndex() const;
    TComponent* FindComponent(const std::string& AName) const;
    TComponentState ComponentState() const { return FComponentState; }

    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    // Destroys every component this one owns, the last inserted first, calling
    // BeforeDestruction on each (once) before deleting it. Its handlers may
    // destroy, move or add components: those added are destroyed too. An
    // exception BeforeDestruction lets out is raised again once all are gone;
    // while this component is itself being destroyed (csDestroying) there is
    // nobody to raise it to and it is dropped: a component that must report one
    // does so itself.
    void DestroyComponents();
    // Marks this component and everything it owns as being destroyed.
    void Destroying();

    // Asks to be told (Notification opRemove) when AComponent is destroyed; kept on
    // both sides, so whichever goes first removes itself from the other.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // Called for every component inserted into or removed from the owner of this
    // component, and for components that asked for free notification.
    virtual void Notification(TComponent* AComponent, TOperation AOperation);
    // Called once the whole form this component belongs to has been read.
    virtual void Loaded();
    // Called by the class library just before it deletes a component, while the
    // whole object, derived parts included, is still alive (a destructor runs
    // after the derived parts are gone). Does nothing here.
    virtual void BeforeDestruction() {}

    // Streaming hooks: the children written inside this component's object block,
    // and the component a child read inside it belongs to. The default hands the
    // root's owned components that have no parent (HasParent false) to AProc and
    // nothing for any other component.
    virtual void GetChildren(const TGetChildProc& AProc, TComponent* ARoot);
    virtual bool HasParent() const { return false; }
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent* AValue);
    virtual TComponent* GetChildOwner() { return nullptr; }
    virtual TComponent* GetChildParent() { return this; }

    void SetDesigning(bool AValue, bool ASetChildren = true);

protected:
    void SetComponentStateItem(TComponentStateItem AItem, bool AOn);
    virtual void ValidateRename(TComponent* AComponent, const std::string& ACurName, const std::string& ANewName);
    friend class TReader;
    friend class TWriter;

private:
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    // Points the owner's published field of this component's name at it (or clears it).
    void SetReference(bool AEnable);

    TComponent* FOwner = nullptr;
    std::string FName;
    intptr_t FTag = 0;
    int FDesignLeft = 0;
    int FDesignTop = 0;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    TComponentState FComponentState;
    // DestroyComponents has called BeforeDestruction.
    bool FDestructionAnnounced = false;
};

using TComponentClass = TClass;

// ---------------------------------------------------------------------------
// Class registry
// ---------------------------------------------------------------------------

void RegisterClass(TClass AClass);
void RegisterClasses(std::initializer_list<TClass> AClasses);
void UnRegisterClass(TClass AClass);
// Null when no class of that name is registered.
TClass GetClass(const std::string& AName);
// Raises EClassNotFound "Class TFoo not found" when no class of that name is registered.
TClass FindClass(const std::string& AName);

// The component palette: packages put their component classes on named pages
// (which also registers them for reading form files). Classes stay in the
// order registered; registering a class again on the same page changes nothing.
void RegisterComponents(const std::string& APage, std::initializer_list<TClass> AClasses);
// Classes on a page (name matched without regard to case), empty for an unknown page.
std::vector<TClass> ComponentsOnPage(const std::string& APage);
// The palette's page names, in the order they were first named.
std::vector<std::string> PalettePages();
// Removes every class whose class information lies in the module (a package
// being unloaded) from the class registry and from the palette; a page left
// empty goes too.
void UnRegisterModuleClasses(Windows::HINSTANCE AModule);

// ---------------------------------------------------------------------------
// Streams
// ---------------------------------------------------------------------------

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// Positions: seeking before the start raises EStreamError and leaves the position
// alone; past the end is allowed (reads there return 0 bytes, and a memory stream
// written there fills the gap with zeros).

class TStream : public TObject {
public:
    std::string ClassName() const override { return "TStream"; }
    virtual int64_t Read(void* ABuffer, int64_t ACount) = 0;
    virtual int64_t Write(const void* ABuffer, int64_t ACount) = 0;
    virtual int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) = 0;
    virtual void SetSize(int64_t ANewSize);

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t AValue) { Seek(AValue, soBeginning); }
    int64_t Size();
    // Read or write exactly ACount bytes; EReadError "Stream read error" /
    // EWriteError "Stream write error" otherwise.
    void ReadBuffer(void* ABuffer, int64_t ACount);
    void WriteBuffer(const void* ABuffer, int64_t ACount);
    int64_t CopyFrom(TStream* ASource, int64_t ACount);
};

// A stream over a block of memory that it owns and grows on writing.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    std::string ClassName() const override { return "TMemoryStream"; }
    int64_t Read(void* ABuffer, int64_t ACount) override;
    int64_t Write(const void* ABuffer, int64_t ACount) override;
    int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
    void SetSize(int64_t ANewSize) override;
    void Clear();
    uint8_t* Memory() { return FData.data(); }
    const std::vector<uint8_t>& Bytes() const { return FData; }
    void LoadFromStream(TStream* AStream);
    void SaveToStream(TStream* AStream);
    void LoadFromFile(const std::string& AFileName);
    void SaveToFile(const std::string& AFileName);

private:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

// A read-only stream over memory that someone else owns.
class TCustomMemoryStream : public TStream {
public:
    TCustomMemoryStream(const void* AData, int64_t ASize) : FData(static_cast<const uint8_t*>(AData)), FSize(ASize) {}
    std::string ClassName() const override { return "TCustomMemoryStream"; }
    int64_t Read(void* ABuffer, int64_t ACount) override;
    int64_t Write(const void* ABuffer, int64_t ACount) override;  // raises EStreamError
    int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
    const uint8_t* Memory() const { return FData; }

protected:
    TCustomMemoryStream() = default;
    void SetPointer(const void* AData, int64_t ASize) {
        FData = static_cast<const uint8_t*>(AData);
        FSize = ASize;
    }

private:
    const uint8_t* FData = nullptr;
    int64_t FSize = 0;
    int64_t FPosition = 0;
};

enum TFileMode { fmOpenRead, fmOpenWrite, fmOpenReadWrite, fmCreate };

class TFileStream : public TStream {
public:
    // Raises EFOpenError "Cannot open file "name". <reason>" on failure.
    TFileStream(const std::string& AFileName, TFileMode AMode);
    std::string ClassName() const override { return "TFileStream"; }
    ~TFileStream() override;
    int64_t Read(void* ABuffer, int64_t ACount) override;
    int64_t Write(const void* ABuffer, int64_t ACount) override;
    int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
    void SetSize(int64_t ANewSize) override;

private:
    int FHandle = -1;
};

// A read-only stream over a resource of a module. Raises EResNotFound
// "Resource NAME not found" when the module has no such resource.
class TResourceStream : public TCustomMemoryStream {
public:
    TResourceStream(Windows::HINSTANCE AInstance, const std::string& AResName, const char* AResType);
};

// ---------------------------------------------------------------------------
// Form files (text form format)
// ---------------------------------------------------------------------------

// Reads a whole form file. With AInstance, the top object is read into it (its
// class must match); otherwise it is created by class name with owner AOwner.
// Children are owned by the root and placed with SetParentComponent; references
// by name are resolved after the whole text is read, then Loaded runs on every
// component read. Raises EReadError naming the line and the property on any
// error, and then destroys every component the read created.
// A child block may start with `inherited` instead of `object`: it then adjusts
// the component of that name its owner already has (one its constructor made)
// rather than creating one. `inline` reads like `object`.
TComponent* ReadComponentText(const std::string& AText, TComponent* AInstance = nullptr,
                              TComponent* AOwner = nullptr);
// Writes a component, its published properties (those equal to their default
// clause, or not stored, or empty binary, left out) and its children as a form file.
std::string WriteComponentText(TComponent* ARoot);

// References to components of another root (`InputMenu = Form2.PopupMenu1`) are
// resolved through finders that the units owning top-level components (forms,
// data modules) register; FindGlobalComponent asks each in turn.
using TFindGlobalComponent = TComponent* (*)(const std::string& AName);
void RegisterFindGlobalComponentProc(TFindGlobalComponent AProc);
void UnregisterFindGlobalComponentProc(TFindGlobalComponent AProc);
TComponent* FindGlobalComponent(const std::string& AName);

// ---------------------------------------------------------------------------
// Windows for non-visual components
// ---------------------------------------------------------------------------

// A message-only window (timers, posted messages) whose messages go to AMethod,
// from the first one after the window is made; what AMethod does not handle it
// passes to DefWindowProcA itself. Raises SysUtils::EOSError when no window can be made.
Windows::HWND AllocateHWnd(Windows::TWndMethod AMethod);
// Destroys such a window; AMethod hears nothing more from it (not even WM_DESTROY).
void DeallocateHWnd(Windows::HWND AWindow);

}  // namespace Classes

// ---------------------------------------------------------------------------
// Template definitions
// ---------------------------------------------------------------------------
namespace Classes {
template <class C, class F>
TClassInfo MakeClassInfo(const char* AName, F ARegister) {
    TClassInfo Info;
    Info.Name = AName;
    if constexpr (requires { C::inherited::StaticClass(); }) {
        Info.Parent = C::inherited::StaticClass();
    }
    if constexpr (std::is_base_of_v<TComponent, C> && !std::is_abstract_v<C> &&
                  std::is_constructible_v<C, TComponent*>) {
        Info.Create = [](TComponent* AOwner) -> TComponent* { return new C(AOwner); };
    }
    TPropertyTable<C> Table(Info);
    ARegister(Table);
    return Info;
}
}  // namespace Classes

TOVREN_PUBLIC_END
