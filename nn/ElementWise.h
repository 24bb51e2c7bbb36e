#pragma once

#include <cmath>

/** Element-wise functions the networks apply between layers. All are
    stateless, allocate nothing and may run on the audio thread; the array
    forms read and write exactly N floats, which the caller owns.

    The arithmetic is spelled out (plain loops in index order, the stated
    precision per step) because trained weights were fitted to exactly these
    roundings; keep the build free of fast-math so NaN and -0 stay as written.
*/

/** out = (x - mean) / sqrt(var + 0.001), population variance, no gain or bias.
    Mean and divisor are taken from the whole input before anything is
    written, so `out` may be `in`.
*/
template <int N>
void layerNorm (float* out, const float* in) noexcept
{
    static_assert (N > 0);
    constexpr float inverseN = 1.0f / static_cast<float> (N);

    // mean = sum(x) / N, summed in index order in single precision
    float sum = 0.0f;
    for (int i = 0; i < N; ++i)
        sum += in[i];
    const float mean = sum * inverseN;

    // var = sum((x - mean)^2) / N
    float squares = 0.0f;
    for (int i = 0; i < N; ++i)
    {
        const float centred = in[i] - mean;
        squares += centred * centred;
    }
    const float variance = squares * inverseN;

    // d = sqrt(var + 0.001), the root taken in double precision
    const auto divisor = static_cast<float> (std::sqrt (static_cast<double> (variance) + 0.001));

    for (int i = 0; i < N; ++i)
        out[i] = (in[i] - mean) / divisor;
}

/** out = x > 0 ? x : +0, so NaN and -0 both become +0. `out` may be `in`. */
template <int N>
void relu (float* out, const float* in) noexcept
{
    for (int i = 0; i < N; ++i)
        out[i] = in[i] > 0.0f ? in[i] : 0.0f;
}

/** x > 0 ? x : x * slope; NaN stays NaN and -0 stays -0. */
inline float leakyRelu (float x, float slope) noexcept
{
    return x > 0.0f ? x : x * slope;
}

/** 1 / (1 + e^-x): the exponential in single precision, the sum and the
    quotient in double, rounded to float at the end. The gated recurrent layer
    uses this form. e^-x overflowing to infinity gives exactly 0.
*/
inline float sigmoid (float x) noexcept
{
    const float e = std::exp (-x);
    return static_cast<float> (1.0 / (1.0 + static_cast<double> (e)));
}

/** 1 / (1 + e^-x) entirely in single precision; may differ from the scalar form
    in the last bit. `out` may be `in`.
*/
template <int N>
void sigmoid (float* out, const float* in) noexcept
{
    for (int i = 0; i < N; ++i)
        out[i] = 1.0f / (1.0f + std::exp (-in[i]));
}

/** out = a + b; `out` may be `a` or `b`. */
template <int N>
void addVectors (float* out, const float* a, const float* b) noexcept
{
    for (int i = 0; i < N; ++i)
        out[i] = a[i] + b[i];
}

/** out = [a (A values), b (B values)], plain copies. */
template <int A, int B>
void concatInputs (float* out, const float* a, const float* b) noexcept
{
    for (int i = 0; i < A; ++i)
        out[i] = a[i];
    for (int i = 0; i < B; ++i)
        out[A + i] = b[i];
}
