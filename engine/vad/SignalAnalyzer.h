#pragma once

#include "engine/stft/STFTAnalyzer.h"
#include "engine/stft/SpectralHistory.h"
#include "models/VADNetwork.h"

#include <memory>
#include <vector>

namespace VAD
{
/** Speech detector. Cuts the input into half-overlapping spectral frames,
    averages each frame's magnitudes over the channels, sums them into 48 mel
    bands and hands their logarithms to the voice-activity network; the
    network's output is the frame's speech probability.

    A long run of digital silence (silentFrameLimit frames) switches the
    network off: its history is cleared on every further silent frame and the
    probability held at 0, so speech after a pause is judged afresh.

    The frame routine is bound to this object at construction, so it can be
    neither copied nor moved.
*/
class SignalAnalyzer
{
public:
    SignalAnalyzer();
    virtual ~SignalAnalyzer() = default;

    SignalAnalyzer (const SignalAnalyzer&) = delete;
    SignalAnalyzer& operator= (const SignalAnalyzer&) = delete;

    /** Preparing thread. Restarts the analysis for a sample rate and channel
        count (1 or 2) and builds a new network with its compiled-in weights;
        probability and silentFrames carry over. */
    void prepare (double sampleRate, int numChannels);

    /** Audio thread. channels: one pointer per prepared channel. Frames, and
        with them new probabilities, arise inside the call. */
    void process (const float* const* channels, int numSamples) noexcept;

    /** FFT size for a sample rate: bins stay 46.875 Hz apart at 24, 48, 96 and
        192 kHz; 88.2 kHz shares the 96 kHz size, every other rate takes 1024. */
    static int fftSizeFor (double sampleRate) noexcept;

    /** Speech probability of the newest frame, 0..1; 0 while idling in silence. */
    float probability = 0.0f;
    std::unique_ptr<VADNetwork> network;
    /** Channel-mean magnitudes of bins 0 .. 170 of the newest frame. */
    std::vector<float> meanSpectrum;
    /** The 48 band values handed to the network. */
    std::vector<float> features;
    std::unique_ptr<SpectralHistory> history;
    STFTAnalyzer stftAnalyzer;
    /** Consecutive frames whose 171 magnitudes sum to below 1e-12. */
    int silentFrames = 10;
    int silentFrameLimit = 100;

private:
    void analyseFrame (std::vector<std::vector<float>>& spectra) noexcept;
};
} // namespace VAD
