// The lines are drawn with the platform's text functions in the default GUI
// font, black on white paper.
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
}

THelpWindow::~THelpWindow() = default;

void THelpWindow::SetLines(const std::vector<std::string>& ALines) {
    FLines = ALines;
    // Measured on a memory context: the window may have none yet.
    const Windows::HDC DC = Windows::CreateCompatibleDC(0);
    Windows::SelectObject(DC, Windows::GetStockObject(Windows::DEFAULT_GUI_FONT));
    int Width = 0, LineHeight = 0;
    for (const std::string& Line : FLines) {
        Windows::SIZE Size{0, 0};
        Windows::GetTextExtentPoint32A(DC, Line.data(), static_cast<int>(Line.size()), &Size);
        Width = std::max(Width, static_cast<int>(Size.cx));
        LineHeight = Size.cy;
    }
    Windows::DeleteDC(DC);
    SetBounds(Left(), Top(), std::max(MinimumWidth, Width + 2 * Margin),
              LineHeight * static_cast<int>(FLines.size()) + 2 * Margin);
    Invalidate();
}

void THelpWindow::PaintWindow(Windows::HDC ADC) {
    const Windows::RECT Client{0, 0, ClientWidth(), ClientHeight()};
    const Windows::HBRUSH Paper = Windows::CreateSolidBrush(Windows::RGB(255, 255, 255));
    Windows::FillRect(ADC, &Client, Paper);
    Windows::DeleteObject(Paper);
    const Windows::HGDIOBJ OldFont = Windows::SelectObject(ADC, Windows::GetStockObject(Windows::DEFAULT_GUI_FONT));
    Windows::SetBkMode(ADC, Windows::TRANSPARENT);
    Windows::SetTextColor(ADC, Windows::RGB(0, 0, 0));
    Windows::SIZE Size{0, 0};
    Windows::GetTextExtentPoint32A(ADC, "", 0, &Size);
    int Y = Margin;
    for (const std::string& Line : FLines) {
        Windows::TextOutA(ADC, Margin, Y, Line.data(), static_cast<int>(Line.size()));
        Y += Size.cy;
    }
    Windows::SelectObject(ADC, OldFont);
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
