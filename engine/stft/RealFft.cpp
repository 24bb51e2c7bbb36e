#include "engine/stft/RealFft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

RealFft::RealFft (int order)
    : size (1 << order),
      half (size / 2),
      halfTransform (order - 1),
      twiddles ((size_t) half + 1)
{
    for (int k = 0; k <= half; ++k)
    {
        const double angle = -2.0 * std::numbers::pi * (double) k / (double) size;
        twiddles[(size_t) k] = Complex ((float) std::cos (angle), (float) std::sin (angle));
    }
}

void RealFft::performRealOnlyForwardTransform (float* data) noexcept
{
    // Samples 2n and 2n + 1 become one complex value z[n], gathered in the
    // bit-reversed order the half-size transform starts from.
    float* zRe = halfTransform.realParts();
    float* zIm = halfTransform.imagParts();
    const auto* reversed = halfTransform.bitReversal();
    for (int n = 0; n < half; ++n)
    {
        const auto from = 2 * (size_t) reversed[n];
        zRe[n] = data[from];
        zIm[n] = data[from + 1];
    }
    halfTransform.transformBitReversed (false);

    // Z = E + i O, with E and O the transforms of the even and odd samples:
    //   E[k] = (Z[k] + conj Z[M - k]) / 2,  O[k] = (Z[k] - conj Z[M - k]) / 2i,
    //   X[k] = E[k] + W^k O[k],  X[k + M] = E[k] - W^k O[k]  (M = N / 2),
    // and X[N - k] = conj X[k]. In real arithmetic: std::complex products
    // check every result for NaN.
    data[0] = zRe[0] + zIm[0];
    data[1] = 0.0f;
    data[size] = zRe[0] - zIm[0];
    data[size + 1] = 0.0f;
    for (int k = 1; k < half; ++k)
    {
        const float zr = zRe[k], zi = zIm[k];
        const float mr = zRe[half - k], mi = zIm[half - k];
        // even = (z + conj m) / 2, odd = (z - conj m) / 2i
        const float evenRe = 0.5f * (zr + mr);
        const float evenIm = 0.5f * (zi - mi);
        const float oddRe = 0.5f * (zi + mi);
        const float oddIm = -0.5f * (zr - mr);
        const Complex w = twiddles[(size_t) k];
        const float xr = evenRe + w.real() * oddRe - w.imag() * oddIm;
        const float xi = evenIm + w.real() * oddIm + w.imag() * oddRe;
        data[2 * k] = xr;
        data[2 * k + 1] = xi;
        data[2 * (size - k)] = xr;
        data[2 * (size - k) + 1] = -xi;
    }
}

void RealFft::performRealOnlyInverseTransform (float* data) noexcept
{
    // A real signal's DC and Nyquist bins are real; any imaginary part there
    // is ignored, as by a full complex inverse whose real part is kept.
    data[1] = 0.0f;
    data[size + 1] = 0.0f;

    // The forward relations backwards: E[k] = (X[k] + conj X[M - k]) / 2,
    // O[k] = (X[k] - conj X[M - k]) / 2 W^-k, Z[k] = E[k] + i O[k], each
    // stored where the bit-reversed half-size transform expects it.
    float* zRe = halfTransform.realParts();
    float* zIm = halfTransform.imagParts();
    const auto* reversed = halfTransform.bitReversal();
    for (int k = 0; k < half; ++k)
    {
        const float xr = data[2 * k], xi = data[2 * k + 1];
        const float mr = data[2 * (half - k)], mi = data[2 * (half - k) + 1];
        // even = (x + conj m) / 2, odd = (x - conj m) / 2 times conj w
        const float evenRe = 0.5f * (xr + mr);
        const float evenIm = 0.5f * (xi - mi);
        const float dRe = 0.5f * (xr - mr);
        const float dIm = 0.5f * (xi + mi);
        const Complex w = twiddles[(size_t) k];
        const float oddRe = dRe * w.real() + dIm * w.imag();
        const float oddIm = dIm * w.real() - dRe * w.imag();
        // z = even + i odd
        zRe[reversed[k]] = evenRe - oddIm;
        zIm[reversed[k]] = evenIm + oddRe;
    }
    halfTransform.transformBitReversed (true);

    // Scaling by 1 / M leaves z[n] = x[2n] + i x[2n + 1] scaled by 1 / N as
    // the real-only inverse is.
    const float scale = 1.0f / (float) half;
    for (int n = 0; n < half; ++n)
    {
        data[2 * n] = scale * zRe[n];
        data[2 * n + 1] = scale * zIm[n];
    }
    std::fill (data + size, data + 2 * size, 0.0f);
}
