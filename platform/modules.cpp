// The list of loaded modules and their localised resource modules.
#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/modules.h"

namespace System {

namespace {

struct TModuleEntry {
    Windows::HINSTANCE Instance = 0;
    Windows::HINSTANCE ResInstance = 0;  // the resource module, 0 while there is none
    void* ResHandle = nullptr;           // its dlopen handle
};

struct TModuleList {
    std::mutex Lock;
    std::vector<TModuleEntry> Entries;  // in registration order
};

// Never destroyed: modules unregister while static objects go.
TModuleList& Modules() {
    static auto* L = new TModuleList;
    return *L;
}

Windows::HINSTANCE ExecutableModule() {
    static const Windows::HINSTANCE Main =
        Windows::ModuleFromAddress(reinterpret_cast<const void*>(getauxval(AT_PHDR)));
    return Main;
}

std::vector<TModuleEntry>::iterator Find(TModuleList& AList, Windows::HINSTANCE AModule) {
    return std::find_if(AList.Entries.begin(), AList.Entries.end(),
                        [&](const TModuleEntry& E) { return E.Instance == AModule; });
}

// The language's two forms, "ll_CC" and "ll" (one when they are the same), from
// the environment; empty for none.
std::vector<std::string> Languages() {
    std::string Lang;
    for (const char* Name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* Value = std::getenv(Name);
        if (Value && *Value) {
            Lang = Value;
            break;
        }
    }
    // The name goes into a file name: anything but a locale name's usual
    // characters ("de_DE.UTF-8@euro", "sr-Latn") is no language, as "C" is.
    const auto LocaleCharacter = [](char C) {
        return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' || C == '-' ||
               C == '.' || C == '@';
    };
    if (!std::all_of(Lang.begin(), Lang.end(), LocaleCharacter)) return {};
    Lang = Lang.substr(0, Lang.find_first_of(".@"));
    if (Lang.empty() || Lang == "C" || Lang == "POSIX") return {};
    std::vector<std::string> Result{Lang};
    const size_t Underscore = Lang.find('_');
    if (Underscore != std::string::npos && Underscore > 0) Result.push_back(Lang.substr(0, Underscore));
    return Result;
}

// The HINSTANCE of a module opened by dlopen: the base its dynamic section lies in.
Windows::HINSTANCE InstanceOfHandle(void* AHandle) {
    link_map* Map = nullptr;
    if (dlinfo(AHandle, RTLD_DI_LINKMAP, &Map) != 0 || Map == nullptr) return 0;
    return Windows::ModuleFromAddress(Map->l_ld);
}

}  // namespace

void RegisterModule(Windows::HINSTANCE AModule) {
    TModuleList& L = Modules();
    std::lock_guard Guard(L.Lock);
    if (Find(L, AModule) == L.Entries.end()) L.Entries.push_back({AModule, 0, nullptr});
}

void UnregisterModule(Windows::HINSTANCE AModule) {
    void* ResHandle = nullptr;
    {
        TModuleList& L = Modules();
        std::lock_guard Guard(L.Lock);
        auto It = Find(L, AModule);
        if (It == L.Entries.end()) return;
        ResHandle = It->ResHandle;
        L.Entries.erase(It);
    }
    // Outside the lock: the module's resource table unregisters as it goes.
    if (ResHandle) dlclose(ResHandle);
}

std::vector<Windows::HINSTANCE> EnumModules() {
    std::vector<Windows::HINSTANCE> Result{ExecutableModule()};
    TModuleList& L = Modules();
    std::lock_guard Guard(L.Lock);
    for (const TModuleEntry& E : L.Entries)
        if (E.Instance != Result.front()) Result.push_back(E.Instance);
    return Result;
}

Windows::HINSTANCE FindResourceHInstance(Windows::HINSTANCE AModule) {
    if (AModule == 0) AModule = ExecutableModule();
    TModuleList& L = Modules();
    std::lock_guard Guard(L.Lock);
    auto It = Find(L, AModule);
    if (It != L.Entries.end() && It->ResInstance != 0) return It->ResInstance;
    return AModule;
}

std::vector<std::string> ResourceModuleCandidates(const std::string& AModuleFile) {
    std::vector<std::string> Result;
    for (const std::string& Lang : Languages()) Result.push_back(AModuleFile + "." + Lang);
    return Result;
}

Windows::HINSTANCE LoadResourceModule(Windows::HINSTANCE AModule, const std::string& AModuleFile) {
    {
        TModuleList& L = Modules();
        std::lock_guard Guard(L.Lock);
        if (Find(L, AModule) == L.Entries.end()) return 0;
    }
    void* Handle = nullptr;
    for (const std::string& File : ResourceModuleCandidates(AModuleFile)) {
        if (access(File.c_str(), F_OK) != 0) continue;
        Handle = dlopen(File.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (Handle) break;
    }
    if (!Handle) return 0;
    const Windows::HINSTANCE Instance = InstanceOfHandle(Handle);
    void* Previous = nullptr;
    {
        TModuleList& L = Modules();
        std::lock_guard Guard(L.Lock);
        auto It = Find(L, AModule);
        if (It == L.Entries.end() || Instance == 0) {
            Previous = Handle;
        } else {
            Previous = It->ResHandle;
            It->ResHandle = Handle;
            It->ResInstance = Instance;
        }
    }
    if (Previous) dlclose(Previous);
    return Previous == Handle ? 0 : Instance;
}

}  // namespace System
