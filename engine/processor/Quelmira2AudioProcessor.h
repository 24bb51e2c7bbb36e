#pragma once

#include "engine/compressor/CompressorProcessor.h"
#include "engine/equaliser/AutoEQProcessor.h"
#include "engine/loudness/LUFSProcessor.h"
#include "engine/loudness_boost/LimiterProcessor.h"
#include "engine/noise_reduction/NoiseReductionProcessor.h"
#include "engine/processor/Nonblocking.h"
#include "engine/processor/SharedState.h"
#include "engine/vad/VADProcessor.h"
#include "ui/KelvarroLookandFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in: parameters, state chunk, preparation and the sub-block chain
    voice activity -> input meter -> noise reduction -> compressor -> automatic EQ
    -> loudness boost -> output meter. */
class Quelmira2AudioProcessor : public juce::AudioProcessor
{
public:
    /** Longest stretch the chain processes at once: sets the time resolution of
        the speech gates and bounds the work per module call. */
    static constexpr int maxSubBlockSize = 64;
    /** Version text written into states when no loaded state named another. */
    static constexpr const char* pluginVersion = "2.0.4";

    Quelmira2AudioProcessor();
    ~Quelmira2AudioProcessor() override;

    const juce::String getName() const override { return "Quelmira2"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    juce::AudioProcessorParameter* getBypassParameter() const override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Host thread, never while processBlock runs. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}

    using AudioProcessor::processBlock;
    /** Audio thread. Cuts the block into sub-blocks; never allocates or locks. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) QUELMIRA_NONBLOCKING override;
    using AudioProcessor::processBlockBypassed;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) QUELMIRA_NONBLOCKING override {}

    /** Any host thread. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** Any host thread. Malformed blocks are ignored and leave the state as it was. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Audio thread. One sub-block of n samples held at the start of buffer. */
    void processSubBlock (juce::AudioBuffer<float>& buffer, int numSamples) noexcept QUELMIRA_NONBLOCKING;

    /** Smoothed speech probability: rises faster than it falls. */
    static float smoothProbability (float previous, float current) noexcept;

    /** Time over which compressor, equaliser and loudness boost fade between
        their output and their input when "bypass" flips, so a toggle never
        puts a step into the audio. */
    static constexpr double bypassFadeSeconds = 0.02;

    juce::AudioProcessorValueTreeState parameters;
    SharedState sharedState;
    AutoEQProcessor autoEQProcessor;
    CompressorProcessor compressorProcessor;
    LimiterProcessor limiterProcessor;
    NoiseReductionProcessor noiseReductionProcessor;
    VADProcessor vadProcessor;
    LUFSProcessor inputLoudnessMeter;
    LUFSProcessor outputLoudnessMeter;
    juce::SharedResourcePointer<KelvarroLookandFeel> lookAndFeel;

private:
    juce::AudioBuffer<float> subBlockBuffer;
    juce::String stateVersion;
    std::atomic<float>* bypassValue = nullptr;
    // The bypass those three modules follow: it turns on only once the fade to
    // the dry signal has finished, and off at once when the fade back starts.
    std::atomic<float> chainBypass { 0.0f };
    juce::AudioBuffer<float> dryBuffer; // the sub-block before those modules, while fading
    float wetMix = 1.0f;                // 1: modules' output, 0: their input
    float wetMixStep = 1.0f;            // per sample

    void fadeFromDry (juce::AudioBuffer<float>& buffer, int numSamples, float target) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Quelmira2AudioProcessor)
};
