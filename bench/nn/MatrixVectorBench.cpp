// The dense layers' product y += x W (256 x 256) on each path, to tell compute
// from memory: one matrix that stays in the core's cache, and 32 different
// matrices (8 MB, about the noise-reduction network's weights) that have to be
// streamed in on every pass, as the network's are on every frame. Inputs are
// dense or half zeros (a ReLU's output), whose rows the product skips.
// "weights_GBps" counts the bytes of weight rows actually read.

#include "nn/MatrixVector.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr int size = 256;

std::vector<float> randomValues (std::size_t count, std::uint32_t seed)
{
    std::vector<float> values (count);
    for (auto& v : values)
    {
        seed = 1664525u * seed + 1013904223u;
        v = static_cast<float> (seed >> 8) * 0x1p-23f - 1.0f;
    }
    return values;
}

/** Arguments: path (0 portable, 1 AVX2), matrices, percentage of non-zero inputs. */
void matrixVector (benchmark::State& state)
{
    const bool avx2 = state.range (0) == 1;
    if (avx2 && ! MatrixVector::hasAvx2())
    {
        state.SkipWithError ("no AVX2 + FMA on this processor");
        return;
    }
    const auto product = avx2 ? &MatrixVector::accumulateAvx2 : &MatrixVector::accumulatePortable;
    const auto matrices = static_cast<int> (state.range (1));
    const auto density = static_cast<int> (state.range (2));

    const auto weights = randomValues (static_cast<std::size_t> (matrices) * size * size, 1);
    auto x = randomValues (size, 2);
    int used = 0;
    for (int i = 0; i < size; ++i)
        if ((i * 37) % 100 >= density)
            x[static_cast<std::size_t> (i)] = 0.0f;
        else
            ++used;
    std::vector<float> y (size, 0.0f);

    for (auto _ : state)
    {
        for (int m = 0; m < matrices; ++m)
            product (weights.data() + static_cast<std::size_t> (m) * size * size, size, size, x.data(), y.data());
        benchmark::DoNotOptimize (y.data());
        benchmark::ClobberMemory();
    }
    state.counters["weights_GBps"] =
        benchmark::Counter (static_cast<double> (state.iterations()) * matrices * used * size * sizeof (float) * 1e-9,
                            benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (matrixVector)
    ->ArgNames ({ "avx2", "matrices", "density" })
    ->ArgsProduct ({ { 0, 1 }, { 1, 32 }, { 100, 50 } })
    ->Unit (benchmark::kMicrosecond);
