#include "engine/loudness/SecondOrderIIRFilter.h"

#include <cmath>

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

    // Channels in pairs: two independent recursions per loop keep the CPU busy.
    int c = 0;
    for (; c + 1 < channels; c += 2)
    {
        auto* left = buffer.getWritePointer (c);
        auto* right = buffer.getWritePointer (c + 1);
        double l1 = z1[(size_t) c], l2 = z2[(size_t) c], r1 = z1[(size_t) c + 1], r2 = z2[(size_t) c + 1];
        for (int i = 0; i < n; ++i)
        {
            left[i] = step (left[i], l1, l2, active);
            right[i] = step (right[i], r1, r2, active);
        }
        z1[(size_t) c] = l1, z2[(size_t) c] = l2, z1[(size_t) c + 1] = r1, z2[(size_t) c + 1] = r2;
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
