// One morph run (101 steps from 0 to 100, or back) measured from the mouse
// event to the end-of-run handler, against the 101 pauses of 3 ms it is made of.
// Counters:
//   pauses_ms    101 x Sleep(3) timed in this process, the floor of a run
//   x_pauses     wall time of a run / pauses_ms (1.0 would be pure pausing)
//   cpu_ms       CPU time of the whole process (worker painting + main loop) per run
//   cpu_per_step_us  cpu_ms spread over the 101 steps
//
// BM_MorphMany/<n>: n buttons (25 x 18) on one form start their runs at once.
//   solo_ms          wall time of one button's run alone, measured in the same process
//   x_solo           the mean wall time of a run among n / solo_ms (1.0: no one waits for anyone)
//   worst_x_solo     the slowest run's wall time / solo_ms
//   cpu_per_step_us  CPU time of the whole process per step of one button
//   presents_per_run frames the form's window showed during one batch of runs
// Headless by default; with TOVREN_BACKEND set (x11 under a display), on that backend.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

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

void InstallBackend() {
    if (std::getenv("TOVREN_BACKEND") == nullptr) Windows::Headless::Install();
}

void BM_MorphRun(benchmark::State& AState) {
    const int W = static_cast<int>(AState.range(0)), H = static_cast<int>(AState.range(1));
    InstallBackend();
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

struct TMany {
    std::unique_ptr<Forms::TForm> Form;
    std::vector<TMorphBitButton*> Buttons;
    bool Over = false;

    explicit TMany(int ACount) {
        InstallBackend();
        Form = std::make_unique<Forms::TForm>(nullptr);
        Form->SetBorderStyle(Forms::bsNone);
        const int Columns = 10, Rows = (ACount + Columns - 1) / Columns;
        Form->SetBounds(0, 0, Columns * 27 + 2, Rows * 20 + 2);
        Form->Show();
        for (int I = 0; I < ACount; ++I) {
            auto* B = new TMorphBitButton(Form.get());
            B->SetParent(Form.get());
            B->SetBounds(2 + (I % Columns) * 27, 2 + (I / Columns) * 20, 25, 18);
            Buttons.push_back(B);
        }
        Windows::ProcessMessages();
    }

    // One run of every button at once, up on one call and down on the next;
    // each run's wall time in AWallMs. False if a run did not end.
    bool Run(std::vector<double>& AWallMs) {
        Over = !Over;
        const int Goal = Over ? 100 : 0;
        const size_t N = Buttons.size();
        AWallMs.assign(N, 0);
        std::vector<bool> Done(N, false);
        size_t Left = N;
        const auto T0 = std::chrono::steady_clock::now();
        for (TMorphBitButton* B : Buttons) B->Perform(Over ? Messages::CM_MOUSEENTER : Messages::CM_MOUSELEAVE, 0, 0);
        auto AllDone = [&] {
            const auto Now = std::chrono::steady_clock::now();
            for (size_t I = 0; I < N; ++I)
                if (!Done[I] && !Buttons[I]->MorphThread()->Running() && Buttons[I]->Percent() == Goal) {
                    Done[I] = true;
                    AWallMs[I] = std::chrono::duration<double, std::milli>(Now - T0).count();
                    --Left;
                }
            return Left == 0;
        };
        // Pumped as an application's loop pumps (GetMessageA), looking after
        // each message; a timer makes sure there is one every few milliseconds.
        const Windows::HWND Window = Form->Handle();
        Windows::SetTimer(Window, 1, 2);
        bool Ended = true;
        while (!AllDone()) {
            if (std::chrono::steady_clock::now() - T0 > std::chrono::minutes(2)) {
                Ended = false;
                break;
            }
            Windows::MSG M{};
            if (Windows::GetMessageA(&M, 0, 0, 0) <= 0) break;
            Windows::TranslateMessage(&M);
            Windows::DispatchMessageA(&M);
        }
        Windows::KillTimer(Window, 1);
        return Ended;
    }
};

void BM_MorphMany(benchmark::State& AState) {
    const int N = static_cast<int>(AState.range(0));
    std::vector<double> Wall;
    double SoloMs = 1e300;
    {
        TMany Solo(1);
        for (int I = 0; I < 4; ++I) {
            if (!Solo.Run(Wall)) {
                AState.SkipWithError("a solo run did not end");
                return;
            }
            SoloMs = std::min(SoloMs, Wall[0]);
        }
    }
    TMany Many(N);
    double MeanSum = 0, Worst = 0, CpuMs = 0;
    unsigned Presents = 0;
    for (auto _ : AState) {
        const unsigned Shown0 = Windows::GetWindowFramesShown(Many.Form->Handle());
        const double Cpu0 = ProcessCpuMs();
        const bool Done = Many.Run(Wall);
        CpuMs += ProcessCpuMs() - Cpu0;
        Presents += Windows::GetWindowFramesShown(Many.Form->Handle()) - Shown0;
        if (!Done) {
            AState.SkipWithError("a run did not end");
            break;
        }
        double Sum = 0;
        for (double W : Wall) {
            Sum += W;
            Worst = std::max(Worst, W);
        }
        MeanSum += Sum / static_cast<double>(N);
    }
    const double Batches = static_cast<double>(AState.iterations());
    AState.counters["solo_ms"] = SoloMs;
    AState.counters["x_solo"] = MeanSum / Batches / SoloMs;
    AState.counters["worst_x_solo"] = Worst / SoloMs;
    AState.counters["cpu_per_step_us"] = CpuMs * 1e3 / Batches / (N * Steps);
    AState.counters["presents_per_run"] = Presents / Batches;
}

}  // namespace

BENCHMARK(BM_MorphMany)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

BENCHMARK(BM_MorphRun)
    ->Args({25, 18})
    ->Args({427, 276})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
