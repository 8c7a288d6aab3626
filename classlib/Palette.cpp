// Component palette pages.
#include <algorithm>
#include <mutex>
#include <utility>

#include "Classes.h"

namespace Classes {

namespace {
// Lock guards Pages. Pages stay in order of first registration, and each keeps the spelling of the
// name it was first given, since later lookups match without regard to ASCII case.
struct TPalette {
    std::mutex Lock;
    std::vector<std::pair<std::string, std::vector<TClass>>> Pages;
};

// A function-local static is built on the first call, so registration works even from another
// unit's static initializers.
TPalette& Palette() {
    static TPalette P;
    return P;
}
}  // namespace

void RegisterComponents(const std::string& APage, std::initializer_list<TClass> AClasses) {
    // Classes are registered before the palette lock is taken, so it is not held during that work.
    for (TClass C : AClasses) RegisterClass(C);
    TPalette& P = Palette();
    std::lock_guard Lock(P.Lock);
    auto Page = std::find_if(P.Pages.begin(), P.Pages.end(),
                             [&](const auto& E) { return SysUtils::SameText(E.first, APage); });
    if (Page == P.Pages.end()) {
        P.Pages.emplace_back(APage, std::vector<TClass>{});
        Page = std::prev(P.Pages.end());
    }
    for (TClass C : AClasses) {
        // Null entries and classes already on the page are skipped, so repeating a registration
        // changes nothing.
        if (C && std::find(Page->second.begin(), Page->second.end(), C) == Page->second.end()) {
            Page->second.push_back(C);
        }
    }
}

std::vector<TClass> ComponentsOnPage(const std::string& APage) {
    TPalette& P = Palette();
    std::lock_guard Lock(P.Lock);
    for (const auto& E : P.Pages) {
        if (SysUtils::SameText(E.first, APage)) return E.second;
    }
    return {};
}

std::vector<std::string> PalettePages() {
    TPalette& P = Palette();
    std::lock_guard Lock(P.Lock);
    std::vector<std::string> Result;
    for (const auto& E : P.Pages) Result.push_back(E.first);
    return Result;
}

namespace Detail {
void RemoveModuleFromPalette(Windows::HINSTANCE AModule) {
    TPalette& P = Palette();
    std::lock_guard Lock(P.Lock);
    for (auto& [Page, Members] : P.Pages)
        std::erase_if(Members, [&](TClass C) { return Windows::ModuleFromAddress(C) == AModule; });
    // Must follow the member sweep: it drops the pages that sweep emptied.
    std::erase_if(P.Pages, [](const auto& E) { return E.second.empty(); });
}
}  // namespace Detail

}  // namespace Classes
