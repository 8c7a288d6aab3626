// Baselines measured in the same run as the benchmark that reports against them.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace BenchUtil {

// Nanoseconds per memcpy of ABytes, the best of several timed batches.
inline double MemcpyNanos(size_t ABytes) {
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

// Reports bytes per second and x_memcpy = the operation's time per iteration
// over memcpy's of the same bytes.
inline void ReportAgainstMemcpy(benchmark::State& AState, size_t ABytes) {
    AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations()) * static_cast<int64_t>(ABytes));
    const double Baseline = MemcpyNanos(ABytes);
    AState.counters["memcpy_ns"] = Baseline;
    AState.counters["x_memcpy"] = benchmark::Counter(Baseline * 1e-9 * static_cast<double>(AState.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace BenchUtil
