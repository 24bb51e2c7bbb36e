#pragma once

#include <juce_dsp/juce_dsp.h>

/** BS.1770 / EBU R128 loudness meter module; measures and leaves audio unchanged.
    UNFINISHED: no measurement yet; both readings are "no measurement" (-80). */
class LUFSProcessor : public juce::dsp::ProcessorBase
{
public:
    /** Preparing thread. */
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    /** Audio thread. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    /** Audio thread. */
    void reset() override;

    /** Audio thread. Short-term loudness in LUFS. */
    float getShortTermLoudness() const noexcept { return -80.0f; }
    /** Audio thread. Loudness range in LU. */
    float getLoudnessRange() const noexcept { return 0.0f; }
};
