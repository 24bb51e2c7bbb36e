#pragma once

#include "engine/processor/NoiseReductionState.h"

#include <juce_dsp/juce_dsp.h>

/** Noise-reduction module: spectral gain mask from the noise network, with
    analysis and resynthesis that delay the output by the FFT size.

    UNFINISHED: the STFT analysis/resynthesis and the network are not wired in
    yet. Until then the module only delays the audio by the latency it reports,
    so hosts and tests see the final timing.
*/
class NoiseReductionProcessor : public juce::dsp::ProcessorBase
{
public:
    explicit NoiseReductionProcessor (NoiseReductionState& state);

    /** Preparing thread. Sizes the rings and sets latency to the FFT size. */
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    /** Audio thread. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    /** Audio thread. */
    void reset() override;

    int latency = 0;

private:
    NoiseReductionState* state;
    juce::AudioBuffer<float> delayLine;
    int delayPosition = 0;
};
