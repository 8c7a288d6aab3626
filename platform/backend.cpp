// The backend registry: backends known by name, and the choice of one at run
// time. The backends compiled into the run-time library are known from the
// start (a static library would drop an object file that only registers
// itself); others may register later.
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/exceptions.h"
#include "platform/backend.h"
#include "platform/backends/headless/headless.h"
#ifdef TOVREN_HAVE_X11
#include "platform/backends/x11/x11_backend.h"
#endif
#ifdef TOVREN_HAVE_WAYLAND
#include "platform/backends/wayland/wayland_backend.h"
#endif

namespace Windows::Backend {
namespace {

struct TRegistry {
    std::mutex Mutex;
    std::map<std::string, TBackendFactory> Factories;
    TRegistry() {
        Factories["headless"] = [] { return Headless::CreateBackend(); };
#ifdef TOVREN_HAVE_X11
        Factories["x11"] = [] { return CreateX11Backend(); };
#endif
#ifdef TOVREN_HAVE_WAYLAND
        Factories["wayland"] = [] { return CreateWaylandBackend(); };
#endif
    }
};

TRegistry& Registry() {
    static TRegistry* Instance = new TRegistry;
    return *Instance;
}

TBackendFactory FactoryFor(const std::string& AName) {
    TRegistry& R = Registry();
    std::lock_guard Lock(R.Mutex);
    auto It = R.Factories.find(AName);
    return It == R.Factories.end() ? TBackendFactory() : It->second;
}

std::string KnownNames() {
    TRegistry& R = Registry();
    std::lock_guard Lock(R.Mutex);
    std::string Names;
    for (const auto& [Name, Factory] : R.Factories) Names += (Names.empty() ? "" : ", ") + Name;
    return Names;
}

}  // namespace

void RegisterBackend(const std::string& AName, TBackendFactory AFactory) {
    TRegistry& R = Registry();
    std::lock_guard Lock(R.Mutex);
    if (AFactory)
        R.Factories[AName] = std::move(AFactory);
    else
        R.Factories.erase(AName);
}

std::unique_ptr<IBackend> CreateBackend(const std::string& AName) {
    TBackendFactory Factory = FactoryFor(AName);
    if (!Factory)
        throw SysUtils::EDisplayError("Unknown display backend '" + AName + "' (known: " + KnownNames() + ")");
    std::unique_ptr<IBackend> Backend;
    try {
        Backend = Factory();
    } catch (const SysUtils::EDisplayError&) {
        throw;
    } catch (const SysUtils::Exception& E) {
        throw SysUtils::EDisplayError(E.Message());
    }
    if (!Backend) throw SysUtils::EDisplayError("The display backend '" + AName + "' could not be started");
    return Backend;
}

// The headless backend shows nothing: a program that ended up there without
// asking would run invisibly, so it is used only when named.
std::unique_ptr<IBackend> CreateBackend() {
    const char* Named = std::getenv("TOVREN_BACKEND");
    if (Named && *Named) return CreateBackend(std::string(Named));
    const bool HasWayland = static_cast<bool>(FactoryFor("wayland"));
    const std::string Advice =
        std::string("set DISPLAY to an X display to show windows on (for example DISPLAY=:0)") +
        (HasWayland ? ", or WAYLAND_DISPLAY to a Wayland compositor's socket (for example WAYLAND_DISPLAY=wayland-0)"
                    : "") +
        ", or TOVREN_BACKEND=headless to run without a display";
    // Wayland first where a compositor answers (a Wayland desktop sets DISPLAY
    // too, for XWayland), then X11.
    std::string Reasons;
    auto TryOpen = [&](const char* AName) -> std::unique_ptr<IBackend> {
        try {
            return CreateBackend(std::string(AName));
        } catch (const SysUtils::EDisplayError& E) {
            Reasons += (Reasons.empty() ? "" : "; ") + E.Message();
            return nullptr;
        }
    };
    const bool HasX11 = static_cast<bool>(FactoryFor("x11"));
    const char* WaylandDisplay = std::getenv("WAYLAND_DISPLAY");
    if (HasWayland && WaylandDisplay && *WaylandDisplay)
        if (auto Backend = TryOpen("wayland")) return Backend;
    if (HasX11)
        if (auto Backend = TryOpen("x11")) return Backend;
    if (!HasX11 && !HasWayland)
        throw SysUtils::EDisplayError("No display to show windows on: this program has no display backend but "
                                      "'headless'; " + Advice);
    if (Reasons.empty()) Reasons = "WAYLAND_DISPLAY is not set, and this program has no X11 backend";
    throw SysUtils::EDisplayError("No display to show windows on (" + Reasons + "): " + Advice);
}

}  // namespace Windows::Backend
