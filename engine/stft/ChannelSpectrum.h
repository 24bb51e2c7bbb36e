#pragma once

#include <vector>

/** Magnitude and phase of one channel of one analysed frame. */
struct ChannelSpectrum
{
    std::vector<float> magnitude;
    std::vector<float> phase; // radians
    int numBins = 0;          // how many bins SpectralHistory::store writes
};

/** One analysed frame: one record per channel, in channel order. */
using SpectralFrame = std::vector<ChannelSpectrum>;
