// Frame buffer throughput, each against memcpy of the same bytes measured in the
// same run: the "x_memcpy" counter is the operation's time over memcpy's.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "BenchUtil.h"
#include "classlib/Graphics.h"
#include "frame/frame.h"

namespace {

using BenchUtil::RunAgainstMemcpy;

// The plain copy rate for a W x H frame. It has no x_memcpy counter because it bypasses
// RunAgainstMemcpy and reports bytes per second alone.
void BM_Memcpy(benchmark::State& AState) {
    const int W = static_cast<int>(AState.range(0)), H = static_cast<int>(AState.range(1));
    const size_t Bytes = static_cast<size_t>(frame::Stride24(W)) * H;
    std::vector<uint8_t> Src(Bytes, 0x5A), Dst(Bytes);
    for (auto _ : AState) {
        std::memcpy(Dst.data(), Src.data(), Bytes);
        // Dst is never read, so without this the compiler could drop the copy.
        benchmark::ClobberMemory();
    }
    AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations()) * static_cast<int64_t>(Bytes));
}

void BM_Fill(benchmark::State& AState) {
    frame::TFrame F(nullptr, static_cast<int>(AState.range(0)), static_cast<int>(AState.range(1)));
    RunAgainstMemcpy(AState, static_cast<size_t>(F.ImageSize()), [&] { F.Fill(0x123456); });
}

// Copies a frame one pixel at a time through the accessors. The image's bytes are counted once,
// though each pixel is both read and written.
void BM_PlotGetPixel(benchmark::State& AState) {
    const int W = static_cast<int>(AState.range(0)), H = static_cast<int>(AState.range(1));
    frame::TFrame Src(nullptr, W, H), Dst(nullptr, W, H);
    // Filled outside the lambda, so only the pixel loop is timed.
    Src.Fill(0x123456);
    RunAgainstMemcpy(AState, static_cast<size_t>(Src.ImageSize()), [&] {
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) Dst.Plot(X, Y, Src.GetPixel(X, Y));
    });
}

// The third argument multiplies both sides of the destination; 1 draws the frame at its own size.
void BM_StretchDIBits(benchmark::State& AState) {
    const int W = static_cast<int>(AState.range(0)), H = static_cast<int>(AState.range(1));
    const int Scale = static_cast<int>(AState.range(2));
    Graphics::TBitmap Target;
    Target.SetPixelFormat(Graphics::pf24bit);
    Target.SetSize(W * Scale, H * Scale);
    frame::TFrame F(Target.Canvas(), W, H);
    F.Fill(0x123456);
    // The bytes a blit writes: the destination's.
    RunAgainstMemcpy(AState, static_cast<size_t>(frame::Stride24(W * Scale)) * H * Scale,
                     [&] { F.DrawEx(Target.Canvas(), 0, 0, W * Scale, H * Scale); });
}

}  // namespace

// Arguments are width, then height: about 1.4 KB and 350 KB of 24-bit pixels.
BENCHMARK(BM_Memcpy)->Args({25, 18})->Args({427, 276});
BENCHMARK(BM_Fill)->Args({25, 18})->Args({427, 276});
BENCHMARK(BM_PlotGetPixel)->Args({25, 18})->Args({427, 276});
// 213 x 138 doubled is 426 x 276, almost the unscaled 427 x 276, so those two cases differ mainly
// by the stretching.
BENCHMARK(BM_StretchDIBits)->Args({25, 18, 1})->Args({427, 276, 1})->Args({213, 138, 2});
