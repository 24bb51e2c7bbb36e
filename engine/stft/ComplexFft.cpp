#include "engine/stft/ComplexFft.h"

#include <cmath>
#include <numbers>
#include <utility>

// __restrict tells the compiler that the rows of one pass never overlap, so it
// vectorises the loops without run-time overlap checks (GCC, Clang and MSVC).
#define QUELMIRA_RESTRICT __restrict

namespace
{
// The first radix-4 pass combines single points: no twiddles.
void radix4FirstPass (float* QUELMIRA_RESTRICT re, float* QUELMIRA_RESTRICT im, int size) noexcept
{
    for (int b = 0; b < size; b += 4)
    {
        const float t0r = re[b] + re[b + 1], t0i = im[b] + im[b + 1];
        const float t1r = re[b] - re[b + 1], t1i = im[b] - im[b + 1];
        const float t2r = re[b + 2] + re[b + 3], t2i = im[b + 2] + im[b + 3];
        const float t3r = re[b + 2] - re[b + 3], t3i = im[b + 2] - im[b + 3];
        re[b] = t0r + t2r;
        im[b] = t0i + t2i;
        re[b + 1] = t1r + t3i;
        im[b + 1] = t1i - t3r;
        re[b + 2] = t0r - t2r;
        im[b + 2] = t0i - t2i;
        re[b + 3] = t1r - t3i;
        im[b + 3] = t1i + t3r;
    }
}

// One block of a radix-4 pass. Rows 0 .. 3 hold the transforms of the points
// whose index is 0, 2, 1 and 3 modulo 4 (bit-reversed order), q points each:
//   a = A[j], b = W^2j B[j], c = W^j C[j], d = W^3j D[j]
//   X[j] = a + b + c + d,        X[j + q] = a - b - i (c - d),
//   X[j + 2q] = a + b - c - d,   X[j + 3q] = a - b + i (c - d).
void radix4Block (float* QUELMIRA_RESTRICT r0, float* QUELMIRA_RESTRICT i0, float* QUELMIRA_RESTRICT r1,
                  float* QUELMIRA_RESTRICT i1, float* QUELMIRA_RESTRICT r2, float* QUELMIRA_RESTRICT i2,
                  float* QUELMIRA_RESTRICT r3, float* QUELMIRA_RESTRICT i3, const float* QUELMIRA_RESTRICT w1r,
                  const float* QUELMIRA_RESTRICT w1i, const float* QUELMIRA_RESTRICT w2r,
                  const float* QUELMIRA_RESTRICT w2i, const float* QUELMIRA_RESTRICT w3r,
                  const float* QUELMIRA_RESTRICT w3i, int q) noexcept
{
    for (int j = 0; j < q; ++j)
    {
        const float ar = r0[j], ai = i0[j];
        const float br = w2r[j] * r1[j] - w2i[j] * i1[j], bi = w2r[j] * i1[j] + w2i[j] * r1[j];
        const float cr = w1r[j] * r2[j] - w1i[j] * i2[j], ci = w1r[j] * i2[j] + w1i[j] * r2[j];
        const float dr = w3r[j] * r3[j] - w3i[j] * i3[j], di = w3r[j] * i3[j] + w3i[j] * r3[j];
        const float t0r = ar + br, t0i = ai + bi;
        const float t1r = ar - br, t1i = ai - bi;
        const float t2r = cr + dr, t2i = ci + di;
        const float t3r = cr - dr, t3i = ci - di;
        r0[j] = t0r + t2r;
        i0[j] = t0i + t2i;
        r1[j] = t1r + t3i;
        i1[j] = t1i - t3r;
        r2[j] = t0r - t2r;
        i2[j] = t0i - t2i;
        r3[j] = t1r - t3i;
        i3[j] = t1i + t3r;
    }
}

// A radix-2 pass over the whole transform: rows 0 and 1 hold the transforms
// of the even and odd points, X[j] = A[j] + W^j B[j], X[j + h] = A[j] - W^j B[j].
void radix2Block (float* QUELMIRA_RESTRICT r0, float* QUELMIRA_RESTRICT i0, float* QUELMIRA_RESTRICT r1,
                  float* QUELMIRA_RESTRICT i1, const float* QUELMIRA_RESTRICT wr, const float* QUELMIRA_RESTRICT wi,
                  int h) noexcept
{
    for (int j = 0; j < h; ++j)
    {
        const float br = wr[j] * r1[j] - wi[j] * i1[j], bi = wr[j] * i1[j] + wi[j] * r1[j];
        const float ar = r0[j], ai = i0[j];
        r0[j] = ar + br;
        i0[j] = ai + bi;
        r1[j] = ar - br;
        i1[j] = ai - bi;
    }
}
} // namespace

