#include "engine/stft/SpectralHistory.h"

#include <algorithm>
#include <cmath>

SpectralHistory::SpectralHistory (int historyLength, int numChannelsToUse)
    : numChannels (numChannelsToUse),
      frames ((size_t) historyLength, SpectralFrame ((size_t) numChannelsToUse))
{
}

void SpectralHistory::setNumBins (int numBins)
{
    for (auto& frame : frames)
    {
        for (auto& record : frame)
        {
            record.magnitude.resize ((size_t) numBins);
            record.phase.resize ((size_t) numBins);
            record.numBins = numBins;
        }
    }
}

void SpectralHistory::store (const std::vector<std::vector<float>>& spectra) noexcept
{
    currentIndex = currentIndex + 1 == (int) frames.size() ? 0 : currentIndex + 1;

    auto& frame = frames[(size_t) currentIndex];
    for (int c = 0; c < numChannels; ++c)
    {
        auto& record = frame[(size_t) c];
        const float* bins = spectra[(size_t) c].data();
        for (int k = 0; k < record.numBins; ++k)
        {
            const float re = bins[2 * k];
            const float im = bins[2 * k + 1];
            record.magnitude[(size_t) k] = std::sqrt (re * re + im * im);
        }
        if (storePhase)
            for (int k = 0; k < record.numBins; ++k)
                record.phase[(size_t) k] = std::atan2 (bins[2 * k + 1], bins[2 * k]);
    }
}

int SpectralHistory::indexForDelay (int delay) const noexcept
{
    const int index = currentIndex - delay;
    return index < 0 ? index + (int) frames.size() : index;
}

SpectralFrame& SpectralHistory::getFrame (int delay) noexcept
{
    return frames[(size_t) indexForDelay (delay)];
}

const SpectralFrame& SpectralHistory::getFrame (int delay) const noexcept
{
    return frames[(size_t) indexForDelay (delay)];
}

void computeMeanMagnitude (const SpectralFrame& frame, std::vector<float>& out) noexcept
{
    std::fill (out.begin(), out.end(), 0.0f);
    if (frame.empty())
        return;

    for (const auto& record : frame)
        for (size_t k = 0; k < out.size(); ++k)
            out[k] += record.magnitude[k];

    const auto numRecords = (float) frame.size();
    for (auto& value : out)
        value /= numRecords;
}
