// The AVX2 + FMA kernel of MatrixVector::accumulate (with F16C for weights
// held in half precision). This file alone is built with AVX2 code generation, so it holds raw intrinsics and functions of its
// own only: a header template or inline function instantiated here could be
// picked by the linker for the whole program and crash processors without
// AVX2. Nothing here runs unless MatrixVector::hasAvx2() is true.
#include "nn/MatrixVector.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace
{
constexpr int lanes = 8;
constexpr int inputBlock = 256;

/** Writes the indices of the non-zero values of x[0 .. count) in ascending
    order; returns how many there are. */
int nonZeroInputs (const float* x, int count, int* indices) noexcept
{
    int used = 0;
    for (int i = 0; i < count; ++i)
        if (x[i] != 0.0f)
            indices[used++] = i;
    return used;
}

/** Eight weights as floats: loaded, or converted from halves (exactly). */
__m256 loadWeights (const float* row) noexcept
{
    return _mm256_loadu_ps (row);
}

__m256 loadWeights (const std::uint16_t* row) noexcept
{
    return _mm256_cvtph_ps (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (row)));
}

/** The first count (< 8) weights of a row, the other lanes zero, touching
    nothing past the row. */
__m256 loadPartialWeights (const float* row, __m256i mask, int) noexcept
{
    return _mm256_maskload_ps (row, mask);
}

__m256 loadPartialWeights (const std::uint16_t* row, __m256i, int count) noexcept
{
    alignas (16) std::uint16_t lanesOfRow[lanes] {};
    for (int lane = 0; lane < count; ++lane)
        lanesOfRow[lane] = row[lane];
    return _mm256_cvtph_ps (_mm_load_si128 (reinterpret_cast<const __m128i*> (lanesOfRow)));
}

/** Outputs [first, first + 8 Vectors) of y += x W over the listed inputs, the
    partial sums held in registers; input i's weights for them start at
    rows + i rowStride. */
template <int Vectors, typename Weight>
void accumulateColumns (const Weight* rows, long long rowStride, int first, const float* x, const int* used,
                        int numUsed, float* y) noexcept
{
    __m256 sums[Vectors];
    for (int v = 0; v < Vectors; ++v)
        sums[v] = _mm256_loadu_ps (y + first + lanes * v);

    for (int k = 0; k < numUsed; ++k)
    {
        const int i = used[k];
        const __m256 xi = _mm256_broadcast_ss (x + i);
        const Weight* row = rows + i * rowStride;
        for (int v = 0; v < Vectors; ++v)
            sums[v] = _mm256_fmadd_ps (xi, loadWeights (row + lanes * v), sums[v]);
    }

    for (int v = 0; v < Vectors; ++v)
        _mm256_storeu_ps (y + first + lanes * v, sums[v]);
}

/** The last outputs % 8 outputs, through masked loads and stores that touch
    nothing past the row or past y. */
template <typename Weight>
void accumulateTail (const Weight* rows, long long rowStride, int first, int outputs, const float* x, const int* used,
                     int numUsed, float* y) noexcept
{
    const int count = outputs - first;
    alignas (32) int maskBits[lanes];
    for (int lane = 0; lane < lanes; ++lane)
        maskBits[lane] = lane < count ? -1 : 0;
    const __m256i mask = _mm256_load_si256 (reinterpret_cast<const __m256i*> (maskBits));

    __m256 sums = _mm256_maskload_ps (y + first, mask);
    for (int k = 0; k < numUsed; ++k)
    {
        const int i = used[k];
        const __m256 xi = _mm256_broadcast_ss (x + i);
        sums = _mm256_fmadd_ps (xi, loadPartialWeights (rows + i * rowStride, mask, count), sums);
    }
    _mm256_maskstore_ps (y + first, mask, sums);
}

/** Floats lie row-major (a row's outputs together); halves in column panels
    (a panel's rows together, see MatrixVector::accumulateHalf), so each pass
    over 64 outputs reads its weights in address order. columnsOf gives where
    input `start`'s weights for outputs [first, first + width) begin,
    rowStride the distance between consecutive inputs' rows there. */
