#pragma once

#include "engine/equaliser/ParametricEQ.h"
#include "engine/processor/AutoEQState.h"

#include <juce_dsp/juce_dsp.h>

/** Spectral correction: the parametric equaliser, with its three editable bands
    and make-up either estimated from speech (automatic mode) or set by the user
    (static mode, "eq_static" on). Adds no latency. */
class AutoEQProcessor : public juce::dsp::ProcessorBase
{
public:
    /** Thread that creates the processor. */
    explicit AutoEQProcessor (AutoEQState& state);

    /** Preparing thread. Redesigns every band for the rate and prepares the filters. */
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    /** Audio thread. Serves a reset request, then filters the block in place
        unless bypassed or disabled. Never allocates. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    /** Audio thread. */
    void reset() override;

    AutoEQState* state;
    ParametricEQ parametricEQ;
    /** Samples of delay this module adds (none). */
    int latency = 0;
    std::atomic<float>* staticParam = nullptr;
    std::atomic<float>* bypassParam = nullptr;
    std::atomic<float>* enabledParam = nullptr;
};
