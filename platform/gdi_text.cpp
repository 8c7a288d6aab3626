// Text on device contexts: the text and background colours and mode, TextOutA,
// DrawTextA and the measuring calls. The text service (platform/text/) finds
// the faces and draws the glyphs; the drawing goes into the DC's target as
// every other drawing call's does: under the target's lock, within the DC's
// clip, through its viewport origin, and what it touched is reported dirty.
#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/text/painter.h"
#include "platform/text/text_engine.h"

namespace Windows::Gdi {

namespace {

// Runs APaint with a painter over the state's target (which must be set),
// clipped to the DC's clip and to AClip (logical) when given.
template <class F>
void Paint(const TDrawState& AState, const RECT* AClip, F&& APaint) {
    const TDrawTarget& S = *AState.Target;
    RECT Touched{0, 0, 0, 0};
    Text::TPainter Painter(S, AState.Clip, AState.Origin, &Touched);
    if (AClip) Painter.Restrict(AClip->left, AClip->top, AClip->right, AClip->bottom);
    {
        TTargetLock Lock(S);
        APaint(Painter);
    }
    ReportDirty(S, Touched);
}

}  // namespace

bool PaintDC(HDC ADC, const std::function<void(Text::TPainter&)>& APaint) {
    TDrawState State;
    if (!ReadDrawState(ADC, State, true)) return false;
    Paint(State, nullptr, APaint);
    return true;
}

}  // namespace Windows::Gdi

