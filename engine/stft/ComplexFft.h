#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

/** Complex FFT of M = 2^order points, iterative and decimated in time: the
    input is gathered in bit-reversed order into separate arrays of real and
    imaginary parts, then radix-4 passes (and one radix-2 pass when the order
    is odd) combine the sub-transforms in place. Separate real and imaginary
    arrays keep every butterfly loop unit-stride, so that the compiler turns
    it into SIMD code without intrinsics.

    The twiddle factors of every pass and the bit-reversal table are computed
    once, at construction, in double precision and stored as floats;
    transforms neither allocate nor lock.

    The forward transform is unscaled, X[k] = sum x[n] e^(-2 pi i n k / M);
    the inverse uses e^(+2 pi i n k / M) and scales by 1 / M, as
    juce::dsp::FFT::perform does.
*/
class ComplexFft
{
public:
    using Complex = std::complex<float>;

    /** Preparing thread. M = 2^order, order >= 0. Allocates. */
    explicit ComplexFft (int order);

    int getSize() const noexcept { return size; }

    /** Audio thread. input may equal output. */
    void perform (const Complex* input, Complex* output, bool inverse) noexcept;

    /** For callers that prepare the input or finish the output themselves:
        the transform's working arrays of M real and M imaginary parts, and
        where point n of the input belongs in them (bit reversal). */
    float* realParts() noexcept { return re.data(); }
    float* imagParts() noexcept { return im.data(); }
    const float* realParts() const noexcept { return re.data(); }
    const float* imagParts() const noexcept { return im.data(); }
    const std::uint32_t* bitReversal() const noexcept { return reversed.data(); }

    /** Audio thread. Transforms realParts() / imagParts(), which hold the
        input in bit-reversed order, into the output in natural order.
        Unscaled in both directions. */
    void transformBitReversed (bool inverse) noexcept;

private:
    struct Pass
    {
        int quarter;        // points per sub-transform this pass combines
        int radix;          // 2 or 4
        std::size_t offset; // of this pass's twiddles in the tables below
    };

    int size;
    std::vector<std::uint32_t> reversed;
    std::vector<Pass> passes;
    // W^j, W^2j, W^3j (W = e^(-2 pi i / (4 quarter))) per radix-4 pass and W^j
    // (W = e^(-2 pi i / (2 half))) for the radix-2 pass, real and imaginary apart.
    std::vector<float> twiddleRe[3], twiddleIm[3];
    std::vector<float> re, im;
};
