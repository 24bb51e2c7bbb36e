#include "nn/MatrixVector.h"

#include "nn/HalfPrecision.h"

#include <Eigen/Core>

#include <algorithm>

#if defined(_MSC_VER) && ! defined(__clang__) && (defined(_M_X64) || defined(_M_AMD64))
#include <immintrin.h>
#include <intrin.h>
#endif

namespace
{
/** AVX2, FMA and F16C present, and the operating system saves the 256-bit registers. */
bool detectAvx2() noexcept
{
#if defined(_MSC_VER) && ! defined(__clang__) && (defined(_M_X64) || defined(_M_AMD64))
    int registers[4] {};
    __cpuid (registers, 0);
    if (registers[0] < 7)
        return false;
    __cpuidx (registers, 1, 0);
    const bool fma = (registers[2] & (1 << 12)) != 0;
    const bool osxsave = (registers[2] & (1 << 27)) != 0;
    const bool avx = (registers[2] & (1 << 28)) != 0;
    const bool f16c = (registers[2] & (1 << 29)) != 0;
    if (! (fma && osxsave && avx && f16c) || (_xgetbv (0) & 0x6) != 0x6)
        return false;
    __cpuidx (registers, 7, 0);
    return (registers[1] & (1 << 5)) != 0;
#elif (defined(__GNUC__) || defined(__clang__)) && ! defined(_MSC_VER) && defined(__x86_64__)
    // Runs before main, possibly before the runtime's own feature probe.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") && __builtin_cpu_supports ("f16c");
#else
    return false; // other processors, and clang-cl (no runtime probe linked): portable
#endif
}

/** count halves to floats; a loop the compiler vectorises. */
void convertRow (const std::uint16_t* __restrict halves, float* __restrict floats, int count) noexcept
{
    for (int o = 0; o < count; ++o)
        floats[o] = HalfPrecision::toFloat (halves[o]);
}

// Set once while the program loads, before any audio runs; a call that came
// earlier still would take the portable path, which is always correct.
const bool avx2Available = detectAvx2();
} // namespace

namespace MatrixVector
{
bool hasAvx2() noexcept
{
    return avx2Available;
}

void accumulatePortable (const float* weights, int inputs, int outputs, const float* x, float* y) noexcept
{
    using Vector = Eigen::Matrix<float, Eigen::Dynamic, 1>;
    Eigen::Map<Vector> result (y, outputs);
    const auto term = [&] (int i) {
        return x[i] * Eigen::Map<const Vector> (weights + static_cast<std::ptrdiff_t> (i) * outputs, outputs);
    };

    // Four non-zero inputs per pass over y; the sum still takes them one
    // after the other: (((y + x_a W_a) + x_b W_b) + x_c W_c) + x_d W_d.
    int used[4] {};
    int numUsed = 0;
    for (int i = 0; i < inputs; ++i)
    {
        if (x[i] == 0.0f)
            continue;
        used[numUsed++] = i;
        if (numUsed == 4)
        {
            result = result + term (used[0]) + term (used[1]) + term (used[2]) + term (used[3]);
            numUsed = 0;
        }
    }
    for (int k = 0; k < numUsed; ++k)
        result += term (used[k]);
}

int halfPanelWidth (int first, int outputs) noexcept
{
    const int remaining = outputs - first;
    for (const int width : { 64, 32, 16, 8 })
        if (remaining >= width)
            return width;
    return remaining;
}

std::size_t halfPanelIndex (int inputs, int outputs, int input, int output) noexcept
{
    int first = output - output % 64;
    if (first + 64 > outputs)
        for (first = outputs - outputs % 64; first + halfPanelWidth (first, outputs) <= output;)
            first += halfPanelWidth (first, outputs);
    const int width = halfPanelWidth (first, outputs);
    return static_cast<std::size_t> (first) * static_cast<std::size_t> (inputs)
           + static_cast<std::size_t> (input) * static_cast<std::size_t> (width)
           + static_cast<std::size_t> (output - first);
}

void accumulateHalfPortable (const std::uint16_t* weights, int inputs, int outputs, const float* x, float* y) noexcept
{
    // The float path's sums, element for element, one panel at a time over
    // rows converted into float scratch.
    using Vector = Eigen::Matrix<float, Eigen::Dynamic, 1>;
    float rows[4][64];

    for (int first = 0; first < outputs;)
    {
        const int width = halfPanelWidth (first, outputs);
        const std::uint16_t* panel = weights + static_cast<std::ptrdiff_t> (first) * inputs;
        Eigen::Map<Vector> result (y + first, width);
        const auto convert = [&] (int slot, int i) {
            convertRow (panel + static_cast<std::ptrdiff_t> (i) * width, rows[slot], width);
        };
        const auto term = [&] (int slot, int i) { return x[i] * Eigen::Map<const Vector> (rows[slot], width); };

        int used[4] {};
        int numUsed = 0;
        for (int i = 0; i < inputs; ++i)
        {
            if (x[i] == 0.0f)
                continue;
            convert (numUsed, i);
            used[numUsed++] = i;
            if (numUsed == 4)
            {
                result = result + term (0, used[0]) + term (1, used[1]) + term (2, used[2]) + term (3, used[3]);
                numUsed = 0;
            }
        }
        for (int k = 0; k < numUsed; ++k)
            result += term (k, used[k]);
        first += width;
    }
}

void accumulateRowsPortable (const float* weights, int inputs, int outputs, const float* x, std::ptrdiff_t xStride,
                             float* y, std::ptrdiff_t yStride, int rows) noexcept
{
    for (int r = 0; r < rows; ++r)
        accumulatePortable (weights, inputs, outputs, x + r * xStride, y + r * yStride);
}

void accumulate (const float* weights, int inputs, int outputs, const float* x, float* y) noexcept
{
    if (avx2Available)
        accumulateAvx2 (weights, inputs, outputs, x, y);
    else
        accumulatePortable (weights, inputs, outputs, x, y);
}

void accumulateHalf (const std::uint16_t* weights, int inputs, int outputs, const float* x, float* y) noexcept
{
    if (avx2Available)
        accumulateHalfAvx2 (weights, inputs, outputs, x, y);
    else
        accumulateHalfPortable (weights, inputs, outputs, x, y);
}

void accumulateRows (const float* weights, int inputs, int outputs, const float* x, std::ptrdiff_t xStride, float* y,
                     std::ptrdiff_t yStride, int rows) noexcept
{
    if (avx2Available)
        accumulateRowsAvx2 (weights, inputs, outputs, x, xStride, y, yStride, rows);
    else
        accumulateRowsPortable (weights, inputs, outputs, x, xStride, y, yStride, rows);
}
} // namespace MatrixVector
