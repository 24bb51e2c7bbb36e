#pragma once

#include <vector>

namespace StftWindow
{
/** Fills window (resized to fftSize) with the square root of the periodic Hann
    window and returns the sum of its values.

    Analysis and synthesis both use this window, so their product is the periodic
    Hann window, whose copies half a frame apart sum to one. The arithmetic mixes
    single and double precision on purpose: analyser and synthesiser must build
    bit-identical windows. Preparing thread; allocates when the size grows. */
float makeSqrtHann (std::vector<float>& window, int fftSize);

/** log2 of a power-of-two FFT size, as juce::dsp::FFT wants its order. */
int orderForSize (int fftSize) noexcept;
} // namespace StftWindow
