// One morph run (101 steps from 0 to 100, or back) measured from the mouse
// event to the end-of-run handler, against the 101 pauses of 3 ms it is made of.
// Counters:
//   pauses_ms    101 x Sleep(3) timed in this process, the floor of a run
//   x_pauses     wall time of a run / pauses_ms (1.0 would be pure pausing)
//   cpu_ms       CPU time of the whole process (worker painting + main loop) per run
//   cpu_per_step_us  cpu_ms spread over the 101 steps
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <memory>

#include "classlib/Forms.h"
#include "morphbitbutton/MorphBitButton.h"
#include "platform/messages.h"
#include "platform/backends/headless/headless.h"

namespace {

using MorphBitButton::TMorphBitButton;
constexpr int Steps = 101;

double ProcessCpuMs() {
    timespec T{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return static_cast<double>(T.tv_sec) * 1e3 + static_cast<double>(T.tv_nsec) * 1e-6;
}

// The best of a few timings of 101 Sleep(3) calls.
double PausesMs() {
    double Best = 1e300;
    for (int Round = 0; Round < 3; ++Round) {
        const auto T0 = std::chrono::steady_clock::now();
        for (int I = 0; I < Steps; ++I) Windows::Sleep(3);
        const auto T1 = std::chrono::steady_clock::now();
        Best = std::min(Best, std::chrono::duration<double, std::milli>(T1 - T0).count());
    }
    return Best;
}

void BM_MorphRun(benchmark::State& AState) {
    const int W = static_cast<int>(AState.range(0)), H = static_cast<int>(AState.range(1));
    Windows::Headless::Install();
    auto Form = std::make_unique<Forms::TForm>(nullptr);
    Form->SetBorderStyle(Forms::bsNone);
    Form->SetBounds(0, 0, W + 10, H + 10);
    Form->Show();
    auto* Button = new TMorphBitButton(Form.get());
    Button->SetParent(Form.get());
    Button->SetBounds(5, 5, W, H);
    Button->SetStretch(W > 25);
    Windows::ProcessMessages();

    double CpuMs = 0, WallMs = 0;
    bool Over = false;
    for (auto _ : AState) {
        // Up on one iteration, down on the next: every run is 101 steps.
        Over = !Over;
        const int Goal = Over ? 100 : 0;
        const double Cpu0 = ProcessCpuMs();
        const auto T0 = std::chrono::steady_clock::now();
        Button->Perform(Over ? Messages::CM_MOUSEENTER : Messages::CM_MOUSELEAVE, 0, 0);
        const bool Done = Windows::Headless::PumpUntil(
            [&] { return !Button->MorphThread()->Running() && Button->Percent() == Goal; }, 60000);
        WallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
        CpuMs += ProcessCpuMs() - Cpu0;
        if (!Done) {
            AState.SkipWithError("the run did not end");
            break;
        }
    }
    const double Runs = static_cast<double>(AState.iterations());
    const double Pauses = PausesMs();
    AState.counters["pauses_ms"] = Pauses;
    AState.counters["x_pauses"] = WallMs / Runs / Pauses;
    AState.counters["cpu_ms"] = CpuMs / Runs;
    AState.counters["cpu_per_step_us"] = CpuMs * 1e3 / Runs / Steps;
    Form.reset();
}

}  // namespace

BENCHMARK(BM_MorphRun)
    ->Args({25, 18})
    ->Args({427, 276})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
