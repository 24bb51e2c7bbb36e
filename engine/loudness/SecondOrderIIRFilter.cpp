#include "engine/loudness/SecondOrderIIRFilter.h"

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

SecondOrderIIRFilter::SecondOrderIIRFilter (double b0, double b1, double b2, double a1, double a2)
    : reference { b0, b1, b2, a1, a2 },
      active (reference)
{
    // Analog prototype H(s) = (VH s^2 + VB s/Q + VL) / (s^2 + s/Q + 1), with the
    // centre angle Omega recovered from the 48 kHz bilinear pre-warp.
    const double k = std::sqrt ((1.0 + a1 + a2) / (1.0 - a1 + a2));
    q = k / ((2.0 - 2.0 * a2) / (1.0 - a1 + a2));
    omega = std::atan (k);
    vl = (b0 + b1 + b2) / (1.0 + a1 + a2);
    vh = (b0 - b1 + b2) / (1.0 - a1 + a2);
    vb = (b0 - b2) / (1.0 - a2);
}

void SecondOrderIIRFilter::prepare (double sampleRate, int channels)
{
    numChannels = channels;
    z1.assign ((size_t) juce::jmax (0, channels), 0.0);
    z2.assign ((size_t) juce::jmax (0, channels), 0.0);

    if (sampleRate == 48000.0)
    {
        active = reference;
        return;
    }

    const double k = std::tan (omega * 48000.0 / sampleRate);
    const double kq = k / q, k2 = k * k;
    const double a0 = 1.0 + kq + k2;
    active.b0 = (vh + vb * kq + vl * k2) / a0;
    active.b1 = 2.0 * (vl * k2 - vh) / a0;
    active.b2 = (vh - vb * kq + vl * k2) / a0;
    active.a1 = 2.0 * (k2 - 1.0) / a0;
    active.a2 = (1.0 - kq + k2) / a0;
}

namespace
{
/** One direct-form II step in double. Only the output is flushed (tiny values
    and NaN become 0); the state keeps decaying exactly. */
inline float step (float x, double& s1, double& s2, const SecondOrderIIRFilter::Coefficients& k) noexcept
{
    const double w = x - k.a1 * s1 - k.a2 * s2;
    const double y = k.b0 * w + k.b1 * s1 + k.b2 * s2;
    s2 = s1;
    s1 = w;
    return std::abs (y) > 1e-8 ? (float) y : 0.0f; // false for NaN
}
} // namespace

void SecondOrderIIRFilter::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const int channels = juce::jmin (numChannels, buffer.getNumChannels());
    const int n = juce::jmin (numSamples, buffer.getNumSamples());

    // Channels in pairs: two independent recursions per loop keep the CPU busy,
    // and on x86-64 they share one register pair, lane by lane the same
    // double arithmetic as step().
    int c = 0;
    for (; c + 1 < channels; c += 2)
    {
        auto* left = buffer.getWritePointer (c);
        auto* right = buffer.getWritePointer (c + 1);
#if defined(__SSE2__) || defined(_M_X64)
        const auto& k = active;
        const __m128d b0 = _mm_set1_pd (k.b0), b1 = _mm_set1_pd (k.b1), b2 = _mm_set1_pd (k.b2);
        const __m128d a1 = _mm_set1_pd (k.a1), a2 = _mm_set1_pd (k.a2);
        const __m128d magnitude = _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffLL));
        const __m128d flushBelow = _mm_set1_pd (1e-8);
        __m128d s1 = _mm_set_pd (z1[(size_t) c + 1], z1[(size_t) c]);
        __m128d s2 = _mm_set_pd (z2[(size_t) c + 1], z2[(size_t) c]);
        for (int i = 0; i < n; ++i)
        {
            const __m128d x = _mm_set_pd ((double) right[i], (double) left[i]);
            const __m128d w = _mm_sub_pd (_mm_sub_pd (x, _mm_mul_pd (a1, s1)), _mm_mul_pd (a2, s2));
            const __m128d y = _mm_add_pd (_mm_add_pd (_mm_mul_pd (b0, w), _mm_mul_pd (b1, s1)), _mm_mul_pd (b2, s2));
            s2 = s1;
            s1 = w;
            const __m128d kept = _mm_and_pd (y, _mm_cmpgt_pd (_mm_and_pd (y, magnitude), flushBelow)); // NaN too
            left[i] = (float) _mm_cvtsd_f64 (kept);
            right[i] = (float) _mm_cvtsd_f64 (_mm_unpackhi_pd (kept, kept));
        }
        z1[(size_t) c] = _mm_cvtsd_f64 (s1), z1[(size_t) c + 1] = _mm_cvtsd_f64 (_mm_unpackhi_pd (s1, s1));
        z2[(size_t) c] = _mm_cvtsd_f64 (s2), z2[(size_t) c + 1] = _mm_cvtsd_f64 (_mm_unpackhi_pd (s2, s2));
#else
        double l1 = z1[(size_t) c], l2 = z2[(size_t) c], r1 = z1[(size_t) c + 1], r2 = z2[(size_t) c + 1];
        for (int i = 0; i < n; ++i)
        {
            left[i] = step (left[i], l1, l2, active);
            right[i] = step (right[i], r1, r2, active);
        }
        z1[(size_t) c] = l1, z2[(size_t) c] = l2, z1[(size_t) c + 1] = r1, z2[(size_t) c + 1] = r2;
#endif
    }
    for (; c < channels; ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        double s1 = z1[(size_t) c], s2 = z2[(size_t) c];
        for (int i = 0; i < n; ++i)
            samples[i] = step (samples[i], s1, s2, active);
        z1[(size_t) c] = s1, z2[(size_t) c] = s2;
    }
}
