// The button's paint and rebuild, each against memcpy in the same run:
//   BM_Paint/<w>/<h>         into its window's 32-bit back buffer, in place;
//                            against memcpy of that area's bytes (w x h x 4)
//   BM_PaintGeneric/<w>/<h>  into a 24-bit bitmap section (composed in a frame,
//                            then blitted); against the same bytes
//   BM_Loaded/<w>/<h>        the rebuild of the three frames
// A button wider than the default glyph's 25 pixels stretches it.
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchUtil.h"
#include "Dib24Target.h"
#include "classlib/Forms.h"
#include "morphbitbutton/MorphBitButton.h"
#include "platform/backends/headless/headless.h"

namespace {

using BenchUtil::RunAgainstMemcpy;
using MorphBitButton::TMorphBitButton;

struct TScene {
    std::unique_ptr<Forms::TForm> Form;
    TMorphBitButton* Button = nullptr;

    TScene(int AWidth, int AHeight, bool AStretch) {
        Windows::Headless::Install();
        Form = std::make_unique<Forms::TForm>(nullptr);
        Form->SetBorderStyle(Forms::bsNone);
        Form->SetBounds(0, 0, AWidth + 10, AHeight + 10);
        Form->Show();
        Button = new TMorphBitButton(Form.get());
        Button->SetParent(Form.get());
        Button->SetBounds(5, 5, AWidth, AHeight);
        Button->SetStretch(AStretch);
        Button->SetPercent(37);
        Windows::ProcessMessages();
    }
};

void BM_Paint(benchmark::State& AState) {
    const int W = static_cast<int>(AState.range(0)), H = static_cast<int>(AState.range(1));
    TScene Scene(W, H, W > 25);
    RunAgainstMemcpy(AState, static_cast<size_t>(W) * 4 * H, [&] { Scene.Button->Paint(); });
}

void BM_PaintGeneric(benchmark::State& AState) {
    const int W = static_cast<int>(AState.range(0)), H = static_cast<int>(AState.range(1));
    TScene Scene(W, H, W > 25);
    TDib24Target Target(W, H);
    Scene.Button->Canvas()->SetHandle(Target.DC());
    RunAgainstMemcpy(AState, static_cast<size_t>(W) * 4 * H, [&] { Scene.Button->Paint(); });
    Scene.Button->Canvas()->SetHandle(0);
}

void BM_Loaded(benchmark::State& AState) {
    const int W = static_cast<int>(AState.range(0)), H = static_cast<int>(AState.range(1));
    TScene Scene(W, H, W > 25);
    // A rebuild writes three frames of the control's size.
    RunAgainstMemcpy(AState, 3 * static_cast<size_t>(frame::Stride24(W)) * H, [&] { Scene.Button->Loaded(); });
}

}  // namespace

BENCHMARK(BM_Paint)->Args({25, 18})->Args({77, 81})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintGeneric)->Args({25, 18})->Args({77, 81})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Loaded)->Args({77, 81})->Unit(benchmark::kMicrosecond);
