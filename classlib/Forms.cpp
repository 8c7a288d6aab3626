// TCustomForm and TForm: top-level windows and their form files.
#include "classlib/Forms.h"

namespace Forms {

using Controls::TControl;

const Classes::TEnumInfo FormBorderStyleInfo{
    "TFormBorderStyle", {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};

TOVREN_IMPLEMENT_CLASS(TCustomForm, [](Classes::TPropertyTable<TCustomForm>& P) {
    P.Enum("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle, FormBorderStyleInfo)
        .Default(bsSizeable);
    P.String("Caption", &TControl::Caption, &TControl::SetCaption).DefaultString("");
    P.Integer("ClientHeight", &TControl::ClientHeight, &TControl::SetClientHeight);
    P.Integer("ClientWidth", &TControl::ClientWidth, &TControl::SetClientWidth);
    Graphics::ColorProperty(P, "Color", &TControl::Color, &TControl::SetColor).Default(Graphics::clBtnFace);
    P.Object("Font", &TCustomForm::Font);
    P.Boolean("OldCreateOrder", &TCustomForm::OldCreateOrder, &TCustomForm::SetOldCreateOrder).Default(false);
    P.Integer("PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch);
    P.Integer("TextHeight", &TCustomForm::TextHeight, &TCustomForm::SetTextHeight);
    P.Boolean("Visible", &TControl::Visible, &TControl::SetVisible).Default(false);
})
TOVREN_IMPLEMENT_CLASS_NOPROPS(TForm)

namespace {
const bool Registered = (Classes::RegisterClass(TForm::StaticClass()), true);
}  // namespace

void BorderStyleToWindowStyle(TFormBorderStyle AStyle, Windows::DWORD& AWindowStyle, Windows::DWORD& AExStyle) {
    using namespace Windows;
    AExStyle = 0;
    switch (AStyle) {
        // Not WS_POPUP: that would make it a popup the window manager leaves alone
        // (no focus, no placement), which a form is not.
        case bsNone: AWindowStyle = 0; break;
        case bsSingle: AWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX; break;
        case bsSizeable: AWindowStyle = WS_OVERLAPPEDWINDOW; break;
        case bsDialog: AWindowStyle = WS_CAPTION | WS_SYSMENU; break;
        case bsToolWindow:
            AWindowStyle = WS_CAPTION | WS_SYSMENU;
            AExStyle = WS_EX_TOOLWINDOW;
            break;
        case bsSizeToolWin:
            AWindowStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
            AExStyle = WS_EX_TOOLWINDOW;
            break;
    }
}

TCustomForm::TCustomForm(Classes::TComponent* AOwner)
    : TWinControl(AOwner), FFont(std::make_unique<Graphics::TFont>()) {
    SetControlStyle({Controls::csAcceptsControls, Controls::csCaptureMouse, Controls::csClickEvents,
                     Controls::csSetCaption, Controls::csDoubleClicks});
    SetVisible(false);
    SetColor(Graphics::clBtnFace);
    SetBounds(0, 0, 320, 240);
}

TCustomForm::~TCustomForm() = default;

void TCustomForm::SetBorderStyle(TFormBorderStyle AValue) {
    if (FBorderStyle == AValue) return;
    FBorderStyle = AValue;
    if (!HandleAllocated() || Parent() != nullptr) return;
    Windows::DWORD Style = 0, ExStyle = 0;
    BorderStyleToWindowStyle(AValue, Style, ExStyle);
    constexpr Windows::DWORD BorderBits = Windows::WS_POPUP | Windows::WS_CAPTION | Windows::WS_SYSMENU |
                                          Windows::WS_THICKFRAME | Windows::WS_MINIMIZEBOX | Windows::WS_MAXIMIZEBOX;
    const Windows::HWND Window = Handle();
    const auto OldStyle = static_cast<Windows::DWORD>(Windows::GetWindowLongPtrA(Window, Windows::GWL_STYLE));
    Windows::SetWindowLongPtrA(Window, Windows::GWL_STYLE, (OldStyle & ~BorderBits) | Style);
    const auto OldEx = static_cast<Windows::DWORD>(Windows::GetWindowLongPtrA(Window, Windows::GWL_EXSTYLE));
    Windows::SetWindowLongPtrA(Window, Windows::GWL_EXSTYLE, (OldEx & ~Windows::WS_EX_TOOLWINDOW) | ExStyle);
}

void TCustomForm::CreateParams(Windows::TCreateParams& AParams) {
    TWinControl::CreateParams(AParams);
    if (Parent() != nullptr) return;
    // Top-level: made hidden, shown by Show (or Visible) once it is complete.
    Windows::DWORD Style = 0, ExStyle = 0;
    BorderStyleToWindowStyle(FBorderStyle, Style, ExStyle);
    AParams.WndParent = 0;
    AParams.Style = (AParams.Style & ~(Windows::WS_CHILD | Windows::WS_VISIBLE | Windows::WS_CLIPSIBLINGS)) | Style;
    AParams.ExStyle |= ExStyle;
}

void TCustomForm::Show() {
    SetVisible(true);
    BringToFront();
}

void TCustomForm::Loaded() {
    TWinControl::Loaded();
    // A form read with Visible = True shows now that it is complete.
    if (Visible()) UpdateShowing();
}

void TCustomForm::GetChildren(const Classes::TGetChildProc& AProc, Classes::TComponent* ARoot) {
    TWinControl::GetChildren(AProc, ARoot);
    if (ARoot != this) return;
    for (int I = 0; I < ComponentCount(); ++I) {
        Classes::TComponent* C = Components(I);
        if (!C->HasParent()) AProc(C);
    }
}

void TCustomForm::Dispatch(Messages::TMessage& AMessage) {
    if (AMessage.Msg == Messages::WM_CLOSE) {
        // Closing (with OnClose and its actions) is still to come; the window
        // stays and the form hides, as a closed secondary form does.
        Hide();
        return;
    }
    TWinControl::Dispatch(AMessage);
}

// ---- form files ---------------------------------------------------------------

void TCustomForm::ReadFormText(const std::string& AText) { Classes::ReadComponentText(AText, this); }

bool TCustomForm::ReadFormResource(Windows::HINSTANCE AInstance) {
    const std::string Name = ClassName();
    const Windows::HRSRC Resource = Windows::FindResourceA(AInstance, Name.c_str(), Windows::RT_RCDATA);
    if (Resource == 0) return false;
    const void* Data = Windows::LockResource(Resource);
    const Windows::DWORD Size = Windows::SizeofResource(AInstance, Resource);
    if (Data == nullptr) return false;
    ReadFormText(std::string(static_cast<const char*>(Data), Size));
    return true;
}

TCustomForm* TCustomForm::CreateFromText(const std::string& AText, Classes::TComponent* AOwner) {
    Classes::TComponent* Root = Classes::ReadComponentText(AText, nullptr, AOwner);
    auto* Form = dynamic_cast<TCustomForm*>(Root);
    if (Form == nullptr) {
        const std::string Class = Root != nullptr ? Root->ClassName() : std::string("nothing");
        delete Root;
        throw SysUtils::EInvalidOperation("The form file describes a " + Class + ", not a form");
    }
    return Form;
}

}  // namespace Forms
