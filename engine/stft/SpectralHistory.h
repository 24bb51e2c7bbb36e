#pragma once

#include "engine/stft/ChannelSpectrum.h"

#include <vector>

/** Ring of the most recent analysed frames as magnitude and phase per channel. */
class SpectralHistory
{
public:
    /** Preparing thread. historyLength frames of numChannels empty records. */
    SpectralHistory (int historyLength, int numChannels);

    /** Preparing thread. Sizes every record to numBins bins (N / 2 + 1 for the
        owners); values already there stay, new ones are zero. */
    void setNumBins (int numBins);

    /** Audio thread. Advances to the next frame of the ring and fills it from the
        analyser's interleaved spectra, for each record's numBins bins. */
    void store (const std::vector<std::vector<float>>& spectra) noexcept;

    /** Audio thread. The frame delay frames before the newest (0: the newest).
        delay must be below the history length. */
    SpectralFrame& getFrame (int delay) noexcept;
    const SpectralFrame& getFrame (int delay) const noexcept;

    int getHistoryLength() const noexcept { return (int) frames.size(); }

    /** When false, store() leaves the phases alone (they stay zero): for
        owners that read only magnitudes, spares an arctangent per bin. */
    bool storePhase = true;
    int numChannels;
    std::vector<SpectralFrame> frames;
    int currentIndex = 0;

private:
    int indexForDelay (int delay) const noexcept;
};

/** Audio thread. out[k] := mean over the frame's channel records of magnitude[k],
    for every k below out.size(); the records must hold at least that many bins. */
void computeMeanMagnitude (const SpectralFrame& frame, std::vector<float>& out) noexcept;
