#pragma once

#include "engine/processor/RelaxedAtomic.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** What the compressor shares with its editor. */
struct CompressorState
{
    RelaxedAtomic<bool> resetRequested { false };
    RelaxedAtomic<bool> displayResetRequested { false };
    RelaxedAtomic<float> vadProbability { 0.0f };
    RelaxedAtomic<float> inputLoudness { 0.0f };
    RelaxedAtomic<float> outputLoudness { 0.0f };
    RelaxedAtomic<float> inputLoudnessRange { 0.0f };
    RelaxedAtomic<float> outputLoudnessRange { 0.0f };
    RelaxedAtomic<float> estimatedThreshold { -15.0f };
    RelaxedAtomic<float> estimatedRatio { 1.0f };
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    juce::ApplicationProperties* settings = nullptr;
    RelaxedAtomic<float> sampleRate { 48000.0f };
    RelaxedAtomic<bool> curveChanged { true };
    std::atomic<float> gainReduction { 0.0f };
    std::atomic<float> inputLevel { 0.0f };
    std::atomic<float> outputLevel { 0.0f };
    /** Lowest level on the editor's axes (dB); never written after construction. */
    float displayFloor = -80.0f;
    /** Level from which the editor's 10 dB grid steps down (dB); never written after construction. */
    float displayCeiling = 0.0f;
    RelaxedAtomic<bool> isLoadingState { false };
};
