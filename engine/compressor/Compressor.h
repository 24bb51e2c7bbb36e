#pragma once

#include "engine/dynamics/GainComputer.h"
#include "engine/processor/CompressorState.h"
#include "engine/processor/ParameterHandle.h"
#include "engine/processor/RelaxedAtomic.h"
#include "engine/processor/StaticMode.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

/** Feed-forward compressor working in dB: a per-sample level (mean absolute
    value over the channels), a soft-knee static curve, attack/release
    smoothing of the gain reduction and a make-up gain derived from threshold
    and ratio.

    Threshold and ratio come from the parameters in static mode and from the
    automatic estimate (setThreshold, setRatio) otherwise. The settings are
    written by parameterChanged on whatever thread changes a parameter and read
    by the audio thread, so every setting is an atomic of its own; the audio
    thread takes one snapshot of them per block.
*/
class Compressor : public juce::AudioProcessorValueTreeState::Listener
{
public:
    /** Thread that creates the processor. Placeholder settings until
        bindParameters(); registers this object as listener of the six
        compressor parameters. */
    explicit Compressor (CompressorState& state);
    /** Removes the parameter listeners. */
    ~Compressor() override;

    /** Thread that creates the processor. Reads threshold, knee, ratio, attack
        and release from the parameter tree. */
    void bindParameters();

    /** Preparing thread. */
    void setSampleRate (float newSampleRate) noexcept;
    /** Any thread. Recomputes the attack, release and meter coefficients. */
    void updateCoefficients() noexcept;
    /** Any thread. Recomputes the make-up gain from threshold and ratio. */
    void updateMakeUp() noexcept;

    /** Audio thread (automatic mode). Ignored in static mode. */
    void setThreshold (float thresholdDb) noexcept;
    /** Audio thread (automatic mode). Ignored in static mode. */
    void setRatio (float newRatio) noexcept;

    /** Any thread: the thread that changed the parameter. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Audio thread. Compresses the block in place and publishes the levels. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    /** Audio thread. The same for at most maxChunk samples whose input levels
        (levelDb of the unprocessed samples) the caller has measured already;
        firstIndex is the position of the chunk within the caller's block. */
    void processChunk (const juce::dsp::AudioBlock<float>& chunk, const float* inputLevels, int firstIndex) noexcept;

    /** Samples per chunk whose levels are measured ahead. */
    static constexpr int maxChunk = Dynamics::maxChunk;

    float getThreshold() const noexcept { return threshold; }
    float getRatio() const noexcept { return ratio; }
    float getKnee() const noexcept { return knee; }
    float getMakeUpDb() const noexcept { return makeUpDb; }
    float getGainReductionDb() const noexcept { return gainComputer.getReductionDb(); }
    float getAttackCoefficient() const noexcept { return coefficients.attack; }
    float getReleaseCoefficient() const noexcept { return coefficients.release; }

private:
    /** The six parameters this listener follows, in registration order. */
    std::array<const ParameterHandle*, 6> listenedParameters() const noexcept
    {
        return { &ratioParameter,  &thresholdParameter, &kneeParameter,
                 &attackParameter, &releaseParameter,   &staticMode.parameter() };
    }

    CompressorState* state;
    ParameterHandle ratioParameter, thresholdParameter, kneeParameter, attackParameter, releaseParameter;
    StaticMode staticMode;
    RelaxedAtomic<float> threshold { 0.0f };
    RelaxedAtomic<float> knee { 5.0f };
    RelaxedAtomic<float> ratio { 5.0f };
    RelaxedAtomic<float> attackMs { 50.0f };
    RelaxedAtomic<float> releaseMs { 50.0f };
    RelaxedAtomic<float> sampleRate { 48000.0f };
    Dynamics::Coefficients coefficients;
    // Audio thread only.
    Dynamics::GainComputer gainComputer;
    float inputLevelDb = -80.0f;
    float outputLevelDb = -80.0f;
    const float meterTimeMs = 120.0f;
    RelaxedAtomic<float> makeUpGain { 1.0f };
    RelaxedAtomic<float> makeUpDb { 0.0f };
};
