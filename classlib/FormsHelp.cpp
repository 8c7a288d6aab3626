// The default help hook: a small window of our own that says which help file
// and which topic were asked for. There is no help viewer to hand the request
// to, and nothing built from the help file's name is ever opened or run.
//
// The text is drawn by the menu renderer (the one piece of the platform that
// draws text) into a 32-bit bitmap section, which is then copied onto the window.
#include <algorithm>

#include "classlib/Forms.h"
#include "platform/menu/menu_render.h"

namespace Forms {

TOVREN_IMPLEMENT_CLASS_NOPROPS(THelpWindow)

namespace {
constexpr int Margin = 16;
constexpr int MinimumWidth = 220;
constexpr uint32_t Paper = 0xFFFFFF;
}  // namespace

THelpWindow::THelpWindow(Classes::TComponent* AOwner) : TCustomForm(AOwner) {
    SetBorderStyle(bsDialog);
    SetCaption("Help");
    SetColor(Graphics::clWhite);
}

THelpWindow::~THelpWindow() = default;

void THelpWindow::SetLines(const std::vector<std::string>& ALines) {
    FLines = ALines;
    int Width = 0;
    for (const std::string& Line : FLines) Width = std::max(Width, Windows::MenuRender::TextWidth(Line));
    const int Height = Windows::MenuRender::LineHeight() * static_cast<int>(FLines.size());
    SetBounds(Left(), Top(), std::max(MinimumWidth, Width + 2 * Margin), Height + 2 * Margin);
    Invalidate();
}

void THelpWindow::PaintWindow(Windows::HDC ADC) {
    const int W = ClientWidth(), H = ClientHeight();
    if (W <= 0 || H <= 0) return;
    Windows::BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(Windows::BITMAPINFOHEADER);
    Info.bmiHeader.biWidth = W;
    Info.bmiHeader.biHeight = -H;  // top-down, as the renderer draws
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    Info.bmiHeader.biCompression = Windows::BI_RGB;
    void* Bits = nullptr;
    const Windows::HBITMAP Bitmap = Windows::CreateDIBSection(ADC, &Info, Windows::DIB_RGB_COLORS, &Bits, 0, 0);
    if (Bitmap == 0 || Bits == nullptr) return;
    auto* Pixels = static_cast<uint32_t*>(Bits);
    std::fill(Pixels, Pixels + static_cast<size_t>(W) * static_cast<size_t>(H), Paper);
    const size_t Stride = static_cast<size_t>(W) * 4;
    const int LineHeight = Windows::MenuRender::LineHeight();
    int Y = Margin;
    for (const std::string& Line : FLines) {
        Windows::MenuRender::DrawText(Windows::Bgrx32View(static_cast<uint8_t*>(Bits), W, H, Stride), Margin, Y, Line,
                                      Windows::MenuRender::MenuText);
        Y += LineHeight;
    }
    const Windows::HDC Memory = Windows::CreateCompatibleDC(ADC);
    const Windows::HGDIOBJ Old = Windows::SelectObject(Memory, Bitmap);
    Windows::BitBlt(ADC, 0, 0, W, H, Memory, 0, 0, Windows::SRCCOPY);
    Windows::SelectObject(Memory, Old);
    Windows::DeleteDC(Memory);
    Windows::DeleteObject(Bitmap);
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
