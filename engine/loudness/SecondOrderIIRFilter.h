#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** One biquad stage of the BS.1770 K-weighting, run in double precision on
    float buffers.

    The standard publishes its coefficients for 48 kHz only. The constructor
    recovers the analog prototype behind them (gains at DC, at the band centre
    and at Nyquist, Q and the warped centre angle) so that prepare() can
    re-derive the same response at any other rate through the bilinear
    transform.
*/
class SecondOrderIIRFilter
{
public:
    /** b0, b1, b2, a1, a2 with a0 = 1. */
    struct Coefficients
    {
        double b0, b1, b2, a1, a2;
    };

    /** Any thread. The coefficients are the ones designed for 48 kHz. */
    SecondOrderIIRFilter (double b0, double b1, double b2, double a1, double a2);
    virtual ~SecondOrderIIRFilter() = default;

    /** Preparing thread. Allocates zeroed state for numChannels channels and
        derives the coefficients for sampleRate (used as given at exactly 48 kHz). */
    virtual void prepare (double sampleRate, int numChannels);

    /** Audio thread. Filters the first numSamples samples of every channel of
        buffer in place (up to the prepared channel count); never allocates. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** The coefficients currently in use. */
    const Coefficients& getCoefficients() const noexcept { return active; }

private:
    Coefficients reference;
    Coefficients active;
    double q = 0, vh = 0, vb = 0, vl = 0, omega = 0;
    int numChannels = 0;
    std::vector<double> z1, z2;
};
