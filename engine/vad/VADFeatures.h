#pragma once

#include <array>

/** The voice-activity features: 48 triangular filters on the mel scale,
    m(f) = 2595 log10(1 + f / 700), edges equally spaced in mel from 40 Hz to
    8000 Hz, applied to the channel-mean magnitude spectrum.

    The bins are read as 46.875 Hz apart (48 kHz with a 1024-point transform)
    at every sample rate; the analyser picks its FFT size so that this holds at
    24, 48, 96 and 192 kHz. Each band's weights add up to 1. */
struct VADBandWeights
{
    static constexpr int numBands = 48;
    static constexpr int numBins = 171; // bins 0 .. 170 are read
    static constexpr int maxBinsPerBand = 18;

    /** Lowest bin band b weighs, and how many bins it spans from there. */
    std::array<int, numBands> firstBin {};
    std::array<int, numBands> binCount {};
    /** weights[b][j] weighs bin firstBin[b] + j; zero past binCount[b]. */
    std::array<std::array<float, maxBinsPerBand>, numBands> weights {};

    /** The one table, built on first use. Call it once off the audio thread
        (the analyser's constructor does) so the audio thread never builds it. */
    static const VADBandWeights& get() noexcept;
};

/** Audio thread. meanSpectrum: at least 171 channel-mean magnitudes; writes the
    48 band values to features. Each weighted bin is multiplied in double
    precision and the running sum rounded to float after every addition. */
void computeVADFeatures (const float* meanSpectrum, float* features) noexcept;
