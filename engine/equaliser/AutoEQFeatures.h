#pragma once

#include <vector>

/** The automatic equaliser's fixed band analysis: 128 triangular filters on
    the mel scale mel(f) = 2595 log10(1 + f / 700), between 80 Hz and 8 kHz,
    laid over FFT bins 11.71875 Hz apart (48 kHz / 4096) whatever the rate;
    each filter's weights add up to 1. Only bins 7 to 682 carry weight. */
struct AutoEQFilterBank
{
    static constexpr int numBands = 128;
    /** Lowest and highest bin with weight in any filter. */
    static constexpr int firstBin = 7;
    static constexpr int lastBin = 682;
    /** Bins written by expandBandGainsToBins. */
    static constexpr int lastExpandedBin = 680;

    struct Filter
    {
        int firstBin = 0;
        std::vector<double> weights; // for bins firstBin, firstBin + 1, ...
    };

    /** The one table, built on first use (the analyser's constructor). */
    static const AutoEQFilterBank& get();

    Filter filters[numBands];
    /** For bins firstBin .. lastExpandedBin: the band whose weight is largest there. */
    std::vector<int> binOwner;

private:
    AutoEQFilterBank();
};

/** Audio thread. features[j] = sum over k of W[j][k] magnitudes[k] (magnitudes
    must hold at least 683 bins). */
void computeAutoEQFeatures (const float* magnitudes, float* features) noexcept;

/** Audio thread. In place over 128 values: v -> (max(ln v, -13) + 13) / 13, with
    non-finite logarithms (zero, negative or NaN input) taken as -13. */
void normalizeAutoEQFeatures (float* values) noexcept;

/** Audio thread. In place over 128 curve values c in [0, 1]: the linear gain
    10^((1 - c) x -15 / 20), so 1 is 0 dB and 0 is -15 dB. */
void correctionCurveToGains (float* curve) noexcept;

/** Audio thread. binCurve[k] := gains[owner of k] for bins 7 to 680; other bins
    are left as they are. binCurve must hold at least 681 values. */
void expandBandGainsToBins (const float* gains, float* binCurve) noexcept;
