// The default help hook: a small window of our own that says which help file
// and which topic were asked for. There is no help viewer to hand the request
// to, and nothing built from the help file's name is ever opened or run.
//
// The lines are drawn on a canvas in the window's font, black on white paper.
#include <algorithm>

#include "classlib/Forms.h"

namespace Forms {

TOVREN_IMPLEMENT_CLASS_NOPROPS(THelpWindow)

namespace {
constexpr int Margin = 16;
constexpr int MinimumWidth = 220;
}  // namespace

THelpWindow::THelpWindow(Classes::TComponent* AOwner) : TCustomForm(AOwner) {
    SetBorderStyle(bsDialog);
    SetCaption("Help");
    SetColor(Graphics::clWhite);
    Font()->SetName("DejaVu Sans");
    Font()->SetHeight(-12);
}

THelpWindow::~THelpWindow() = default;

void THelpWindow::SetLines(const std::vector<std::string>& ALines) {
    FLines = ALines;
    // Measured on a memory context: the window may have none yet.
    const Windows::HDC DC = Windows::CreateCompatibleDC(0);
    int Width = 0, Height = 0;
    {
        Graphics::TCanvas Canvas;
        Canvas.SetHandle(DC);
        Canvas.SetFont(Font());
        for (const std::string& Line : FLines) {
            const Windows::SIZE Size = Canvas.TextExtent(Line);
            Width = std::max(Width, static_cast<int>(Size.cx));
            Height += Size.cy;
        }
        Canvas.SetHandle(0);
    }
    Windows::DeleteDC(DC);
    SetBounds(Left(), Top(), std::max(MinimumWidth, Width + 2 * Margin), Height + 2 * Margin);
    Invalidate();
}

void THelpWindow::PaintWindow(Windows::HDC ADC) {
    Graphics::TCanvas Canvas;
    Canvas.SetHandle(ADC);
    Canvas.SetFont(Font());
    Canvas.Brush()->SetColor(Color());
    Canvas.FillRect(Windows::RECT{0, 0, ClientWidth(), ClientHeight()});
    Canvas.Brush()->SetStyle(Graphics::bsClear);
    int Y = Margin;
    for (const std::string& Line : FLines) {
        Canvas.TextOut(Margin, Y, Line);
        Y += Canvas.TextHeight(Line);
    }
    Canvas.SetHandle(0);
}

bool TApplication::ShowHelpWindow(int AContext) {
    std::vector<std::string> Lines;
    Lines.push_back(FHelpFile.empty() ? std::string("No help file is set.") : "Help file: " + FHelpFile);
    Lines.push_back("Topic: " + std::to_string(AContext));
    if (FHelpWindow == nullptr) {
        FHelpWindow = new THelpWindow(this);
        FHelpWindow->SetBounds(120, 120, MinimumWidth, 80);
    }
    FHelpWindow->SetLines(Lines);
    FHelpWindow->Show();
    return true;
}

}  // namespace Forms
