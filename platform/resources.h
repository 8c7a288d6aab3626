// Modules and the resources compiled into them.
#pragma once

#include <cstddef>

#include "platform/types.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Windows {

using HRSRC = uintptr_t;
// Resource types (the values are the system's).
inline const char* const RT_BITMAP = reinterpret_cast<const char*>(2);
inline const char* const RT_RCDATA = reinterpret_cast<const char*>(10);
// An icon: unlike the system, which splits an icon file into one RT_ICON
// resource per image and a directory of them, we keep the whole icon (.ico)
// file as the group resource, and there is no RT_ICON.
inline const char* const RT_GROUP_ICON = reinterpret_cast<const char*>(14);

// The module whose code or data contains the address.
HINSTANCE ModuleFromAddress(const void* AAddress);
// One resource as compiled into a module.
struct TResourceEntry {
    const char* Name;
    const char* Type;  // RT_BITMAP, RT_RCDATA, RT_GROUP_ICON or a type name
    const BYTE* Data;
    size_t Size;
};
// Called by the resource table a module carries (generated at build time).
void RegisterModuleResources(HINSTANCE AModule, const TResourceEntry* AEntries, size_t ACount);
void UnregisterModuleResources(HINSTANCE AModule);
// Names match without regard to case. Returns 0 (ERROR_RESOURCE_NAME_NOT_FOUND) when absent.
HRSRC FindResourceA(HINSTANCE AModule, const char* AName, const char* AType);
const void* LockResource(HRSRC AResource);
DWORD SizeofResource(HINSTANCE AModule, HRSRC AResource);

}  // namespace Windows

namespace System {
// The module holding the calling code: each module compiles its own copy of this
// function (hidden visibility), so the address it takes lies in that module.
[[gnu::visibility("hidden")]] inline Windows::HINSTANCE HInstanceOfThisModule() {
    static const char Anchor = 0;
    return Windows::ModuleFromAddress(&Anchor);
}
}  // namespace System
#define HInstance (::System::HInstanceOfThisModule())

TOVREN_PUBLIC_END
