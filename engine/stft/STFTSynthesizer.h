#pragma once

#include "engine/stft/ChannelSpectrum.h"

#include "engine/stft/RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

class SampleFifo;

/** Turns magnitude/phase frames back into samples by windowed overlap-add.

    Uses the analyser's window; every contribution is divided by synthesisNorm =
    (2 / S) / (2 (1 - overlap)), so at 50 % overlap the analyser's 2 / S gain is
    undone, the two windows multiply to the periodic Hann window and consecutive
    frames sum back to the original at unit gain.
*/
class STFTSynthesizer
{
public:
    /** Preparing thread. Sizes the buffers, builds window and FFT and clears the
        overlap-add accumulators, so nothing from before the preparation reaches
        the new stream. */
    void prepare (int newFftSize, float newOverlap, int newNumChannels);

    /** Audio thread. Adds the frame (bins 0 .. N / 2 of every channel record) to
        the accumulators and pushes the hopSize finished sample frames into
        fifo. Never allocates. */
    void synthesizeFrame (const SpectralFrame& frame, SampleFifo& fifo) noexcept;

    /** Audio thread. As synthesizeFrame, for a frame whose phases were not
        stored: each bin keeps the phase of the analysed bin it came from
        (bins: the analyser's interleaved spectra of that same frame), which is
        scaled to the frame's magnitude, so no angle is ever computed. An
        analysed bin of zero takes the magnitude as a real value, as a phase of
        0 would give. Never allocates. */
    void synthesizeFromBins (const SpectralFrame& frame, const std::vector<std::vector<float>>& bins,
                             SampleFifo& fifo) noexcept;

    float synthesisNorm = 1.0f;
    std::vector<std::vector<float>> accumulators;
    std::vector<std::vector<float>> spectra;
    int numChannels = -1;
    int fftSize = 0;
    float overlap = 0.0f;
    int hopSize = 0;
    int overlapSize = 0;
    std::vector<float> sampleScratch;
    std::vector<float> window;
    std::unique_ptr<RealFft> fft;

private:
    /** Inverse transform of every channel's spectrum, overlap-add, output. */
    void overlapAdd (SampleFifo& fifo) noexcept;
};
