#pragma once

#include "engine/processor/AutoEQState.h"

#include <juce_dsp/juce_dsp.h>

/** Automatic equaliser: three bands and make-up estimated from speech, or static.

    UNFINISHED: the processing is not built yet; the module passes audio
    through unchanged and honours reset requests.
*/
class AutoEQProcessor : public juce::dsp::ProcessorBase
{
public:
    explicit AutoEQProcessor (AutoEQState& state);

    /** Preparing thread. */
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    /** Audio thread. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    /** Audio thread. */
    void reset() override;

    /** Samples of delay this module adds (none). */
    int latency = 0;

private:
    AutoEQState* state;
};
