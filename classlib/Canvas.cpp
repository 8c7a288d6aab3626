// TCanvas: drawing through a device context with the canvas's own font, pen and brush.
#include "Graphics.h"

namespace Graphics {

// Draws on a Windows device context and selects the canvas's own font, pen and brush into it only
// when a call needs them. FState records which of these are in place in FHandle, and RequiredState
// adds what is missing. Drawing then runs between Changing and Changed, after RequiredState, so a
// canvas that gets no context raises before OnChanging is called. The context's original objects
// are kept and put back before the handle is replaced or dropped.
TOVREN_IMPLEMENT_CLASS_NOPROPS(TCanvas)

TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>()) {
    FFont->SetOnChange(System::TNotifyEvent(this, &TCanvas::FontChanged));
    FBrush->SetOnChange(System::TNotifyEvent(this, &TCanvas::BrushChanged));
    FPen->SetOnChange(System::TNotifyEvent(this, &TCanvas::PenChanged));
}

TCanvas::~TCanvas() {
    // A context still set belongs to someone else and outlives us: leave it with its own objects.
    if (FHandle != 0) DeselectHandles();
    FHandle = 0;
}

Windows::HDC TCanvas::Handle() {
    RequiredState({csHandleValid});
    return FHandle;
}

void TCanvas::SetHandle(Windows::HDC AValue) {
    if (AValue == FHandle) return;
    // Must run before FHandle changes, because the old objects go back into the context that
    // FHandle names. The state set below then holds no tool flags, so the next drawing call
    // selects the tools into the new context.
    if (FHandle != 0) DeselectHandles();
    FHandle = AValue;
    FState = AValue != 0 ? TCanvasState{csHandleValid} : TCanvasState{};
    // A canvas draws colour bitmaps: shrinking one keeps whole source pixels
    // rather than merging them as a raw device context does.
    if (AValue != 0) Windows::SetStretchBltMode(AValue, Windows::COLORONCOLOR);
}

void TCanvas::RequiredState(TCanvasState AState) {
    // Only the missing part is done: with the handle and font valid, a TextOut asking for handle,
    // font and brush leaves just csBrushValid, so the font is not selected again.
    const TCanvasState Needed = AState - FState;
    if (Needed.Empty()) return;
    if (Needed.Contains(csHandleValid)) {
        CreateHandle();
        if (FHandle == 0) throw SysUtils::EInvalidOperation("Canvas does not allow drawing");
    }
    if (Needed.Contains(csFontValid)) {
        // SelectObject returns the object it displaces; here that is the context's own font, which
        // DeselectHandles needs later.
        FOldFont = Windows::SelectObject(FHandle, FFont->Handle());
        Windows::SetTextColor(FHandle, ColorToRGB(FFont->Color()) & 0xFFFFFFu);
        FState.Include(csFontValid);
    }
    if (Needed.Contains(csPenValid)) {
        FOldPen = Windows::SelectObject(FHandle, FPen->Handle());
        FState.Include(csPenValid);
    }
    if (Needed.Contains(csBrushValid)) {
        FOldBrush = Windows::SelectObject(FHandle, FBrush->Handle());
        FState.Include(csBrushValid);
    }
}

void TCanvas::DeselectHandles() {
    if (FHandle == 0) return;
    if (FState.Contains(csFontValid) && FOldFont != 0) Windows::SelectObject(FHandle, FOldFont);
    if (FState.Contains(csPenValid) && FOldPen != 0) Windows::SelectObject(FHandle, FOldPen);
    if (FState.Contains(csBrushValid) && FOldBrush != 0) Windows::SelectObject(FHandle, FOldBrush);
    FOldFont = FOldPen = FOldBrush = 0;
    FState.Exclude(csFontValid).Exclude(csPenValid).Exclude(csBrushValid);
}

// The tool deletes its old object right after this returns, so the new one goes
// in now rather than at the next drawing call.
void TCanvas::FontChanged(System::TObject*) {
    if (!FState.Contains(csFontValid)) return;
    // The result is dropped on purpose: it is the canvas's previous font, and FOldFont must keep
    // the context's original one.
    Windows::SelectObject(FHandle, FFont->Handle());
    Windows::SetTextColor(FHandle, ColorToRGB(FFont->Color()) & 0xFFFFFFu);
}

