// The button's paint (blend target made, blended, blitted and freed) and rebuild,
// each against memcpy of the blend target's bytes in the same run.
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchUtil.h"
#include "classlib/Forms.h"
#include "morphbitbutton/MorphBitButton.h"
#include "platform/backends/headless/headless.h"

namespace {

using BenchUtil::ReportAgainstMemcpy;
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
    TScene Scene(W, H, AState.range(2) != 0);
    for (auto _ : AState) Scene.Button->Paint();
    ReportAgainstMemcpy(AState, static_cast<size_t>(frame::Stride24(W)) * H);
}

void BM_Loaded(benchmark::State& AState) {
    const int W = static_cast<int>(AState.range(0)), H = static_cast<int>(AState.range(1));
    TScene Scene(W, H, AState.range(2) != 0);
    for (auto _ : AState) Scene.Button->Loaded();
    // A rebuild writes three frames of the control's size.
    ReportAgainstMemcpy(AState, 3 * static_cast<size_t>(frame::Stride24(W)) * H);
}

}  // namespace

BENCHMARK(BM_Paint)->Args({25, 18, 0})->Args({1920, 1080, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Loaded)->Args({77, 81, 1})->Unit(benchmark::kMicrosecond);
