#pragma once

#include <cstddef>
#include <cstdint>

/** The vector-matrix product every dense layer runs once per frame:

      y_o <- y_o + sum_i x_i W(i, o)      W row-major, inputs x outputs

    summed for each output in ascending i, one term per input. Terms whose
    input is exactly zero are skipped: their weight row is never read. Most
    layers take the output of a ReLU, about half of it zeros, and the networks'
    weights are far larger than the core's cache, so the rows not read are
    time saved; for finite weights a zero input adds nothing anyway. NaN and
    infinite inputs are not zero and reach the outputs as they would.

    On processors with AVX2, FMA and F16C (checked once when the program
    starts) the product runs in a kernel built for them, elsewhere in portable
    code. The two differ only in rounding: the kernel fuses each multiply with
    its add.

    The weights may also be IEEE half-precision values (accumulateHalf): half
    the bytes to stream, each converted to the float it holds exactly, so the
    result is bit-identical to the float product over those values.

    Audio thread safe: no allocation, no lock. The storage of x and y must not
    overlap that of the weights or each other.
*/
namespace MatrixVector
{
void accumulate (const float* weights, int inputs, int outputs, const float* x, float* y) noexcept;

/** The same product for `rows` pairs of vectors at once, row r's x at
    x + r xStride and its y at y + r yStride: Y += X W for a band layer's
    positions, without a call per position. */
void accumulateRows (const float* weights, int inputs, int outputs, const float* x, std::ptrdiff_t xStride, float* y,
                     std::ptrdiff_t yStride, int rows) noexcept;

/** y += x W with W held as half-precision bit patterns (finite values only),
    in column panels so that the kernel reads them in address order: the
    outputs are cut into panels of 64 columns, then at most one each of 32,
    16 and 8, then the rest (the widths the kernel works in), and a panel
    holds its columns for input 0, then input 1, and so on. Element (i, o) of
    the panel of width w that starts at output f lies at f inputs + i w + o - f
    (halfPanelIndex). */
void accumulateHalf (const std::uint16_t* weights, int inputs, int outputs, const float* x, float* y) noexcept;

/** Width of the half panel that starts at output `first`. */
int halfPanelWidth (int first, int outputs) noexcept;

/** Where element (input, output) of an inputs x outputs matrix lies in the half panel layout. */
std::size_t halfPanelIndex (int inputs, int outputs, int input, int output) noexcept;

/** The portable path, whatever the processor. */
void accumulatePortable (const float* weights, int inputs, int outputs, const float* x, float* y) noexcept;
void accumulateRowsPortable (const float* weights, int inputs, int outputs, const float* x, std::ptrdiff_t xStride,
                             float* y, std::ptrdiff_t yStride, int rows) noexcept;
void accumulateHalfPortable (const std::uint16_t* weights, int inputs, int outputs, const float* x, float* y) noexcept;

/** True where the AVX2 kernel runs (and the Avx2 functions may be called). */
bool hasAvx2() noexcept;

/** The AVX2 + FMA (+ F16C) kernel; only to be called where hasAvx2() is true. */
void accumulateAvx2 (const float* weights, int inputs, int outputs, const float* x, float* y) noexcept;
void accumulateRowsAvx2 (const float* weights, int inputs, int outputs, const float* x, std::ptrdiff_t xStride,
                         float* y, std::ptrdiff_t yStride, int rows) noexcept;
void accumulateHalfAvx2 (const std::uint16_t* weights, int inputs, int outputs, const float* x, float* y) noexcept;
} // namespace MatrixVector
