// Baselines measured in the same run, side by side with the benchmark that
// reports against them.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace BenchUtil {

// Nanoseconds per call of AWork, over a batch of AReps calls after one that
// is not timed (it brings the work's memory back into the caches).
template <class TWork>
double BatchNanos(int AReps, TWork&& AWork) {
    AWork();
    benchmark::ClobberMemory();
    const auto T0 = std::chrono::steady_clock::now();
    for (int I = 0; I < AReps; ++I) {
        AWork();
        benchmark::ClobberMemory();
    }
    const auto T1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(T1 - T0).count() / AReps;
}

// How many calls make a batch of about a millisecond (one at least).
inline int BatchReps(double ANanosPerCall) {
    return static_cast<int>(std::clamp(1e6 / std::max(ANanosPerCall, 1.0), 1.0, 1e5));
}

// Runs the benchmark's loop on AOp, then compares AOp with memcpy of ABytes
// side by side: batches of each, alternating, so that both see the same
// machine (caches, clock, other loads), and the best batch of each.
// Reports bytes per second (ABytes a call), memcpy_ns (the best memcpy) and
// x_memcpy = best time of AOp / best time of memcpy.
template <class TOp>
void RunAgainstMemcpy(benchmark::State& AState, size_t ABytes, TOp&& AOp) {
    for (auto _ : AState) {
        AOp();
        benchmark::ClobberMemory();
    }
    AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations()) * static_cast<int64_t>(ABytes));

    std::vector<uint8_t> Src(ABytes, 0x5A), Dst(ABytes);
    auto Copy = [&] { std::memcpy(Dst.data(), Src.data(), ABytes); };
    const int OpReps = BatchReps(BatchNanos(1, AOp)), CopyReps = BatchReps(BatchNanos(1, Copy));
    double BestOp = 1e300, BestCopy = 1e300;
    for (int Batch = 0; Batch < 15; ++Batch) {
        BestCopy = std::min(BestCopy, BatchNanos(CopyReps, Copy));
        BestOp = std::min(BestOp, BatchNanos(OpReps, AOp));
    }
    benchmark::DoNotOptimize(Dst.data());
    AState.counters["memcpy_ns"] = BestCopy;
    AState.counters["x_memcpy"] = BestOp / BestCopy;
}

}  // namespace BenchUtil
