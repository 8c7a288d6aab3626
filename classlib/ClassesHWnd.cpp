// AllocateHWnd and DeallocateHWnd: message-only windows for components that
// have no window of their own.
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "classlib/Classes.h"

namespace Classes {

namespace {
struct TTarget {
    Windows::TWndMethod Method;
    std::atomic<Windows::HWND> Window{0};
    // The method gets messages only between the end of creation and DeallocateHWnd:
    // before, the caller does not know the window yet; after, it may be going away.
    std::atomic<bool> Active{false};
};

std::mutex GLock;
std::unordered_map<Windows::HWND, std::shared_ptr<TTarget>> GTargets;
}  // namespace

Windows::HWND AllocateHWnd(Windows::TWndMethod AMethod) {
    auto Target = std::make_shared<TTarget>();
    Target->Method = std::move(AMethod);
    Windows::TCreateParams Params;
    Params.WndParent = Windows::HWND_MESSAGE;
    const Windows::HWND Window = Windows::CreateWindowExA(Params, [Target](Messages::TMessage& AMessage) {
        if (AMessage.Msg == Messages::WM_NCCREATE && AMessage.LParam != 0)
            Target->Window = reinterpret_cast<const Windows::TCreateWindowInfo*>(AMessage.LParam)->Window;
        if (Target->Active.load() && Target->Method)
            Target->Method(AMessage);
        else
            AMessage.Result = Windows::DefWindowProcA(Target->Window.load(), AMessage.Msg, AMessage.WParam,
                                                      AMessage.LParam);
    });
    if (Window == 0)
        throw SysUtils::EOSError(SysUtils::Format("Cannot create a window (error %u)",
                                                  static_cast<unsigned>(Windows::GetLastError())));
    Target->Window = Window;
    {
        std::lock_guard<std::mutex> Guard(GLock);
        GTargets[Window] = Target;
    }
    Target->Active = true;
    return Window;
}

void DeallocateHWnd(Windows::HWND AWindow) {
    std::shared_ptr<TTarget> Target;
    {
        std::lock_guard<std::mutex> Guard(GLock);
        auto It = GTargets.find(AWindow);
        if (It == GTargets.end()) return;
        Target = std::move(It->second);
        GTargets.erase(It);
    }
    Target->Active = false;
    Windows::DestroyWindow(AWindow);
}

}  // namespace Classes
