#pragma once

#include "tests/support/ParameterTreeProcessor.h"
#include "engine/equaliser/AutoEQProcessor.h"
#include "engine/processor/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace equaliser_test
{
/** The parameter tree with an equaliser record bound to it. */
class HostProcessor : public ParameterTreeProcessor
{
public:
    HostProcessor()
    {
        state.parameters = &parameters;
        state.resetRings();
    }

    AutoEQState state;
};

/** Runs numSamples of every channel of buffer through the module in sub-blocks
    of at most 64 samples, as the plug-in does. */
inline void processInSubBlocks (AutoEQProcessor& module, juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    for (int offset = 0; offset < n; offset += 64)
    {
        const int count = std::min (64, n - offset);
        juce::dsp::AudioBlock<float> block (buffer);
        auto sub = block.getSubBlock ((size_t) offset, (size_t) count);
        module.process (juce::dsp::ProcessContextReplacing<float> (sub));
    }
}

/** Gain in dB of the module at one frequency: a unit sine through the module,
    then a least-squares fit of sine and cosine over the settled second half. */
inline double measureGainDb (AutoEQProcessor& module, double sampleRate, double frequency, int channels = 2)
{
    const int n = (int) sampleRate; // one second: the make-up ramp and the filters settle in the first half
    juce::AudioBuffer<float> buffer (channels, n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            buffer.setSample (c, i,
                              (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate));

    processInSubBlocks (module, buffer);

    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (int i = n / 2; i < n; ++i)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate;
        const double s = std::sin (phase), c = std::cos (phase), y = buffer.getSample (0, i);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += y * s;
        yc += y * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    return 20.0 * std::log10 (std::sqrt (a * a + b * b));
}

/** Textbook biquads (bilinear transform with pre-warping at the corner),
    evaluated in double precision as an independent reference. */
struct ReferenceBiquad
{
    double b0, b1, b2, a0, a1, a2;

    double magnitudeDb (double frequency, double rate) const
    {
        const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency / rate);
        const auto h = (b0 + b1 * z + b2 * z * z) / (a0 + a1 * z + a2 * z * z);
        return 20.0 * std::log10 (std::abs (h));
    }

    static ReferenceBiquad highPass (double f, double q, double rate)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * f / rate, cs = std::cos (w),
                     alpha = std::sin (w) / (2.0 * q);
        return { (1 + cs) / 2, -(1 + cs), (1 + cs) / 2, 1 + alpha, -2 * cs, 1 - alpha };
    }

    static ReferenceBiquad peak (double f, double q, double gainDb, double rate)
    {
        const double A = std::pow (10.0, gainDb / 40.0);
        const double w = 2.0 * juce::MathConstants<double>::pi * f / rate, cs = std::cos (w),
                     alpha = std::sin (w) / (2.0 * q);
        return { 1 + alpha * A, -2 * cs, 1 - alpha * A, 1 + alpha / A, -2 * cs, 1 - alpha / A };
    }

    static ReferenceBiquad lowShelf (double f, double q, double gainDb, double rate)
    {
        const double A = std::pow (10.0, gainDb / 40.0);
        const double w = 2.0 * juce::MathConstants<double>::pi * f / rate, cs = std::cos (w);
        const double k = 2.0 * std::sqrt (A) * std::sin (w) / (2.0 * q);
        return { A * ((A + 1) - (A - 1) * cs + k), 2 * A * ((A - 1) - (A + 1) * cs), A * ((A + 1) - (A - 1) * cs - k),
                 (A + 1) + (A - 1) * cs + k,       -2 * ((A - 1) + (A + 1) * cs),    (A + 1) + (A - 1) * cs - k };
    }

    static ReferenceBiquad highShelf (double f, double q, double gainDb, double rate)
    {
        const double A = std::pow (10.0, gainDb / 40.0);
        const double w = 2.0 * juce::MathConstants<double>::pi * f / rate, cs = std::cos (w);
        const double k = 2.0 * std::sqrt (A) * std::sin (w) / (2.0 * q);
        return { A * ((A + 1) + (A - 1) * cs + k), -2 * A * ((A - 1) + (A + 1) * cs), A * ((A + 1) + (A - 1) * cs - k),
                 (A + 1) - (A - 1) * cs + k,       2 * ((A - 1) - (A + 1) * cs),      (A + 1) - (A - 1) * cs - k };
    }
};

/** Magnitude in dB of one published coefficient set at a frequency. */
inline double setMagnitudeDb (const CoefficientMailbox::Set& s, double frequency, double rate)
{
    return ReferenceBiquad { s[0], s[1], s[2], 1.0, s[3], s[4] }.magnitudeDb (frequency, rate);
}
} // namespace equaliser_test
