// Forms: top-level windows that hold controls, read from form files.
//
// Window states, closing (OnClose, Close, Release), the application object and
// menus are still to come; the form keeps room for them. Until then WM_CLOSE
// hides the form.
#pragma once

#include <memory>
#include <string>

#include "Classes.h"
#include "Controls.h"
#include "Graphics.h"
#include "platform/Windows.h"

namespace Forms {

// bsNone: no caption bar and no frame (the client area is the whole window),
// still a window the window manager places and focuses. bsSingle and bsDialog:
// a caption and a frame that does not resize; bsSizeable: one that does. The
// tool window styles are the same with a smaller caption.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
extern const Classes::TEnumInfo FormBorderStyleInfo;

class TCustomForm : public Controls::TWinControl {
    TOVREN_CLASS(TCustomForm, Controls::TWinControl)
public:
    // Hidden, 320 x 240 at (0, 0), clBtnFace, bsSizeable; no window until it is
    // needed (shown, or Handle asked for).
    explicit TCustomForm(Classes::TComponent* AOwner);
    ~TCustomForm() override;

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    // Restyles a window that exists already.
    void SetBorderStyle(TFormBorderStyle AValue);
    Graphics::TFont* Font() const { return FFont.get(); }
    void SetFont(Graphics::TFont* AValue) { FFont->Assign(AValue); }
    // Kept for form files; nothing is scaled.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int AValue) { FPixelsPerInch = AValue; }
    int TextHeight() const { return FTextHeight; }
    void SetTextHeight(int AValue) { FTextHeight = AValue; }
    bool OldCreateOrder() const { return FOldCreateOrder; }
    void SetOldCreateOrder(bool AValue) { FOldCreateOrder = AValue; }

    // Visible (the window is made, shown and raised).
    void Show();
    void Hide() { SetVisible(false); }

    // Writes the controls placed on the form, then the components it owns that
    // are not controls (menus, ...).
    void GetChildren(const Classes::TGetChildProc& AProc, Classes::TComponent* ARoot) override;
    void Loaded() override;

    // ---- form files ----
    // Reads a form file into this form (its top object must be of this form's class).
    void ReadFormText(const std::string& AText);
    // Reads the form file kept as an RCDATA resource named after the form's class
    // ("TFORM1" for TForm1) in AInstance. False when there is none.
    bool ReadFormResource(Windows::HINSTANCE AInstance = HInstance);
    // Creates the form a form file describes (its class registered) with the given owner.
    static TCustomForm* CreateFromText(const std::string& AText, Classes::TComponent* AOwner);

protected:
    void CreateParams(Windows::TCreateParams& AParams) override;
    bool ParentWindowRequired() const override { return false; }
    // A form file keeps the client size.
    bool IsSizeStored() const override { return false; }
    void Dispatch(Messages::TMessage& AMessage) override;

private:
    TFormBorderStyle FBorderStyle = bsSizeable;
    std::unique_ptr<Graphics::TFont> FFont;
    int FPixelsPerInch = 96;
    int FTextHeight = 13;
    bool FOldCreateOrder = false;
};

class TForm : public TCustomForm {
    TOVREN_CLASS(TForm, TCustomForm)
public:
    explicit TForm(Classes::TComponent* AOwner) : TCustomForm(AOwner) {}
};

// The window styles (WS_...) and extended styles a border style gives a top-level window.
void BorderStyleToWindowStyle(TFormBorderStyle AStyle, Windows::DWORD& AWindowStyle, Windows::DWORD& AExStyle);

}  // namespace Forms
