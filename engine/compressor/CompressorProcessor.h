#pragma once

#include "engine/processor/CompressorState.h"

#include <juce_dsp/juce_dsp.h>

/** Compressor module: automatic or static threshold and ratio.

    UNFINISHED: the processing is not built yet; the module passes audio
    through unchanged and honours reset requests.
*/
class CompressorProcessor : public juce::dsp::ProcessorBase
{
public:
    explicit CompressorProcessor (CompressorState& state);

    /** Preparing thread. */
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    /** Audio thread. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    /** Audio thread. */
    void reset() override;

private:
    CompressorState* state;
};
