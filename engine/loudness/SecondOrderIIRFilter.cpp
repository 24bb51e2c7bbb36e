#include "engine/loudness/SecondOrderIIRFilter.h"

#include <cmath>

SecondOrderIIRFilter::SecondOrderIIRFilter (double b0, double b1, double b2, double a1, double a2)
    : reference { b0, b1, b2, a1, a2 }, active (reference)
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

void SecondOrderIIRFilter::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto [b0, b1, b2, a1, a2] = active;
    const int channels = juce::jmin (numChannels, buffer.getNumChannels());
    const int n = juce::jmin (numSamples, buffer.getNumSamples());

    for (int c = 0; c < channels; ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        double s1 = z1[(size_t) c], s2 = z2[(size_t) c];

        for (int i = 0; i < n; ++i)
        {
            // Direct form II; only the output is flushed, the state keeps decaying exactly.
            const double w = samples[i] - a1 * s1 - a2 * s2;
            double y = b0 * w + b1 * s1 + b2 * s2;
            if (! (y < -1e-8 || y > 1e-8))
                y = 0.0; // tiny values and NaN
            s2 = s1;
            s1 = w;
            samples[i] = (float) y;
        }

        z1[(size_t) c] = s1;
        z2[(size_t) c] = s2;
    }
}
