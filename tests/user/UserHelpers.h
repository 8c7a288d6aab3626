// Windows whose handlers write down every message, over a fresh headless display.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/windows.h"
#include "HeadlessTest.h"
#include "platform/backends/headless/headless.h"

namespace UserTest {

using namespace Windows;
using Messages::TMessage;

struct TEntry {
    HWND Window;
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
};

// Every window made through it shares one log, so tests can check the order
// messages reached different windows.
class TLog {
public:
    std::vector<TEntry> Entries;
    // Runs before the default handling; returning true means handled (DefWindowProcA is skipped).
    std::function<bool(HWND, TMessage&)> Hook;

    TWndMethod Handler() {
        auto Self = std::make_shared<HWND>(0);
        return [this, Self](TMessage& M) {
            if (M.Msg == WM_NCCREATE) *Self = reinterpret_cast<const TCreateWindowInfo*>(M.LParam)->Window;
            Entries.push_back(TEntry{*Self, M.Msg, M.WParam, M.LParam});
            if (Hook && Hook(*Self, M)) return;
            M.Result = DefWindowProcA(*Self, M.Msg, M.WParam, M.LParam);
        };
    }

    // Messages of the given kinds, in order, as (window, message) pairs.
    std::vector<std::pair<HWND, UINT>> Of(std::initializer_list<UINT> AMessages) const {
        std::vector<std::pair<HWND, UINT>> Result;
        for (const TEntry& E : Entries)
            if (std::find(AMessages.begin(), AMessages.end(), E.Msg) != AMessages.end())
                Result.emplace_back(E.Window, E.Msg);
        return Result;
    }
    std::vector<TEntry> For(HWND AWindow, UINT AMsg) const {
        std::vector<TEntry> Result;
        for (const TEntry& E : Entries)
            if (E.Window == AWindow && E.Msg == AMsg) Result.push_back(E);
        return Result;
    }
    size_t Count(HWND AWindow, UINT AMsg) const { return For(AWindow, AMsg).size(); }
    void Clear() { Entries.clear(); }
};

class UserTestBase : public THeadlessTest {
protected:

    HWND Make(HWND AParent, int X, int Y, int AWidth, int AHeight, DWORD AStyle = WS_VISIBLE,
              const std::string& ACaption = "") {
        TCreateParams P;
        P.WndParent = AParent;
        P.X = X;
        P.Y = Y;
        P.Width = AWidth;
        P.Height = AHeight;
        P.Style = AStyle | (AParent && AParent != HWND_MESSAGE ? WS_CHILD : 0);
        P.Caption = ACaption;
        return CreateWindowExA(P, Log.Handler());
    }
    // A shown top-level window, its first paint done and presented.
    HWND MakeTop(int X, int Y, int AWidth, int AHeight, DWORD AStyle = WS_VISIBLE | WS_OVERLAPPEDWINDOW) {
        HWND H = Make(0, X, Y, AWidth, AHeight, AStyle);
        ProcessMessages();
        return H;
    }

    TLog Log;
};

// Fills a window's client rectangle (or ARect) through a window DC.
inline void Fill(HWND AWindow, COLORREF AColor, const RECT* ARect = nullptr) {
    HDC DC = GetDC(AWindow);
    ASSERT_NE(DC, 0u);
    RECT R;
    if (ARect)
        R = *ARect;
    else
        GetClientRect(AWindow, &R);
    HBRUSH Brush = CreateSolidBrush(AColor);
    FillRect(DC, &R, Brush);
    DeleteObject(Brush);
    ReleaseDC(AWindow, DC);
}

}  // namespace UserTest
