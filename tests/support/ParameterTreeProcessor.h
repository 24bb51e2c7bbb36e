#pragma once

#include "engine/processor/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The smallest AudioProcessor that owns the plug-in's real parameter tree, so
    that modules under test or measurement find their parameters, listeners and
    host notifications as in the plug-in. Used by tests and benchmarks. */
class ParameterTreeProcessor : public juce::AudioProcessor
{
public:
    ParameterTreeProcessor() : parameters (*this, nullptr, "Quelmira2", ParameterLayout::create()) {}

    const juce::String getName() const override { return "parameter tree"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    /** Sets a parameter in its own units, as the host or the editor would. */
    void set (const char* id, float value)
    {
        auto* parameter = parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    float get (const char* id) const { return parameters.getRawParameterValue (id)->load(); }

    juce::AudioProcessorValueTreeState parameters;
};