const float* columnsOf (const float* weights, int, int outputs, int start, int first, int) noexcept
{
    return weights + static_cast<long long> (start) * outputs + first;
}

const std::uint16_t* columnsOf (const std::uint16_t* weights, int inputs, int, int start, int first, int width) noexcept
{
    return weights + static_cast<long long> (first) * inputs + static_cast<long long> (start) * width;
}

long long rowStride (const float*, int outputs, int) noexcept
{
    return outputs;
}

long long rowStride (const std::uint16_t*, int, int width) noexcept
{
    return width;
}

/** y += x W for one pair of vectors. */
template <typename Weight>
void accumulateOne (const Weight* weights, int inputs, int outputs, const float* x, float* y) noexcept
{
    int used[inputBlock];
    // Blocks of inputs in ascending order keep every output's sum in ascending i.
    for (int start = 0; start < inputs; start += inputBlock)
    {
        const int count = inputs - start < inputBlock ? inputs - start : inputBlock;
        const int numUsed = nonZeroInputs (x + start, count, used);
        if (numUsed == 0)
            continue;
        const float* xBlock = x + start;
        const auto pass = [&]<int Vectors> (int first) {
            constexpr int width = Vectors * lanes;
            accumulateColumns<Vectors> (columnsOf (weights, inputs, outputs, start, first, width),
                                        rowStride (weights, outputs, width), first, xBlock, used, numUsed, y);
        };

        // 64 outputs at a time (eight registers of sums keep both FMA units
        // busy), then 32, 16 and 8, then the masked rest.
        int first = 0;
        for (; first + 8 * lanes <= outputs; first += 8 * lanes)
            pass.template operator()<8> (first);
        if (first + 4 * lanes <= outputs)
        {
            pass.template operator()<4> (first);
            first += 4 * lanes;
        }
        if (first + 2 * lanes <= outputs)
        {
            pass.template operator()<2> (first);
            first += 2 * lanes;
        }
        if (first + lanes <= outputs)
        {
            pass.template operator()<1> (first);
            first += lanes;
        }
        if (first < outputs)
        {
            const int width = outputs - first;
            accumulateTail (columnsOf (weights, inputs, outputs, start, first, width),
                            rowStride (weights, outputs, width), first, outputs, xBlock, used, numUsed, y);
        }
    }
}
} // namespace

void MatrixVector::accumulateAvx2 (const float* weights, int inputs, int outputs, const float* x, float* y) noexcept
{
    accumulateOne (weights, inputs, outputs, x, y);
}

void MatrixVector::accumulateRowsAvx2 (const float* weights, int inputs, int outputs, const float* x,
                                       std::ptrdiff_t xStride, float* y, std::ptrdiff_t yStride, int rows) noexcept
{
    for (int r = 0; r < rows; ++r)
        accumulateOne (weights, inputs, outputs, x + r * xStride, y + r * yStride);
}

void MatrixVector::accumulateHalfAvx2 (const std::uint16_t* weights, int inputs, int outputs, const float* x,
                                       float* y) noexcept
{
    accumulateOne (weights, inputs, outputs, x, y);
}

#else

// Built without AVX2 code generation (another processor family): hasAvx2()
// is false there, and these stay the portable product.
void MatrixVector::accumulateAvx2 (const float* weights, int inputs, int outputs, const float* x, float* y) noexcept
{
    accumulatePortable (weights, inputs, outputs, x, y);
}

void MatrixVector::accumulateRowsAvx2 (const float* weights, int inputs, int outputs, const float* x,
                                       std::ptrdiff_t xStride, float* y, std::ptrdiff_t yStride, int rows) noexcept
{
    accumulateRowsPortable (weights, inputs, outputs, x, xStride, y, yStride, rows);
}

void MatrixVector::accumulateHalfAvx2 (const std::uint16_t* weights, int inputs, int outputs, const float* x,
                                       float* y) noexcept
{
    accumulateHalfPortable (weights, inputs, outputs, x, y);
}

#endif
