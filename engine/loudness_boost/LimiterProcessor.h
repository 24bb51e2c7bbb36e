#pragma once

#include "engine/loudness_boost/Limiter.h"
#include "engine/processor/LimiterState.h"
#include "engine/processor/ParameterHandle.h"

#include <juce_dsp/juce_dsp.h>

/** The loudness boost module: the Limiter with, in automatic mode, a follower
    that moves the boost gain towards the target "loudness_lufs".

    The follower reads the output loudness that the processor copies into the
    record after every sub-block, so it regulates the loudness of its own
    output. Every `updatePeriod` samples (4096 at 48 kHz) of speech it smooths
    the measurement and moves the gain by at most 0.2 dB, within +-30 dB.
*/
class LimiterProcessor : public juce::dsp::ProcessorBase
{
public:
    /** Thread that creates the processor. Builds the limiter, which follows its parameters. */
    explicit LimiterProcessor (LimiterState& state);

    /** Preparing thread. Keeps the follower's state. */
    void prepare (const juce::dsp::ProcessSpec& processSpec) override;
    /** Audio thread. Honours reset requests, follows the loudness, boosts and limits. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    /** Audio thread. Re-seeds the follower; in automatic mode ramps the gain back to 0 dB. */
    void reset() noexcept override;

    /** Audio thread. One follower step from the record's output loudness. */
    void updateGain() noexcept;

    const Limiter& getLimiter() const noexcept { return limiter; }
    float getSmoothedLoudness() const noexcept { return smoothedLoudness; }
    int getUpdatePeriod() const noexcept { return updatePeriod; }

    /** Thread that creates the processor. The flag this module's bypass follows
        in place of the "bypass" parameter (the plug-in's fade to the dry signal). */
    void setBypassSource (std::atomic<float>* source) noexcept { bypassSource = source; }

private:
    LimiterState* state;
    Limiter limiter;

    std::atomic<float>* bypassSource = nullptr;
    ParameterHandle enabledParameter;
    ParameterHandle targetParameter;
    ParameterHandle staticParameter;

    int sampleCounter = 0;
    int updatePeriod = 4096;
    float targetLoudness = -18.0f;
    float gainRiseSmoothing = 0.98f;
    float gainFallSmoothing = 0.98f;
    float loudnessSmoothing = 0.5f;
    float smoothedLoudness = -18.0f;
};
