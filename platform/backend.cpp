// The backend registry: backends known by name, and the choice of one at run
// time. The headless backend is built in (it is always linked, and a static
// library would drop an object file that only registers itself); others, such
// as X11, register when their library starts.
#include <cstdlib>
#include <map>
#include <mutex>

#include "classlib/SysUtils.h"
#include "platform/backend.h"
#include "platform/backends/headless/Headless.h"

namespace Windows::Backend {
namespace {

struct TRegistry {
    std::mutex Mutex;
    std::map<std::string, TBackendFactory> Factories;
    TRegistry() { Factories["headless"] = [] { return Headless::CreateBackend(); }; }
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
        throw SysUtils::Exception("Unknown display backend '" + AName + "' (known: " + KnownNames() + ")");
    std::unique_ptr<IBackend> Backend = Factory();
    if (!Backend) throw SysUtils::Exception("The display backend '" + AName + "' could not be started");
    return Backend;
}

std::unique_ptr<IBackend> CreateBackend() {
    const char* Named = std::getenv("TOVREN_BACKEND");
    if (Named && *Named) return CreateBackend(std::string(Named));
    const char* Display = std::getenv("DISPLAY");
    // A program built without the X11 backend still runs where DISPLAY is set.
    if (Display && *Display && FactoryFor("x11")) return CreateBackend("x11");
    return CreateBackend("headless");
}

}  // namespace Windows::Backend
