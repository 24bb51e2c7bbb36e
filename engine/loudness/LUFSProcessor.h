#pragma once

#include "engine/loudness/LoudnessMeter.h"

#include <juce_dsp/juce_dsp.h>

/** The loudness meter as a processing module: measures the blocks it is given
    and leaves the audio unchanged. The processor runs it only on speech. */
class LUFSProcessor : public juce::dsp::ProcessorBase
{
public:
    /** Preparing thread. Clears every measurement; about 1500 steps per second
        at 48 kHz with blocks of 64 samples. */
    void prepare (const juce::dsp::ProcessSpec& processSpec) override;
    /** Audio thread. Reads the block; never allocates. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    /** Audio thread. Clears every measurement. */
    void reset() override;

    /** Audio thread. Short-term loudness in LUFS over the last 3 s measured. */
    float getShortTermLoudness() const noexcept { return meter.getShortTermLoudness(); }
    /** Audio thread. Loudness range in LU of everything measured since prepare. */
    float getLoudnessRange() const noexcept { return meter.getLoudnessRange(); }

private:
    LoudnessMeter meter;
};
