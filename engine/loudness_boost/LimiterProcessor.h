#pragma once

#include "engine/processor/LimiterState.h"

#include <juce_dsp/juce_dsp.h>

/** Loudness boost: gain toward a loudness target, followed by a limiter.

    UNFINISHED: the processing is not built yet; the module passes audio
    through unchanged and honours reset requests.
*/
class LimiterProcessor : public juce::dsp::ProcessorBase
{
public:
    explicit LimiterProcessor (LimiterState& state);

    /** Preparing thread. */
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    /** Audio thread. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    /** Audio thread. */
    void reset() override;

private:
    LimiterState* state;
};
