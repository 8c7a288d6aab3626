// Control canvases, graphic controls and custom controls: the ways a control
// gets drawn.
#include "classlib/Controls.h"

namespace Controls {

using SysUtils::EInvalidOperation;

TOVREN_IMPLEMENT_CLASS_NOPROPS(TControlCanvas)
TOVREN_IMPLEMENT_CLASS_NOPROPS(TGraphicControl)
TOVREN_IMPLEMENT_CLASS_NOPROPS(TCustomControl)

// ---- TControlCanvas -----------------------------------------------------------

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* AControl) {
    if (FControl == AControl) return;
    FreeHandle();
    FControl = AControl;
}

void TControlCanvas::FreeHandle() {
    // Waits for a thread drawing under the canvas's lock.
    Lock();
    SetHandle(0);
    if (FSavedDC != 0 && FTargetDC != 0) Windows::RestoreDC(FTargetDC, FSavedDC);
    FSavedDC = 0;
    if (FWindowDC != 0) Windows::ReleaseDC(FDCWindow, FWindowDC);
    FWindowDC = 0;
    FDCWindow = 0;
    if (!FInPaint) FTargetDC = 0;
    Unlock();
}

void TControlCanvas::CreateHandle() {
    if (FControl == nullptr) return;
    auto* Window = dynamic_cast<TWinControl*>(FControl);
    if (Window == nullptr) {
        CreateGraphicHandle();
        return;
    }
    if (FWindowDC == 0) {
        // Raises for a control without a parent window.
        const Windows::HWND Handle = Window->Handle();
        const Windows::HDC DC = Windows::GetDC(Handle);
        if (DC == 0) return;
        FDCWindow = Handle;
        FWindowDC = DC;
    }
    SetHandle(FWindowDC);
}

void TControlCanvas::CreateGraphicHandle() {
    TWinControl* Parent = FControl->Parent();
    if (Parent == nullptr) throw EInvalidOperation(FControl->ParentRequiredMessage());
    if (!FInPaint) {
        if (FWindowDC == 0) {
            const Windows::HWND Handle = Parent->Handle();
            FWindowDC = Windows::GetDC(Handle);
            if (FWindowDC == 0) return;
            FDCWindow = Handle;
        }
        FTargetDC = FWindowDC;
    }
    if (FTargetDC == 0) return;
    // Straight into the parent's context: the control's corner is (0,0) and
    // nothing outside the control is touched (an empty control draws nowhere).
    FSavedDC = Windows::SaveDC(FTargetDC);
    if (FSavedDC == 0) return;
    Windows::OffsetViewportOrgEx(FTargetDC, FControl->Left(), FControl->Top(), nullptr);
    Windows::IntersectClipRect(FTargetDC, 0, 0, FControl->Width(), FControl->Height());
    SetHandle(FTargetDC);
}

void TControlCanvas::BeginGraphicPaint(Windows::HDC ADC) {
    FreeHandle();
    FInPaint = true;
    FTargetDC = ADC;
}

void TControlCanvas::EndGraphicPaint() {
    FInPaint = false;
    FreeHandle();
}

// ---- TGraphicControl ------------------------------------------------------------

TGraphicControl::TGraphicControl(Classes::TComponent* AOwner)
    : TControl(AOwner), FCanvas(std::make_unique<TControlCanvas>()) {
    FCanvas->SetControl(this);
}

TGraphicControl::~TGraphicControl() { FCanvas->FreeHandle(); }

void TGraphicControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // The canvas's origin and clip are the old bounds'.
    FCanvas->FreeHandle();
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TGraphicControl::SetParent(TWinControl* AParent) {
    FCanvas->FreeHandle();
    TControl::SetParent(AParent);
}

void TGraphicControl::Dispatch(TMessage& AMessage) {
    if (AMessage.Msg == Messages::WM_PAINT)
        WMPaint(AMessage);
    else
        TControl::Dispatch(AMessage);
}

void TGraphicControl::WMPaint(TMessage& AMessage) {
    const Windows::HDC DC = static_cast<Windows::HDC>(AMessage.WParam);
    if (DC == 0) return;
    FCanvas->Lock();
    FCanvas->BeginGraphicPaint(DC);
    try {
        Paint();
    } catch (...) {
        FCanvas->EndGraphicPaint();
        FCanvas->Unlock();
        throw;
    }
    FCanvas->EndGraphicPaint();
    FCanvas->Unlock();
}

// ---- TCustomControl ----------------------------------------------------------------

TCustomControl::TCustomControl(Classes::TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>()) {
    FCanvas->SetControl(this);
}

// The window goes later, in ~TWinControl; the context must go before the canvas does.
TCustomControl::~TCustomControl() { FCanvas->FreeHandle(); }

// Paint draws through the window's own context rather than the paint context:
// a worker thread may be drawing through it as well, and switching the canvas
// between the two under its feet would not be safe. Drawing beyond the update
// area only repeats what is there.
void TCustomControl::PaintWindow(Windows::HDC) { Paint(); }

void TCustomControl::DestroyWnd() {
    FCanvas->FreeHandle();
    TWinControl::DestroyWnd();
}

void TCustomControl::WindowDestroyed() {
    FCanvas->FreeHandle();
    TWinControl::WindowDestroyed();
}

}  // namespace Controls
