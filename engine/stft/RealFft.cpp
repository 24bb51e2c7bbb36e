#include "engine/stft/RealFft.h"

#include <cmath>

RealFft::RealFft (int order)
    : size (1 << order),
      half (size / 2),
      halfTransform (order - 1),
      twiddles ((size_t) half + 1),
      scratch ((size_t) half)
{
    for (int k = 0; k <= half; ++k)
    {
        const double angle = -2.0 * juce::MathConstants<double>::pi * (double) k / (double) size;
        twiddles[(size_t) k] = Complex ((float) std::cos (angle), (float) std::sin (angle));
    }
}

void RealFft::performRealOnlyForwardTransform (float* data) noexcept
{
    // Samples 2n and 2n + 1 already lie side by side as one complex value z[n].
    auto* bins = reinterpret_cast<Complex*> (data);
    halfTransform.perform (bins, scratch.data(), false);

    // Z = E + i O, with E and O the transforms of the even and odd samples:
    //   E[k] = (Z[k] + conj Z[M - k]) / 2,  O[k] = (Z[k] - conj Z[M - k]) / 2i,
    //   X[k] = E[k] + W^k O[k],  X[k + M] = E[k] - W^k O[k]  (M = N / 2).
    const Complex z0 = scratch[0];
    bins[0] = Complex (z0.real() + z0.imag(), 0.0f);
    bins[half] = Complex (z0.real() - z0.imag(), 0.0f);
    // In real arithmetic: std::complex products check every result for NaN.
    for (int k = 1; k < half; ++k)
    {
        const Complex z = scratch[(size_t) k];
        const Complex m = scratch[(size_t) (half - k)];
        // even = (z + conj m) / 2, odd = (z - conj m) / 2i
        const float evenRe = 0.5f * (z.real() + m.real());
        const float evenIm = 0.5f * (z.imag() - m.imag());
        const float oddRe = 0.5f * (z.imag() + m.imag());
        const float oddIm = -0.5f * (z.real() - m.real());
        const Complex w = twiddles[(size_t) k];
        bins[k] = Complex (evenRe + w.real() * oddRe - w.imag() * oddIm, evenIm + w.real() * oddIm + w.imag() * oddRe);
    }
    for (int k = 1; k < half; ++k)
        bins[size - k] = std::conj (bins[k]);
}

void RealFft::performRealOnlyInverseTransform (float* data) noexcept
{
    auto* bins = reinterpret_cast<Complex*> (data);
    // A real signal's DC and Nyquist bins are real; any imaginary part there
    // is ignored, as by a full complex inverse whose real part is kept.
    bins[0] = Complex (bins[0].real(), 0.0f);
    bins[half] = Complex (bins[half].real(), 0.0f);

    // The forward relations backwards: E[k] = (X[k] + conj X[M - k]) / 2,
    // O[k] = (X[k] - conj X[M - k]) / 2 W^-k, Z[k] = E[k] + i O[k].
    for (int k = 0; k < half; ++k)
    {
        const Complex x = bins[k];
        const Complex m = bins[half - k];
        // even = (x + conj m) / 2, odd = (x - conj m) / 2 times conj w
        const float evenRe = 0.5f * (x.real() + m.real());
        const float evenIm = 0.5f * (x.imag() - m.imag());
        const float dRe = 0.5f * (x.real() - m.real());
        const float dIm = 0.5f * (x.imag() + m.imag());
        const Complex w = twiddles[(size_t) k];
        const float oddRe = dRe * w.real() + dIm * w.imag();
        const float oddIm = dIm * w.real() - dRe * w.imag();
        // z = even + i odd
        scratch[(size_t) k] = Complex (evenRe - oddIm, evenIm + oddRe);
    }

    // The inverse scales by 1 / M, which leaves z[n] = x[2n] + i x[2n + 1]
    // scaled by 1 / N as the real-only inverse is.
    halfTransform.perform (scratch.data(), bins, true);
    std::fill (data + size, data + 2 * size, 0.0f);
}
