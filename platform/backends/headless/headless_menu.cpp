// The menu chooser: tests answer the popup menus TrackPopupMenu shows, through
// the window layer's popup menu observer, which SetBackend and
// ShutdownWindowLayer remove with the backend.
#include "platform/backends/headless/headless.h"
#include "platform/user_internal.h"

namespace Windows::Headless {

void SetMenuChooser(TMenuChooser AChooser) {
    if (!Active()) return;
    User::TPopupMenuObserver Observer;
    if (AChooser)
        Observer = [Chooser = std::move(AChooser)](HMENU AMenu, HWND APopup, POINT ATopLeft) -> std::optional<UINT> {
            const UINT Choice = Chooser(TMenuRequest{AMenu, APopup, ATopLeft.x, ATopLeft.y});
            if (Choice == MenuInteractive) return std::nullopt;
            return Choice;
        };
    User::State().PopupMenuObserver = std::move(Observer);
}

}  // namespace Windows::Headless
