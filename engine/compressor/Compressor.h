#pragma once

#include "engine/processor/CompressorState.h"
#include "engine/processor/RelaxedAtomic.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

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
    /** The parameters this listener follows, in registration order. */
    static constexpr const char* parameterIDs[] = { "compressor_ratio", "compressor_threshold", "compressor_knee",
                                                    "compressor_attack", "compressor_release", "compressor_static" };

    /** Thread that creates the processor. Placeholder settings until
        bindParameters(); the owner registers this object as listener of the
        six compressor parameters (see parameterIDs). */
    explicit Compressor (CompressorState& state);
    /** Removes the parameter listeners that the owner registered. */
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
    static constexpr int maxChunk = 64;
    /** Audio thread. levelDb of each sample of a block of at most maxChunk samples. */
    static void measureLevels (const juce::dsp::AudioBlock<float>& block, float* levels) noexcept;

    /** The output level of the static curve (before make-up) for an input
        level, with the given settings (dB). */
    static float staticCurve (float levelDb, float thresholdDb, float kneeDb, float ratio) noexcept;
    /** Per-sample level in dB: mean absolute value over the channels, floored at -90 dB. */
    static float levelDb (double sumOfMagnitudes, int numChannels) noexcept;
    /** 10^(dB / 20). */
    static float decibelsToGain (float db) noexcept { return std::exp (db * 0.115129254649702284f); }
    /** One-pole coefficient for a time constant in ms. */
    static float smoothingCoefficient (float timeMs, float sampleRate) noexcept;

    float getThreshold() const noexcept { return threshold; }
    float getRatio() const noexcept { return ratio; }
    float getKnee() const noexcept { return knee; }
    float getMakeUpDb() const noexcept { return makeUpDb; }
    float getGainReductionDb() const noexcept { return gainReductionDb; }
    float getAttackCoefficient() const noexcept { return attackCoefficient; }
    float getReleaseCoefficient() const noexcept { return releaseCoefficient; }

private:
    CompressorState* state;
    RelaxedAtomic<float> threshold { 0.0f };
    RelaxedAtomic<float> knee { 5.0f };
    RelaxedAtomic<float> ratio { 5.0f };
    RelaxedAtomic<float> attackMs { 50.0f };
    RelaxedAtomic<float> releaseMs { 50.0f };
    RelaxedAtomic<float> sampleRate { 48000.0f };
    RelaxedAtomic<float> attackCoefficient { 1.0f };
    RelaxedAtomic<float> releaseCoefficient { 1.0f };
    // Audio thread only.
    float gainReductionDb = 0.0f;
    float inputLevelDb = -80.0f;
    float outputLevelDb = -80.0f;
    const float meterTimeMs = 120.0f;
    RelaxedAtomic<float> meterCoefficient { 1.0f };
    RelaxedAtomic<float> makeUpGain { 1.0f };
    RelaxedAtomic<float> makeUpDb { 0.0f };
    std::atomic<float>* staticParam = nullptr;
    RelaxedAtomic<bool> isStatic { false };
    juce::RangedAudioParameter* thresholdParameter = nullptr;
    juce::RangedAudioParameter* ratioParameter = nullptr;
};
