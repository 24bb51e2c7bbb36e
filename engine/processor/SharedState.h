#pragma once

#include "engine/processor/AutoEQState.h"
#include "engine/processor/CompressorState.h"
#include "engine/processor/Gates.h"
#include "engine/processor/LimiterState.h"
#include "engine/processor/NoiseReductionState.h"
#include "engine/processor/RelaxedAtomic.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** One reading of a loudness meter: short-term loudness (LUFS) and, when
    the meter measured, its loudness range (LU). */
struct LoudnessReading
{
    float shortTerm = Metering::noMeasurement;
    std::optional<float> range;
};

/** The record through which the audio side publishes what the editor shows and
    through which modules and editor exchange requests without locks.

    The audio thread writes the published values; the editor reads them from
    timers and may see a value one update old, never a torn one.
*/
struct SharedState
{
    /** The reading of a meter that is gated off: the range keeps its last value. */
    static constexpr LoudnessReading noMeasurement {};

    /** Thread that creates the processor. */
    explicit SharedState (juce::AudioProcessorValueTreeState* parameterTree);

    /** Message thread (the editor's Reset button): publishes "no measurement"
        loudness and asks every module and display to start afresh. */
    void requestReset() noexcept;

    /** Audio thread. The smoothed speech probability, for every record that gates on it. */
    void publishSpeechProbability (float probability) noexcept;
    /** Audio thread. The input meter's reading, for every record that shows it. */
    void publishInputLoudness (const LoudnessReading& reading) noexcept;
    /** Audio thread. The output meter's reading, for every record that shows it;
        tells the loudness boost's follower that a new value is there. */
    void publishOutputLoudness (const LoudnessReading& reading) noexcept;

    /** Thread that loads a state: raises or lowers all five loading flags. */
    void setLoadingState (bool loading) noexcept;

    RelaxedAtomic<float> vadProbability { 0.0f };
    RelaxedAtomic<float> inputLoudness { 0.0f };
    RelaxedAtomic<float> outputLoudness { 0.0f };
    RelaxedAtomic<float> inputLoudnessRange { 0.0f };
    RelaxedAtomic<float> outputLoudnessRange { 0.0f };
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    juce::ApplicationProperties settings;
    RelaxedAtomic<float> sampleRate { 48000.0f };
    AutoEQState autoEQState;
    NoiseReductionState noiseReductionState;
    CompressorState compressorState;
    LimiterState limiterState;
    RelaxedAtomic<bool> isLoadingState { false };

    /** Message thread. The user settings store, opened on first use after a
        damaged file has been set aside (see UserSettingsFile). */
    juce::PropertiesFile* getUserSettings();

    /** Storage options of the user settings file ("Quelmira2.settings" in
        Kelvarro/Pellimor under the user's application-data folder). */
    static juce::PropertiesFile::Options settingsOptions();

private:
    bool userSettingsChecked = false; // message thread only
};
