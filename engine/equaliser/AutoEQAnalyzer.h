#pragma once

#include "engine/processor/AutoEQState.h"
#include "engine/processor/ParameterHandle.h"
#include "engine/stft/STFTAnalyzer.h"
#include "engine/stft/SpectralHistory.h"

#include <array>
#include <memory>
#include <vector>

class AutoEQCurveNetwork;
class AutoEQBandNetwork;

/** Estimates the equaliser's three editable bands and its make-up from speech.

    Per analysis frame (no overlap) while speech is likely and the equaliser is
    in automatic mode: channel-mean magnitude spectrum -> 128 mel bands ->
    log-normalised -> curve network (with four constant side inputs) -> make-up
    from the curve's first 80 bands and a per-bin correction curve for the
    display ring; once three non-silent frames were seen, the band network turns
    the curve network's bottleneck into the band estimates.

    Everything but construction and prepare runs on the audio thread.
*/
class AutoEQAnalyzer
{
public:
    struct BandEstimate
    {
        float frequency = 0.0f; // Hz
        float gain = 1.0f;      // linear factor
        float quality = 0.707f;
    };

    /** Conditioning values the curve network was trained with. */
    static constexpr std::array<float, 4> sideInputs { 0.5174794f, 0.30501002f, 0.775424f, 0.54996735f };
    /** Thread that creates the processor. Builds both networks with their weights. */
    explicit AutoEQAnalyzer (AutoEQState& state);
    /** Destroys the band network, then the curve network. */
    ~AutoEQAnalyzer();

    /** Preparing thread, after the correction-curve ring was sized. Frames of
        fftSize samples without overlap for numChannels channels; frequencyFactor scales the estimated frequencies for rates whose
        bins are not 11.71875 Hz apart. Keeps frameCount, estimates and the
        curve network's recurrent state. */
    void prepare (int fftSize, int numChannels, float newFrequencyFactor);

    /** Audio thread, through the STFT analyser: one frame's spectra. */
    void analyzeFrame (const std::vector<std::vector<float>>& spectra) noexcept;

    /** Audio thread. Zeroes the curve network's recurrent states and the count
        of non-silent frames, so estimates start afresh. */
    void restart() noexcept;

    std::array<BandEstimate, 3> bandEstimates {};
    float makeUpDb = 0.0f;
    std::unique_ptr<AutoEQCurveNetwork> curveNetwork;
    std::unique_ptr<AutoEQBandNetwork> bandNetwork;
    STFTAnalyzer stftAnalyzer;
    std::unique_ptr<SpectralHistory> history;
    std::vector<float> meanSpectrum;
    std::vector<float> features;
    std::vector<float> correctionCurve;
    AutoEQState* state;
    ParameterHandle staticParameter;
    int framesNeeded = 3;
    int frameCount = 0;
    float frequencyFactor = 1.0f;
    bool hasNewEstimates = false;

private:
    /** The per-bin curve cut or padded (with 1.0, no correction) to the length of
        one block of AutoEQState::correctionCurveFifo (2049): the curve has
        fftSize / 2 + 1 bins, fewer than a block at 24 kHz, more at 88.2 kHz and up. */
    std::vector<float> curveBlock;
};
