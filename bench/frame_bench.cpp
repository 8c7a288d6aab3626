// Frame buffer throughput, each against memcpy of the same bytes measured in the
// same run: the "x_memcpy" counter is the operation's time over memcpy's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "classlib/Graphics.h"
#include "frame/frame.h"

namespace {

// Nanoseconds per memcpy of ABytes, the best of several timed batches.
double MemcpyNanos(size_t ABytes) {
    std::vector<uint8_t> Src(ABytes, 0x5A), Dst(ABytes);
    double Best = 1e300;
    for (int Batch = 0; Batch < 15; ++Batch) {
        const int Reps = 200;
        const auto T0 = std::chrono::steady_clock::now();
        for (int I = 0; I < Reps; ++I) {
            std::memcpy(Dst.data(), Src.data(), ABytes);
            benchmark::ClobberMemory();
        }
        const auto T1 = std::chrono::steady_clock::now();
        Best = std::min(Best, std::chrono::duration<double, std::nano>(T1 - T0).count() / Reps);
    }
    benchmark::DoNotOptimize(Dst.data());
    return Best;
}

void Report(benchmark::State& AState, size_t ABytes) {
    AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations()) * static_cast<int64_t>(ABytes));
    // x_memcpy = elapsed / (iterations x baseline): the operation's time per
    // iteration over memcpy's, with the baseline measured in this run.
    const double Baseline = MemcpyNanos(ABytes);
    AState.counters["memcpy_ns"] = Baseline;
    AState.counters["x_memcpy"] = benchmark::Counter(Baseline * 1e-9 * static_cast<double>(AState.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Memcpy(benchmark::State& AState) {
    const int W = static_cast<int>(AState.range(0)), H = static_cast<int>(AState.range(1));
    const size_t Bytes = static_cast<size_t>(frame::Stride24(W)) * H;
    std::vector<uint8_t> Src(Bytes, 0x5A), Dst(Bytes);
    for (auto _ : AState) {
        std::memcpy(Dst.data(), Src.data(), Bytes);
        benchmark::ClobberMemory();
    }
    AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations()) * static_cast<int64_t>(Bytes));
}

void BM_Fill(benchmark::State& AState) {
    frame::TFrame F(nullptr, static_cast<int>(AState.range(0)), static_cast<int>(AState.range(1)));
    for (auto _ : AState) {
        F.Fill(0x123456);
        benchmark::ClobberMemory();
    }
    Report(AState, static_cast<size_t>(F.ImageSize()));
}

void BM_PlotGetPixel(benchmark::State& AState) {
    const int W = static_cast<int>(AState.range(0)), H = static_cast<int>(AState.range(1));
    frame::TFrame Src(nullptr, W, H), Dst(nullptr, W, H);
    Src.Fill(0x123456);
    for (auto _ : AState) {
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) Dst.Plot(X, Y, Src.GetPixel(X, Y));
        benchmark::ClobberMemory();
    }
    Report(AState, static_cast<size_t>(Src.ImageSize()));
}

void BM_StretchDIBits(benchmark::State& AState) {
    const int W = static_cast<int>(AState.range(0)), H = static_cast<int>(AState.range(1));
    const int Scale = static_cast<int>(AState.range(2));
    Graphics::TBitmap Target;
    Target.SetPixelFormat(Graphics::pf24bit);
    Target.SetSize(W * Scale, H * Scale);
    frame::TFrame F(Target.Canvas(), W, H);
    F.Fill(0x123456);
    for (auto _ : AState) {
        F.DrawEx(Target.Canvas(), 0, 0, W * Scale, H * Scale);
        benchmark::ClobberMemory();
    }
    // The bytes a blit writes: the destination's.
    Report(AState, static_cast<size_t>(frame::Stride24(W * Scale)) * H * Scale);
}

}  // namespace

BENCHMARK(BM_Memcpy)->Args({25, 18})->Args({427, 276});
BENCHMARK(BM_Fill)->Args({25, 18})->Args({427, 276});
BENCHMARK(BM_PlotGetPixel)->Args({25, 18})->Args({427, 276});
BENCHMARK(BM_StretchDIBits)->Args({25, 18, 1})->Args({427, 276, 1})->Args({213, 138, 2});
