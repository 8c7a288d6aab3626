/*
 * Tests an object's class against a metaclass, formats messages, and folds, compares and checks
 * ASCII names. The text helpers share no state and ignore the locale: results depend on the
 * arguments alone, except where printf formatting itself consults the locale. SameText folds
 * characters in place of calling UpperCase, so it allocates nothing.
 */
#include "classlib/SysUtils.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "classlib/Classes.h"

namespace System {

bool TObject::InheritsFrom(Classes::TClass AClass) const {
    Classes::TClass Own = ClassType();
    // An object without a metaclass, or a null AClass, gives false.
    return Own != nullptr && AClass != nullptr && Own->InheritsFrom(AClass);
}

}  // namespace System

namespace SysUtils {

std::string Format(const char* AFormat, ...) {
    char Small[256];
    va_list Args;
    va_start(Args, AFormat);
    int Needed = std::vsnprintf(Small, sizeof(Small), AFormat, Args);
    va_end(Args);
    if (Needed < 0) return std::string();
    // Needed excludes the terminator: 255 characters still fit in Small, while 256 take a second
    // pass with a 257-byte buffer.
    if (static_cast<size_t>(Needed) < sizeof(Small)) return std::string(Small, static_cast<size_t>(Needed));
    std::vector<char> Big(static_cast<size_t>(Needed) + 1);
    // The first pass used up Args, so the list must be started again.
    va_start(Args, AFormat);
    std::vsnprintf(Big.data(), Big.size(), AFormat, Args);
    va_end(Args);
    return std::string(Big.data(), static_cast<size_t>(Needed));
}

// Only ASCII letters change: names and identifiers are ASCII, and the bytes of
// UTF-8 sequences must pass through untouched.
std::string UpperCase(const std::string& S) {
    std::string R = S;
    for (char& C : R)
        if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
    return R;
}

std::string LowerCase(const std::string& S) {
    std::string R = S;
    for (char& C : R)
        if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
    return R;
}

bool SameText(const std::string& A, const std::string& B) {
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I) {
        char X = A[I], Y = B[I];
        if (X >= 'a' && X <= 'z') X = static_cast<char>(X - 'a' + 'A');
        if (Y >= 'a' && Y <= 'z') Y = static_cast<char>(Y - 'a' + 'A');
        if (X != Y) return false;
    }
    return true;
}

bool IsValidIdent(const std::string& AIdent) {
    if (AIdent.empty()) return false;
    auto IsAlpha = [](char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; };
    // The loop below accepts digits, so the first character is checked separately: "A1" passes,
    // "1A" fails.
    if (!IsAlpha(AIdent[0])) return false;
    for (char C : AIdent)
        if (!IsAlpha(C) && !(C >= '0' && C <= '9')) return false;
    return true;
}

}  // namespace SysUtils