void TCanvas::BrushChanged(System::TObject*) {
    if (FState.Contains(csBrushValid)) Windows::SelectObject(FHandle, FBrush->Handle());
}

void TCanvas::PenChanged(System::TObject*) {
    if (FState.Contains(csPenValid)) Windows::SelectObject(FHandle, FPen->Handle());
}

void TCanvas::Changing() {
    if (FOnChanging) FOnChanging(this);
}

void TCanvas::Changed() {
    if (FOnChange) FOnChange(this);
}

TColor TCanvas::Pixels(int X, int Y) {
    RequiredState({csHandleValid});
    // GetPixel gives CLR_INVALID for a point outside the clipping region, and that value is
    // returned unchanged.
    return Windows::GetPixel(FHandle, X, Y);
}

void TCanvas::SetPixels(int X, int Y, TColor AColor) {
    RequiredState({csHandleValid});
    Changing();
    Windows::SetPixel(FHandle, X, Y, ColorToRGB(AColor) & 0xFFFFFFu);
    Changed();
}

void TCanvas::FillRect(const Windows::RECT& ARect) {
    RequiredState({csHandleValid, csBrushValid});
    Changing();
    // A clear brush paints nothing, yet Changing and Changed are still called.
    if (FBrush->Style() != bsClear) Windows::FillRect(FHandle, &ARect, FBrush->Handle());
    Changed();
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    Changing();
    Windows::Rectangle(FHandle, X1, Y1, X2, Y2);
    Changed();
}

void TCanvas::CopyRect(const Windows::RECT& ADest, TCanvas* ASource, const Windows::RECT& ASrc) {
    if (ASource == nullptr) return;
    RequiredState({csHandleValid});
    const Windows::HDC Source = ASource->Handle();
    Changing();
    // Right and bottom are exclusive, so sizes are plain differences: a source of 0,0,20,10 copied
    // to 10,10,50,30 goes from 20x10 to 40x20.
    Windows::StretchBlt(FHandle, ADest.left, ADest.top, ADest.right - ADest.left, ADest.bottom - ADest.top, Source,
                        ASrc.left, ASrc.top, ASrc.right - ASrc.left, ASrc.bottom - ASrc.top, FCopyMode);
    Changed();
}

void TCanvas::Draw(int X, int Y, TGraphic* AGraphic) {
    if (AGraphic == nullptr || AGraphic->Empty()) return;
    StretchDraw(Windows::RECT{X, Y, X + AGraphic->Width(), Y + AGraphic->Height()}, AGraphic);
}

void TCanvas::StretchDraw(const Windows::RECT& ARect, TGraphic* AGraphic) {
    if (AGraphic == nullptr || AGraphic->Empty()) return;
    RequiredState({csHandleValid});
    Changing();
    // Only the handle is required above, as the graphic does its own drawing on this canvas.
    AGraphic->Draw(this, ARect);
    Changed();
}

void TCanvas::TextOut(int X, int Y, const std::string& AText) {
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    Changing();
    if (FBrush->Style() == bsClear) {
        Windows::SetBkMode(FHandle, Windows::TRANSPARENT);
    } else {
        Windows::SetBkMode(FHandle, Windows::OPAQUE);
        // Set on every call because BrushChanged only selects the new brush and leaves the text
        // background colour alone.
        Windows::SetBkColor(FHandle, ColorToRGB(FBrush->Color()) & 0xFFFFFFu);
    }
    Windows::TextOutA(FHandle, X, Y, AText.data(), static_cast<int>(AText.size()));
    Changed();
}

Windows::SIZE TCanvas::TextExtent(const std::string& AText) {
    RequiredState({csHandleValid, csFontValid});
    // Starts at zero so that a failed measurement gives an empty size.
    Windows::SIZE Size{0, 0};
    Windows::GetTextExtentPoint32A(FHandle, AText.data(), static_cast<int>(AText.size()), &Size);
    return Size;
}

void TCanvas::Lock() {
    FLock.lock();
    ++FLockCount;
}

void TCanvas::Unlock() {
    // The count is changed only while the lock is held, so it goes down before the release.
    --FLockCount;
    FLock.unlock();
}

bool TCanvas::TryLock() {
    // Does not wait; after false the caller holds nothing and must not call Unlock.
    if (!FLock.try_lock()) return false;
    ++FLockCount;
    return true;
}

}  // namespace Graphics