ComplexFft::ComplexFft (int order)
    : size (1 << order),
      reversed ((std::size_t) size),
      re ((std::size_t) size),
      im ((std::size_t) size)
{
    for (int n = 0; n < size; ++n)
    {
        std::uint32_t r = 0;
        for (int bit = 0; bit < order; ++bit)
            r |= (std::uint32_t) ((n >> bit) & 1) << (order - 1 - bit);
        reversed[(std::size_t) n] = r;
    }

    auto addTwiddles = [this] (int count, int period, int powers) {
        const std::size_t offset = twiddleRe[0].size();
        for (int p = 0; p < 3; ++p)
        {
            twiddleRe[p].resize (offset + (std::size_t) count, 1.0f);
            twiddleIm[p].resize (offset + (std::size_t) count, 0.0f);
        }
        for (int p = 0; p < powers; ++p)
            for (int j = 0; j < count; ++j)
            {
                // W^((p + 1) j), W = e^(-2 pi i / period), reduced so that the angle stays small
                const long long exponent = (long long) (p + 1) * j % period;
                const double angle = -2.0 * std::numbers::pi * (double) exponent / (double) period;
                twiddleRe[p][offset + (std::size_t) j] = (float) std::cos (angle);
                twiddleIm[p][offset + (std::size_t) j] = (float) std::sin (angle);
            }
        return offset;
    };

    int quarter = 1;
    for (; 4 * quarter <= size; quarter *= 4)
        passes.push_back ({ quarter, 4, addTwiddles (quarter, 4 * quarter, 3) });
    if (2 * quarter == size)
        passes.push_back ({ quarter, 2, addTwiddles (quarter, 2 * quarter, 1) });
}

void ComplexFft::perform (const Complex* input, Complex* output, bool inverse) noexcept
{
    for (int n = 0; n < size; ++n)
    {
        const Complex x = input[reversed[(std::size_t) n]];
        re[(std::size_t) n] = x.real();
        im[(std::size_t) n] = x.imag();
    }
    transformBitReversed (inverse);

    const float scale = inverse ? 1.0f / (float) size : 1.0f;
    for (int n = 0; n < size; ++n)
        output[n] = Complex (scale * re[(std::size_t) n], scale * im[(std::size_t) n]);
}

void ComplexFft::transformBitReversed (bool inverse) noexcept
{
    // The inverse transform is the forward one with real and imaginary parts
    // exchanged on the way in and out: swap (DFT (swap (x))) = M IDFT (x).
    float* r = re.data();
    float* i = im.data();
    if (inverse)
        std::swap (r, i);

    for (const auto& pass : passes)
    {
        const int q = pass.quarter;
        if (pass.radix == 2)
        {
            radix2Block (r, i, r + q, i + q, twiddleRe[0].data() + pass.offset, twiddleIm[0].data() + pass.offset, q);
        }
        else if (q == 1)
        {
            radix4FirstPass (r, i, size);
        }
        else
        {
            const float* w1r = twiddleRe[0].data() + pass.offset;
            const float* w1i = twiddleIm[0].data() + pass.offset;
            const float* w2r = twiddleRe[1].data() + pass.offset;
            const float* w2i = twiddleIm[1].data() + pass.offset;
            const float* w3r = twiddleRe[2].data() + pass.offset;
            const float* w3i = twiddleIm[2].data() + pass.offset;
            for (int b = 0; b < size; b += 4 * q)
                radix4Block (r + b, i + b, r + b + q, i + b + q, r + b + 2 * q, i + b + 2 * q, r + b + 3 * q,
                             i + b + 3 * q, w1r, w1i, w2r, w2i, w3r, w3i, q);
        }
    }
}
