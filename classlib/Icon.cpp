// TIcon: an icon read from a module's resources, kept as a platform icon.
#include "classlib/Graphics.h"

namespace Graphics {

TOVREN_IMPLEMENT_CLASS_NOPROPS(TIcon)

TIcon::~TIcon() {
    if (FHandle != 0) Windows::DestroyIcon(FHandle);
}

void TIcon::SetHandle(Windows::HICON AValue) {
    if (AValue == FHandle) return;
    int Width = 0, Height = 0;
    if (AValue != 0 && !Windows::GetIconPixels(AValue, &Width, &Height, nullptr))
        throw EInvalidGraphic("Icon handle is not valid");
    // The old icon goes after OnChange, so that whoever shows it can take the new one first.
    const Windows::HICON Old = FHandle;
    FHandle = AValue;
    FWidth = Width;
    FHeight = Height;
    try {
        if (FOnChange) FOnChange(this);
    } catch (...) {
        if (Old != 0) Windows::DestroyIcon(Old);
        throw;
    }
    if (Old != 0) Windows::DestroyIcon(Old);
}

Windows::HICON TIcon::ReleaseHandle() {
    const Windows::HICON Result = FHandle;
    FHandle = 0;
    FWidth = 0;
    FHeight = 0;
    if (Result != 0 && FOnChange) FOnChange(this);
    return Result;
}

void TIcon::LoadFromResourceName(Windows::HINSTANCE AInstance, const std::string& AName) {
    if (Windows::FindResourceA(AInstance, AName.c_str(), Windows::RT_GROUP_ICON) == 0)
        throw Classes::EResNotFound(SysUtils::Format("Resource %s not found", AName.c_str()));
    const Windows::HICON Loaded = Windows::LoadIconA(AInstance, AName.c_str());
    if (Loaded == 0) throw EInvalidGraphic("Icon image is not valid");
    SetHandle(Loaded);
}

}  // namespace Graphics