namespace Windows {

using namespace Gdi;

namespace {

Text::TFontRequest RequestOf(const TFontObject& AFont) {
    return Text::TFontRequest{AFont.Log.lfFaceName, AFont.Log.lfHeight, AFont.Log.lfWeight >= FW_SEMIBOLD};
}

// The code points of the text a call passes: ACount bytes, or with AZeroEnded
// and ACount -1 up to the terminating 0. False for a negative count otherwise,
// or for no text with a count.
bool ReadText(const char* AText, int ACount, bool AZeroEnded, std::u32string& AOut) {
    if (ACount < 0 && !(AZeroEnded && ACount == -1)) return false;
    if (!AText) return ACount == 0;
    AOut = Text::DecodeUtf8(AText, ACount < 0 ? std::strlen(AText) : size_t(ACount));
    return true;
}

// Sets a DC's attribute under the state lock; AFailure for a bad handle.
template <class T, class F>
T ChangeDC(HDC ADC, T AFailure, F AChange) {
    std::lock_guard Lock(StateMutex());
    std::shared_ptr<TDeviceContext> D = Lookup(DCs(), ADC);
    return D ? AChange(*D) : AFailure;
}

// One line as it is drawn.
struct TLine {
    std::u32string Text;
    int Mnemonic = -1;  // the character to underline; -1 for none
    int64_t Width = 0;
};

struct TLineStyle {
    COLORREF Color = 0;
    bool Glyphs = true;
    bool Opaque = false;
    COLORREF Back = 0;
};

// Draws a line with the top-left of its box at (X, Y).
void DrawLine(Text::TPainter& APainter, Text::TResolvedFont& AFont, const TLine& ALine, int64_t X, int64_t Y,
              const TLineStyle& AStyle) {
    const Text::TFontMetrics& M = AFont.Metrics();
    if (AStyle.Opaque) APainter.Fill(X, Y, X + ALine.Width, Y + M.Height(), AStyle.Back);
    const int64_t Baseline = Y + M.Ascent;
    if (AStyle.Glyphs) AFont.Draw(APainter, X, Baseline, ALine.Text.data(), ALine.Text.size(), AStyle.Color);
    if (ALine.Mnemonic >= 0) {
        const size_t At = size_t(ALine.Mnemonic);
        const int64_t Left = X + AFont.Width(ALine.Text.data(), At);
        const int64_t Top = Baseline + AFont.UnderlineOffset();
        APainter.Fill(Left, Top, Left + AFont.Width(ALine.Text.data() + At, 1), Top + AFont.UnderlineThickness(),
                      AStyle.Color);
    }
}

// Lines of text broken at "\n", "\r\n" and "\r"; a break at the end starts no line.
std::vector<std::u32string> SplitLines(const std::u32string& AText) {
    std::vector<std::u32string> Lines;
    size_t Start = 0;
    for (size_t I = 0; I < AText.size(); ++I) {
        if (AText[I] != U'\n' && AText[I] != U'\r') continue;
        Lines.push_back(AText.substr(Start, I - Start));
        if (AText[I] == U'\r' && I + 1 < AText.size() && AText[I + 1] == U'\n') ++I;
        Start = I + 1;
    }
    if (Start < AText.size()) Lines.push_back(AText.substr(Start));
    return Lines;
}

LONG ToLong(int64_t AValue) { return LONG(std::clamp<int64_t>(AValue, INT32_MIN, INT32_MAX)); }

}  // namespace

COLORREF SetTextColor(HDC ADC, COLORREF AColor) {
    return ChangeDC(ADC, CLR_INVALID, [&](TDeviceContext& D) { return std::exchange(D.TextColor, AColor); });
}

COLORREF GetTextColor(HDC ADC) {
    return ChangeDC(ADC, CLR_INVALID, [](TDeviceContext& D) { return D.TextColor; });
}

COLORREF SetBkColor(HDC ADC, COLORREF AColor) {
    return ChangeDC(ADC, CLR_INVALID, [&](TDeviceContext& D) { return std::exchange(D.BkColor, AColor); });
}

COLORREF GetBkColor(HDC ADC) {
    return ChangeDC(ADC, CLR_INVALID, [](TDeviceContext& D) { return D.BkColor; });
}

int SetBkMode(HDC ADC, int AMode) {
    return ChangeDC(ADC, 0, [&](TDeviceContext& D) {
        if (AMode != TRANSPARENT && AMode != OPAQUE) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        return std::exchange(D.BkMode, AMode);
    });
}

int GetBkMode(HDC ADC) {
    return ChangeDC(ADC, 0, [](TDeviceContext& D) { return D.BkMode; });
}

BOOL TextOutA(HDC ADC, int X, int Y, const char* AText, int ACount) {
    TDrawState State;
    if (!ReadDrawState(ADC, State, true)) return FALSE;
    TLine Line;
    if (!ReadText(AText, ACount, false, Line.Text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Text::TResolvedFont Font(RequestOf(*State.Font));
    Line.Width = Font.Width(Line.Text.data(), Line.Text.size());
    const TLineStyle Style{State.TextColor & 0xFFFFFF, true, State.BkMode == OPAQUE, State.BkColor & 0xFFFFFF};
    Paint(State, nullptr, [&](Text::TPainter& P) { DrawLine(P, Font, Line, X, Y, Style); });
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC ADC, const char* AText, int ACount, SIZE* ASize) {
    TDrawState State;
    if (!ReadDrawState(ADC, State, false)) return FALSE;
    std::u32string Text;
    if (!ASize || !ReadText(AText, ACount, false, Text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Text::TResolvedFont Font(RequestOf(*State.Font));
    ASize->cx = ToLong(Font.Width(Text.data(), Text.size()));
    ASize->cy = Font.Metrics().Height();
    return TRUE;
}

BOOL GetTextMetricsA(HDC ADC, TEXTMETRICA* AMetrics) {
    TDrawState State;
    if (!ReadDrawState(ADC, State, false)) return FALSE;
    if (!AMetrics) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Text::TFontRequest Wanted = RequestOf(*State.Font);
    Text::TResolvedFont Font(Wanted);
    const Text::TFontMetrics& M = Font.Metrics();
    TEXTMETRICA T{};
    T.tmHeight = M.Height();
    T.tmAscent = M.Ascent;
    T.tmDescent = M.Descent;
    T.tmInternalLeading = std::max(0, M.Height() - M.Em);
    T.tmAveCharWidth = M.AverageWidth;
    T.tmMaxCharWidth = M.MaxWidth;
    T.tmWeight = Wanted.Bold ? FW_BOLD : FW_NORMAL;
    T.tmDigitizedAspectX = T.tmDigitizedAspectY = 96;
    T.tmFirstChar = 0x20;
    T.tmLastChar = 0xFF;
    T.tmDefaultChar = '?';
    T.tmBreakChar = ' ';
    T.tmPitchAndFamily = 0x06;  // TMPF_VECTOR | TMPF_TRUETYPE: scalable faces
    T.tmCharSet = State.Font->Log.lfCharSet;
    *AMetrics = T;
    return TRUE;
}

int DrawTextA(HDC ADC, const char* AText, int ACount, RECT* ARect, UINT AFormat) {
    const bool Measure = (AFormat & DT_CALCRECT) != 0;
    TDrawState State;
    if (!ReadDrawState(ADC, State, !Measure)) return 0;
    std::u32string Text;
    if (!ARect || !ReadText(AText, ACount, true, Text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool Single = (AFormat & DT_SINGLELINE) != 0;
    std::vector<TLine> Lines;
    for (std::u32string& Raw : Single ? std::vector<std::u32string>(Text.empty() ? 0 : 1, Text) : SplitLines(Text)) {
        TLine& Line = Lines.emplace_back();
        if (AFormat & DT_NOPREFIX) {
            Line.Text = std::move(Raw);
            continue;
        }
        Text::TPrefixedText Stripped = Text::StripPrefixes(Raw);
        Line.Text = std::move(Stripped.Text);
        if (!(AFormat & DT_HIDEPREFIX)) Line.Mnemonic = Stripped.Mnemonic;
    }

    Text::TResolvedFont Font(RequestOf(*State.Font));
    const int LineHeight = Font.Metrics().Height();
    int64_t Widest = 0;
    for (TLine& Line : Lines) {
        Line.Width = Font.Width(Line.Text.data(), Line.Text.size());
        Widest = std::max(Widest, Line.Width);
    }
    const int64_t Height = int64_t(Lines.size()) * LineHeight;
    const RECT R = *ARect;
    if (Measure) {
        ARect->right = ToLong(R.left + Widest);
        ARect->bottom = ToLong(R.top + Height);
        return int(std::min<int64_t>(Height, INT_MAX));
    }

    int64_t Top = R.top;
    if (Single && (AFormat & DT_VCENTER))
        Top = R.top + (int64_t(R.bottom) - R.top - Height) / 2;
    else if (Single && (AFormat & DT_BOTTOM))
        Top = int64_t(R.bottom) - Height;
    const auto LeftOf = [&](int64_t AWidth) -> int64_t {
        if (AFormat & DT_CENTER) return R.left + (int64_t(R.right) - R.left - AWidth) / 2;
        if (AFormat & DT_RIGHT) return R.right - AWidth;
        return R.left;
    };
    const bool PrefixOnly = (AFormat & DT_PREFIXONLY) != 0;
    const TLineStyle Style{State.TextColor & 0xFFFFFF, !PrefixOnly, State.BkMode == OPAQUE && !PrefixOnly,
                           State.BkColor & 0xFFFFFF};
    Paint(State, (AFormat & DT_NOCLIP) ? nullptr : &R, [&](Text::TPainter& P) {
        int64_t Y = Top;
        for (const TLine& Line : Lines) {
            DrawLine(P, Font, Line, LeftOf(Line.Width), Y, Style);
            Y += LineHeight;
        }
    });
    if (Single && (AFormat & (DT_VCENTER | DT_BOTTOM))) return int(std::clamp<int64_t>(Top + Height - R.top, 0, INT_MAX));
    return int(std::min<int64_t>(Height, INT_MAX));
}

}  // namespace Windows
