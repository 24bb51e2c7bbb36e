// The dense layers' product y += x W (256 x 256) on each path, to tell compute
// from memory: one matrix that stays in the core's cache, and 32 different
// matrices (8 MB, about the noise-reduction network's weights) that have to be
// streamed in on every pass, as the network's are on every frame. Inputs are
// dense or half zeros (a ReLU's output), whose rows the product skips; weights
// in float or in half precision (half the bytes, converted in the kernel).
// "weights_GBps" counts the bytes of weight rows actually read.

#include "nn/HalfWeights.h"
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

/** Arguments: path (0 portable, 1 AVX2), weights (0 float, 1 half), matrices,
    percentage of non-zero inputs. */
void matrixVector (benchmark::State& state)
{
    const bool avx2 = state.range (0) == 1;
    const bool half = state.range (1) == 1;
    if (avx2 && ! MatrixVector::hasAvx2())
    {
        state.SkipWithError ("no AVX2 + FMA + F16C on this processor");
        return;
    }
    const auto product = avx2 ? &MatrixVector::accumulateAvx2 : &MatrixVector::accumulatePortable;
    const auto halfProduct = avx2 ? &MatrixVector::accumulateHalfAvx2 : &MatrixVector::accumulateHalfPortable;
    const auto matrices = static_cast<int> (state.range (2));
    const auto density = static_cast<int> (state.range (3));

    const auto count = static_cast<std::size_t> (matrices) * size * size;
    const auto weights = randomValues (count, 1);
    // Truncated to a 1/1024 grid, every value has an exact half; each matrix
    // in the panel layout the half product reads.
    auto rounded = weights;
    for (auto& v : rounded)
        v = static_cast<float> (static_cast<int> (v * 1024.0f)) / 1024.0f;
    std::vector<HalfWeights> halves;
    for (int m = 0; m < matrices; ++m)
        halves.push_back (HalfWeights::of (rounded.data() + static_cast<std::size_t> (m) * size * size, size, size));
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
        {
            const auto offset = static_cast<std::size_t> (m) * size * size;
            if (half)
                halfProduct (halves[static_cast<std::size_t> (m)].data(), size, size, x.data(), y.data());
            else
                product (weights.data() + offset, size, size, x.data(), y.data());
        }
        benchmark::DoNotOptimize (y.data());
        benchmark::ClobberMemory();
    }
    const double bytesPerWeight = half ? sizeof (std::uint16_t) : sizeof (float);
    state.counters["weights_GBps"] =
        benchmark::Counter (static_cast<double> (state.iterations()) * matrices * used * size * bytesPerWeight * 1e-9,
                            benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (matrixVector)
    ->ArgNames ({ "avx2", "half", "matrices", "density" })
    ->ArgsProduct ({ { 0, 1 }, { 0, 1 }, { 1, 32 }, { 100, 50 } })
    ->Unit (benchmark::kMicrosecond);
