#pragma once

#include "engine/stft/ChannelSpectrum.h"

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
    std::unique_ptr<juce::dsp::FFT> fft;
};
