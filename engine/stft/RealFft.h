#pragma once

#include "engine/stft/ComplexFft.h"

#include <complex>
#include <vector>

/** Transform of N real samples through one complex transform of N / 2 points:
    the even samples become the real parts and the odd ones the imaginary
    parts, and one pass of twiddles separates the two halves again. About half
    the work of a complex transform of N points, which is what
    juce::dsp::FFT's real-only transforms run where no faster engine exists.
    The half-size transform is ComplexFft, whose split real and imaginary
    arrays this class fills and reads directly.

    Layout and scaling are those of juce::dsp::FFT's real-only transforms: the
    forward transform is unscaled and writes all N bins as interleaved (real,
    imaginary) pairs, bin N - k the conjugate of bin k; the inverse reads bins
    0 .. N / 2, scales by 1 / N and leaves the N samples at the start of the
    buffer (the other N floats become zero). Buffers hold 2N floats.
*/
class RealFft
{
public:
    /** Preparing thread. N = 2^order, order >= 1. Allocates. */
    explicit RealFft (int order);

    int getSize() const noexcept { return size; }

    /** Audio thread. Never allocates. */
    void performRealOnlyForwardTransform (float* data) noexcept;
    /** Audio thread. Never allocates. */
    void performRealOnlyInverseTransform (float* data) noexcept;

private:
    using Complex = std::complex<float>;

    int size;
    int half;
    ComplexFft halfTransform;
    std::vector<Complex> twiddles; // e^(-2 pi i k / N), k = 0 .. N / 2
};
