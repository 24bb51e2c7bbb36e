#pragma once

#include "engine/equaliser/AutoEQAnalyzer.h"
#include "engine/equaliser/ParametricEQ.h"
#include "engine/processor/AutoEQState.h"
#include "engine/processor/ParameterHandle.h"

#include <juce_dsp/juce_dsp.h>

/** Spectral correction: the parametric equaliser, with its three editable bands
    and make-up either estimated from speech by the analyser (automatic mode) or
    set by the user (static mode, "eq_static" on). Adds no latency.

    While bypassed the analysis and the taking of estimates go on; only the
    filtering stops. With "eq_enabled" off nothing is analysed or filtered. */
class AutoEQProcessor : public juce::dsp::ProcessorBase
{
public:
    /** Thread that creates the processor. Builds the equaliser and the analyser
        with both of its networks. */
    explicit AutoEQProcessor (AutoEQState& state);

    /** Preparing thread. Redesigns every band for the rate, prepares the filters
        and sizes the analysis for the rate's FFT size. */
    void prepare (const juce::dsp::ProcessSpec& processSpec) override;
    /** Audio thread. Serves a reset request, analyses in automatic mode, takes
        new estimates into the bands and make-up, then filters the block in place
        unless bypassed or disabled. Never allocates or blocks. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    /** Audio thread. Restarts the analysis (recurrent states and the count of
        non-silent frames); bands, make-up and filter states stay. */
    void reset() noexcept override;

    /** Thread that creates the processor. The flag this module's bypass follows
        in place of the "bypass" parameter (the plug-in's fade to the dry signal). */
    void setBypassSource (std::atomic<float>* source) noexcept { bypassSource = source; }

    /** Frequency scale for rates whose analysis bins are not 11.71875 Hz apart. */
    static float frequencyFactorFor (double sampleRate) noexcept;

    AutoEQState* state;
    ParametricEQ parametricEQ;
    AutoEQAnalyzer analyzer;
    /** Samples of delay this module adds (none). */
    int latency = 0;

private:
    ParameterHandle staticParameter;
    ParameterHandle enabledParameter;
    std::atomic<float>* bypassSource = nullptr;

    void takeEstimates() noexcept;

    /** Channel pointers handed to the analyser; more channels than this are not analysed. */
    static constexpr int maxAnalysedChannels = 8;
    int analysedChannels = 0;
};
