#pragma once

#include "engine/stft/RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <functional>
#include <memory>
#include <vector>

/** Cuts a multichannel sample stream into windowed spectral frames.

    The window is the square root of the periodic Hann window; the samples (not
    the window) are scaled by 2 / sum(window) as they are stored, so a sinusoid of
    amplitude A on a bin centre reads as magnitude A in that bin.

    Frame timing: prepare() primes the frame with overlapSize zeros. Counting the
    samples pushed after prepare() from 0, frame j (j = 1, 2, ...) is taken when
    sample j * hopSize arrives, before that sample is stored, and holds samples
    j * hopSize - N .. j * hopSize - 1 (negative ones are the priming zeros). A
    frame is thus taken lazily, one sample after the one that completed it.
*/
class STFTAnalyzer
{
public:
    /** Receives every channel's spectrum: 2N floats, N complex bins as interleaved
        (real, imaginary) pairs; bin N - k is the conjugate of bin k. The callee may
        change them; they are overwritten by the next frame. */
    using FrameCallback = std::function<void (std::vector<std::vector<float>>& spectra)>;

    /** Preparing thread. Sizes the buffers, builds window and FFT and restarts the
        stream from its zero priming. fftSize is a power of two of at least 2;
        overlap is the fraction of a frame shared with the next (0 or 0.5 here). */
    void prepare (int newFftSize, float newOverlap, int newNumChannels);

    /** Preparing thread. An analyser without a callback still takes its frames. */
    void setFrameCallback (FrameCallback callback);

    /** Audio thread. One pointer per channel (at least numChannels of them).
        Frames and callbacks happen inside the call; never allocates. */
    void pushSamples (const float* const* channels, int numSamples) noexcept;

    /** Audio thread. One sample per channel. */
    void pushSample (const float* sampleFrame) noexcept;

    int getFftSize() const noexcept { return fftSize; }
    int getHopSize() const noexcept { return hopSize; }
    int getNumChannels() const noexcept { return numChannels; }
    /** Samples of the next frame already stored (the priming zeros included). */
    int getWritePosition() const noexcept { return writePosition; }
    /** The analysis window, fftSize values. */
    const std::vector<float>& getWindow() const noexcept { return window; }
    /** The factor every stored sample is scaled by: 2 / sum(window). */
    float getInputGain() const noexcept { return inputGain; }

private:
    void takeFrame() noexcept;

    float inputGain = 1.0f;
    int numChannels = -1;
    std::vector<std::vector<float>> inputBuffers;
    int fftSize = 0;
    float overlap = 0.0f;
    int hopSize = 0;
    int overlapSize = 0;
    int writePosition = 0;
    std::vector<float> window;
    std::vector<float> sampleScratch;
    std::vector<std::vector<float>> spectra;
    std::unique_ptr<RealFft> fft;
    FrameCallback frameCallback;
};
