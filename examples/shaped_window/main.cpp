// A shaped, translucent skinned window: a borderless form whose picture is a
// bitmap drawn at start-up, a rounded slab with a round hole on a fuchsia
// background. Fuchsia is the form's transparent colour, so the window takes
// the slab's shape (nothing shows in the corners or the hole, and clicks there
// go to what lies below); the whole window shows at opacity 220 of 255 where a
// compositing manager runs. It has the four caption buttons (system menu with
// a control menu, minimize, maximize, close) inside the shape, and moves when
// dragged anywhere on its body; a double click on it maximizes or restores it.
// Close it with its close button, or Close in its system menu.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "classlib/Forms.h"
#include "classlib/Graphics.h"
#include "controlmenu/ControlMenu.h"
#include "morphbitbutton/MorphBitButton.h"

using MorphBitButton::TMorphBitButton;

namespace {

constexpr int FormWidth = 360, FormHeight = 240;
constexpr int CornerRadius = 44;
constexpr int Band = 34;  // the top band the caption buttons sit in
constexpr int HoleX = FormWidth - 64, HoleY = FormHeight - 62, HoleRadius = 26;
constexpr Graphics::TColor KeyColour = Graphics::clFuchsia;

// Signed distance from a point to the edge of the slab (negative inside): a
// rounded rectangle of the form's size less the round hole.
double SlabDistance(double X, double Y) {
    const double HalfW = FormWidth / 2.0, HalfH = FormHeight / 2.0;
    const double QX = std::abs(X - HalfW) - (HalfW - CornerRadius);
    const double QY = std::abs(Y - HalfH) - (HalfH - CornerRadius);
    const double Outside = std::hypot(std::max(QX, 0.0), std::max(QY, 0.0));
    const double Rounded = Outside + std::min(std::max(QX, QY), 0.0) - CornerRadius;
    const double Hole = HoleRadius - std::hypot(X - HoleX, Y - HoleY);
    return std::max(Rounded, Hole);
}

// The slab: a blue body darkening downwards, a darker top band, a light rim;
// everything outside it in the key colour. Its edge has no blending with the
// key colour, which would leave a fringe of it around the window.
std::unique_ptr<Graphics::TBitmap> MakeSlab() {
    auto Slab = std::make_unique<Graphics::TBitmap>();
    Slab->SetPixelFormat(Graphics::pf24bit);
    Slab->SetSize(FormWidth, FormHeight);
    for (int Y = 0; Y < FormHeight; ++Y) {
        auto* Row = static_cast<uint8_t*>(Slab->ScanLine(Y));
        for (int X = 0; X < FormWidth; ++X) {
            const double D = SlabDistance(X + 0.5, Y + 0.5);
            int R = 255, G = 0, B = 255;  // the key colour (clFuchsia)
            if (D < -3) {
                const double T = double(Y) / FormHeight;
                R = int(70 - 40 * T), G = int(120 - 60 * T), B = int(190 - 80 * T);
                if (Y < Band) R -= 25, G -= 40, B -= 60;
            } else if (D < 0) {
                R = 200, G = 220, B = 245;
            }
            Row[X * 3] = uint8_t(B), Row[X * 3 + 1] = uint8_t(G), Row[X * 3 + 2] = uint8_t(R);
        }
    }
    Graphics::TCanvas* Canvas = Slab->Canvas();
    Canvas->Brush()->SetStyle(Graphics::bsClear);
    Canvas->Font()->SetName("DejaVu Sans");
    Canvas->Font()->SetColor(Graphics::clWhite);
    Canvas->Font()->SetHeight(-13);
    Canvas->TextOut(72, 10, "Shaped window");
    Canvas->Font()->SetHeight(-12);
    Canvas->TextOut(40, 90, "Drag me by the body.");
    Canvas->TextOut(40, 110, "Fuchsia is cut out: see the hole.");
    Canvas->TextOut(40, 130, "Opacity 220 with a compositor.");
    return Slab;
}

// The form shows the slab, at its top-left corner, over its background of
// the key colour (what a larger, maximized window shows around it, cut out).
class TShapedForm : public Forms::TForm {
public:
    explicit TShapedForm(Classes::TComponent* AOwner) : TForm(AOwner), FSlab(MakeSlab()) {
        SetCaption("Shaped window");
        SetBorderStyle(Forms::bsNone);
        SetBounds(200, 150, FormWidth, FormHeight);
        SetColor(KeyColour);
        SetTransparentColorValue(KeyColour);
        SetTransparentColor(true);
        SetAlphaBlendValue(220);
        SetAlphaBlend(true);
        SetCaptionHeight(Band);
        SetClientCaption(true);

        auto* Menu = new ControlMenu::TControlMenu(this);
        AddButton(MorphBitButton::bkSysMenu, 34)->SetControlMenu(Menu);
        AddButton(MorphBitButton::bkMinButton, FormWidth - 34 - 3 * 25 - 4);
        AddButton(MorphBitButton::bkMaxButton, FormWidth - 34 - 2 * 25 - 2);
        AddButton(MorphBitButton::bkClose, FormWidth - 34 - 25);
    }

protected:
    void PaintWindow(Windows::HDC ADC) override {
        Graphics::TCanvas Canvas;
        Canvas.SetHandle(ADC);
        Canvas.Draw(0, 0, FSlab.get());
        Canvas.SetHandle(0);
    }

private:
    TMorphBitButton* AddButton(MorphBitButton::TButtonKind AKind, int ALeft) {
        auto* Button = new TMorphBitButton(this);
        Button->SetParent(this);
        Button->SetBounds(ALeft, 8, 25, 18);
        Button->SetKind(AKind);
        return Button;
    }

    std::unique_ptr<Graphics::TBitmap> FSlab;
};

}  // namespace

int main() {
    try {
        Forms::Application->Initialize();
        TShapedForm* Form = nullptr;
        Forms::Application->CreateForm(Form);
        Forms::Application->Run();
        return 0;
    } catch (const SysUtils::Exception& E) {
        std::fprintf(stderr, "%s: %s\n", E.ClassName().c_str(), E.Message().c_str());
        return 1;
    }
}
