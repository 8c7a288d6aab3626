// A borderless headless form to put buttons on, and readers of what they show.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "classlib/Forms.h"
#include "morphbitbutton/MorphBitButton.h"
#include "platform/windows.h"
#include "HeadlessTest.h"
#include "platform/backends/headless/headless.h"

namespace ButtonTest {

using MorphBitButton::TMorphBitButton;

// Counts rebuilds and paints on top of the real ones.
class TCountingButton : public TMorphBitButton {
public:
    using TMorphBitButton::TMorphBitButton;
    // The morph worker calls Paint: its run ends before this class goes.
    ~TCountingButton() override { StopMorph(); }
    void Loaded() override {
        ++Rebuilds;
        TMorphBitButton::Loaded();
    }
    void Paint() override {
        ++Paints;
        TMorphBitButton::Paint();
    }
    int Rebuilds = 0;
    int Paints = 0;
};

class ButtonFixture : public THeadlessTest {
protected:
    void SetUp() override {
        THeadlessTest::SetUp();
        Form = std::make_unique<Forms::TForm>(nullptr);
        Form->SetBorderStyle(Forms::bsNone);
        Form->SetBounds(100, 100, 200, 150);
        Form->SetColor(Graphics::clWhite);
        Form->Show();
        Windows::ProcessMessages();
    }
    void TearDown() override {
        Form.reset();
        THeadlessTest::TearDown();
    }

    template <class T = TMorphBitButton>
    T* AddButton(int ALeft, int ATop, int AWidth, int AHeight) {
        auto* Button = new T(Form.get());
        Button->SetParent(Form.get());
        Button->SetBounds(ALeft, ATop, AWidth, AHeight);
        Windows::ProcessMessages();
        return Button;
    }

    // What the form shows at a client point, as a frame pixel value (0x00RRGGBB).
    uint32_t Shown(int X, int Y) {
        Windows::ProcessMessages();
        const Windows::COLORREF C = Windows::Headless::ReadPixel(Form->Handle(), X, Y);
        return frame::ColorToPixel(C);
    }

    std::unique_ptr<Forms::TForm> Form;
};

// A glyph strip whose every pixel says where it came from: red = column, green =
// row, blue = which image (0x20 normal, 0x40 highlighted, 0x60 disabled).
inline std::unique_ptr<Graphics::TBitmap> CodedStrip(int AWidth, int AHeight) {
    auto Strip = std::make_unique<Graphics::TBitmap>();
    Strip->SetPixelFormat(Graphics::pf24bit);
    Strip->SetSize(AWidth, AHeight);
    const int K = AWidth / 3;
    for (int Y = 0; Y < AHeight; ++Y)
        for (int X = 0; X < AWidth; ++X) {
            const int Image = X < K ? 0 : X < 2 * K ? 1 : 2;
            Strip->Canvas()->SetPixels(X, Y, Windows::RGB(Windows::BYTE(X), Windows::BYTE(Y), Windows::BYTE(0x20 * (Image + 1))));
        }
    return Strip;
}

// The frame pixel value of a coded strip pixel.
inline uint32_t Coded(int X, int Y, int AImage) { return (uint32_t(X) << 16) | (uint32_t(Y) << 8) | uint32_t(0x20 * (AImage + 1)); }

}  // namespace ButtonTest
