#pragma once

#include "engine/noise_reduction/FilterProcessor.h"
#include "engine/processor/NoiseReductionState.h"

#include <juce_dsp/juce_dsp.h>

/** Noise-reduction module, first in the chain: STFT at 50 % overlap with a
    network-driven gain mask (NoiseReduction::FilterProcessor). Its output is
    the input delayed by the FFT size, which is the plug-in's latency; the delay
    holds while bypassed or disabled, since the signal always passes through
    analysis and resynthesis.
*/
class NoiseReductionProcessor : public juce::dsp::ProcessorBase
{
public:
    /** Thread that creates the plug-in. The record must already point at the
        parameter tree. */
    explicit NoiseReductionProcessor (NoiseReductionState& state);

    /** Preparing thread. FFT size for the rate, STFT buffers, a freshly built
        and reset network (its weights decoded again), emptied editor rings and
        latency := FFT size. Allocates; throws std::bad_alloc when memory runs out. */
    void prepare (const juce::dsp::ProcessSpec& processSpec) override;

    /** Audio thread. In place, the block delayed by the latency; honours a reset
        request from the editor first. Allocates nothing. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;

    /** Audio thread. Clears the network's history and the gains; the stream
        itself (STFT buffers, rings) runs on. */
    void reset() override;

    /** Mono and stereo only, as the plug-in's layouts. */
    static constexpr int maxChannels = 2;

    NoiseReductionState* state;
    NoiseReduction::FilterProcessor filterProcessor;
    /** Samples; the FFT size once prepared, 0 before. */
    int latency = 0;

private:
    int maxBlockSize = 0;
};
