// Root object, exceptions, small value types and event delegates of the class library.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include "platform/exceptions.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Classes {
struct TClassInfo;
using TClass = const TClassInfo*;
}  // namespace Classes

namespace System {

// Root of every class-library object that takes part in streaming or events.
class TObject {
public:
    virtual ~TObject() = default;
    // The class's own name ("TComponent", "TBitmap", ...).
    virtual std::string ClassName() const { return "TObject"; }
    // Metaclass of the object's dynamic class (registered classes only; TObject has none).
    virtual Classes::TClass ClassType() const { return nullptr; }
    bool InheritsFrom(Classes::TClass AClass) const;
    // Deletes the object; a null object is fine (call through FreeAndNil or ptr->Free()).
    void Free() { delete this; }
};

template <class T>
void FreeAndNil(T*& AObject) {
    T* Obj = AObject;
    AObject = nullptr;
    delete Obj;
}

// A set of enumeration values (ordinals 0..63), as the class library's `set of` types.
template <class E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> AItems) {
        for (E Item : AItems) Include(Item);
    }
    static constexpr TSet FromBits(uint64_t ABits) {
        TSet S;
        S.FBits = ABits;
        return S;
    }
    constexpr uint64_t Bits() const { return FBits; }
    constexpr bool Contains(E AItem) const { return (FBits >> Ordinal(AItem)) & 1u; }
    constexpr TSet& Include(E AItem) {
        FBits |= uint64_t(1) << Ordinal(AItem);
        return *this;
    }
    constexpr TSet& Exclude(E AItem) {
        FBits &= ~(uint64_t(1) << Ordinal(AItem));
        return *this;
    }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr TSet operator+(TSet AOther) const { return FromBits(FBits | AOther.FBits); }
    constexpr TSet operator-(TSet AOther) const { return FromBits(FBits & ~AOther.FBits); }
    constexpr TSet operator*(TSet AOther) const { return FromBits(FBits & AOther.FBits); }
    constexpr bool operator==(const TSet&) const = default;

private:
    static constexpr unsigned Ordinal(E AItem) { return static_cast<unsigned>(AItem) & 63u; }
    uint64_t FBits = 0;
};

// An event handler: empty when unset, otherwise bound to an object and one of its
// member functions (or to any callable, for code that has no object to bind).
template <class Sig>
class TMethod;

template <class R, class... A>
class TMethod<R(A...)> {
public:
    TMethod() = default;
    TMethod(std::nullptr_t) {}
    template <class C, class M>
    TMethod(C* AObject, R (M::*AMember)(A...))
        : FData(static_cast<const void*>(AObject)),
          FCall([AObject, AMember](A... AArgs) -> R { return (AObject->*AMember)(std::forward<A>(AArgs)...); }) {}
    template <class F, class = std::enable_if_t<std::is_invocable_r_v<R, F&, A...> &&
                                                !std::is_same_v<std::decay_t<F>, TMethod>>>
    TMethod(F AFunc) : FCall(std::move(AFunc)) {}

    explicit operator bool() const { return static_cast<bool>(FCall); }
    bool Assigned() const { return static_cast<bool>(FCall); }
    // The object the handler is bound to (null for unbound or callable handlers).
    const void* Data() const { return FData; }
    R operator()(A... AArgs) const { return FCall(std::forward<A>(AArgs)...); }
    void Clear() {
        FData = nullptr;
        FCall = nullptr;
    }

private:
    const void* FData = nullptr;
    std::function<R(A...)> FCall;
};

using TNotifyEvent = TMethod<void(TObject* Sender)>;

}  // namespace System

namespace SysUtils {
TOVREN_EXCEPTION(EConvertError, Exception);
TOVREN_EXCEPTION(EOutOfMemory, Exception);
TOVREN_EXCEPTION(EInvalidPointer, Exception);
TOVREN_EXCEPTION(EInvalidOperation, Exception);
TOVREN_EXCEPTION(EOSError, Exception);
TOVREN_EXCEPTION(ERangeError, Exception);
TOVREN_EXCEPTION(EAbort, Exception);

// printf-style formatting for messages.
std::string Format(const char* AFormat, ...) __attribute__((format(printf, 1, 2)));
std::string UpperCase(const std::string& S);
std::string LowerCase(const std::string& S);
bool SameText(const std::string& A, const std::string& B);
// True for a Pascal identifier: a letter or '_' followed by letters, digits and '_'.
bool IsValidIdent(const std::string& AIdent);
}  // namespace SysUtils

TOVREN_PUBLIC_END
