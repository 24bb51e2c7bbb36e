#pragma once

#include "engine/processor/RelaxedAtomic.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** What the loudness boost shares with its editor. */
struct LimiterState
{
    RelaxedAtomic<bool> newLoudnessValue { false };
    RelaxedAtomic<float> vadProbability { 0.0f };
    RelaxedAtomic<float> inputLoudness { 0.0f };
    RelaxedAtomic<float> outputLoudness { 0.0f };
    RelaxedAtomic<float> inputLoudnessRange { 0.0f };
    RelaxedAtomic<float> outputLoudnessRange { 0.0f };
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    juce::ApplicationProperties* settings = nullptr;
    RelaxedAtomic<bool> resetRequested { false };
    RelaxedAtomic<bool> displayResetRequested { false };
    RelaxedAtomic<float> sampleRate { 48000.0f };
    RelaxedAtomic<bool> gainChanged { true };
    std::atomic<float> currentGain { 0.0f };
    std::atomic<float> inputLevel { -80.0f };
    std::atomic<float> outputLevel { -80.0f };
    RelaxedAtomic<bool> isLoadingState { false };
};
