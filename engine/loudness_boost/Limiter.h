#pragma once

#include "engine/dynamics/GainComputer.h"
#include "engine/processor/LimiterState.h"
#include "engine/processor/ParameterHandle.h"
#include "engine/processor/RelaxedAtomic.h"
#include "engine/processor/StaticMode.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

/** The loudness boost's signal path: a gain ramped over 0.25 s, then a fixed
    soft-knee limiter (threshold -4 dB, knee 2 dB, ratio 1000:1, attack 0.5 ms,
    release 30 ms) on the per-sample mean absolute level.

    That level and attack let a fast onset, or a peak in one channel, through
    above full scale, so a sample-peak safeguard follows: where a sample would
    leave with any channel above `ceiling`, the reduction steps up at once to
    put it on the ceiling and the release brings it back. No latency is added,
    and where no sample would pass the ceiling nothing changes.

    The boost gain is set from the parameter "loudness_gain" (static mode) or
    by the loudness follower (automatic mode). Parameter listeners may run on
    any thread, so the target gain travels to the audio thread as an atomic
    linear factor; only the audio thread touches the ramp itself.
*/
class Limiter : public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr float threshold = -4.0f;
    static constexpr float knee = 2.0f;
    static constexpr float ratio = 1000.0f;
    static constexpr float attackMs = 0.5f;
    static constexpr float releaseMs = 30.0f;
    static constexpr float meterTimeMs = 120.0f;
    static constexpr double rampSeconds = 0.25;
    /** The safeguard's largest output sample magnitude, 10^(-0.1 / 20) (-0.1 dBFS):
        a margin over full scale that rounding and dither on export to a fixed-point
        file stay within, and too small to hear as a loss of level. */
    static constexpr float ceiling = 0.98855309f;

    /** Thread that creates the processor. Registers as listener of "loudness_gain" and "loudness_static". */
    explicit Limiter (LimiterState& state);
    /** Removes the two parameter listeners. */
    ~Limiter() override;

    /** Thread that creates the processor. Takes "loudness_gain" as the gain, without a ramp. */
    void bindParameters();

    /** Preparing thread. Sets up the ramp; the gain jumps to its target. */
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    /** Any thread. */
    void updateCoefficients() noexcept;

    /** Any thread. The gain the ramp heads for, in dB (-100 for none). */
    float getTargetGainDecibels() const noexcept;
    /** Any thread. New target of the ramp; the audio thread picks it up at its next block. */
    void setTargetGainDecibels (float gainDb) noexcept;

    /** Any thread: the thread that changed the parameter. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Audio thread. Boost and limit the block in place; publish the levels. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    float getGainReductionDb() const noexcept { return gainComputer.getReductionDb(); }

private:
    /** Audio thread. The safeguard over one chunk: at each sample whose peak
        times its gain passes the ceiling, steps the reduction up and carries
        the reductions and gains after it on from there. True when it stepped. */
    bool catchPeaks (const float* levels, const float* peaks, int count,
                     const Dynamics::GainComputer::Settings& settings, float* reductions, float* gains) noexcept;

    LimiterState* state;
    ParameterHandle gainParameter;
    StaticMode staticMode;
    juce::dsp::Gain<float> boostGain;         // audio and preparing thread only
    RelaxedAtomic<float> targetGain { 0.0f }; // linear
    RelaxedAtomic<float> sampleRate { 48000.0f };
    Dynamics::Coefficients coefficients;
    // Audio thread only.
    Dynamics::GainComputer gainComputer;
    float inputLevelDb = -80.0f;
    float outputLevelDb = -80.0f;
};
