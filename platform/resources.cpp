// Modules and the resources compiled into them.
//
// Every module (executable or shared library) registers its resource table from
// a static constructor, which may run before anything else in the process, so
// the registry is created on first use and never destroyed.
#include <dlfcn.h>
#include <strings.h>
#include <sys/auxv.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/windows.h"

namespace Windows {

namespace {

struct TRegistry {
    std::mutex Mutex;
    // Entries are copied into blocks that never move while registered, so an
    // HRSRC (the address of one) stays valid until its module unregisters.
    std::map<HINSTANCE, std::vector<std::unique_ptr<std::vector<TResourceEntry>>>> Modules;
};

TRegistry& Registry() {
    static auto* R = new TRegistry;
    return *R;
}

// Resource names and types below this value are numbers, not strings.
bool IsIntResource(const char* AName) { return reinterpret_cast<uintptr_t>(AName) < 0x10000; }

bool SameId(const char* A, const char* B) {
    if (IsIntResource(A) || IsIntResource(B)) return A == B;
    return strcasecmp(A, B) == 0;
}

HINSTANCE MainModule() {
    static const HINSTANCE Main = ModuleFromAddress(reinterpret_cast<const void*>(getauxval(AT_PHDR)));
    return Main;
}

// The entry an HRSRC names, and its module; null for anything we did not hand out.
const TResourceEntry* FindEntry(TRegistry& ARegistry, HRSRC AResource, HINSTANCE* AModule = nullptr) {
    for (const auto& [Module, Blocks] : ARegistry.Modules)
        for (const auto& Block : Blocks) {
            uintptr_t First = reinterpret_cast<uintptr_t>(Block->data());
            uintptr_t End = First + Block->size() * sizeof(TResourceEntry);
            if (AResource >= First && AResource < End && (AResource - First) % sizeof(TResourceEntry) == 0) {
                if (AModule) *AModule = Module;
                return reinterpret_cast<const TResourceEntry*>(AResource);
            }
        }
    return nullptr;
}

}  // namespace

HINSTANCE ModuleFromAddress(const void* AAddress) {
    Dl_info Info;
    if (!AAddress || dladdr(AAddress, &Info) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return reinterpret_cast<HINSTANCE>(Info.dli_fbase);
}

void RegisterModuleResources(HINSTANCE AModule, const TResourceEntry* AEntries, size_t ACount) {
    TRegistry& R = Registry();
    auto Block = std::make_unique<std::vector<TResourceEntry>>(AEntries, AEntries + ACount);
    std::lock_guard Lock(R.Mutex);
    R.Modules[AModule].push_back(std::move(Block));
}

void UnregisterModuleResources(HINSTANCE AModule) {
    TRegistry& R = Registry();
    std::lock_guard Lock(R.Mutex);
    R.Modules.erase(AModule);
}

HRSRC FindResourceA(HINSTANCE AModule, const char* AName, const char* AType) {
    if (!AName || !AType) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Module 0 means the executable, as it does for the system this stands in for.
    if (AModule == 0) AModule = MainModule();
    TRegistry& R = Registry();
    std::lock_guard Lock(R.Mutex);
    auto It = R.Modules.find(AModule);
    if (It != R.Modules.end())
        for (const auto& Block : It->second)
            for (const TResourceEntry& Entry : *Block)
                if (SameId(Entry.Type, AType) && SameId(Entry.Name, AName)) return reinterpret_cast<HRSRC>(&Entry);
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
}

const void* LockResource(HRSRC AResource) {
    TRegistry& R = Registry();
    std::lock_guard Lock(R.Mutex);
    const TResourceEntry* Entry = FindEntry(R, AResource);
    if (!Entry) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return Entry->Data;
}

DWORD SizeofResource(HINSTANCE AModule, HRSRC AResource) {
    if (AModule == 0) AModule = MainModule();
    TRegistry& R = Registry();
    std::lock_guard Lock(R.Mutex);
    HINSTANCE Owner = 0;
    const TResourceEntry* Entry = FindEntry(R, AResource, &Owner);
    if (!Entry || Owner != AModule) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return DWORD(Entry->Size);
}

}  // namespace Windows
