#pragma once

#include "engine/processor/ParameterLayout.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** The smallest AudioProcessor that owns the plug-in's real parameter tree,
    so that listeners, raw values and host notifications behave as in the plug-in. */
class ParameterTreeProcessor : public juce::AudioProcessor
{
public:
    ParameterTreeProcessor() : parameters (*this, nullptr, "Quelmira2", ParameterLayout::create()) {}

    const juce::String getName() const override { return "test"; }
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

/** Records what a host would see of some parameters: gesture starts and ends
    and value changes, in order. */
class HostEventRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    HostEventRecorder (juce::AudioProcessorValueTreeState& tree, std::initializer_list<const char*> ids)
    {
        for (auto* id : ids)
        {
            auto* parameter = tree.getParameter (id);
            parameter->addListener (this);
            watched.push_back (parameter);
        }
    }
    ~HostEventRecorder() override
    {
        for (auto* parameter : watched)
            parameter->removeListener (this);
    }

    std::vector<std::string> events;

private:
    juce::String idOf (int index) const
    {
        for (auto* parameter : watched)
            if (parameter->getParameterIndex() == index)
                return dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID;
        return "?";
    }
    void parameterValueChanged (int index, float) override { events.push_back (("value " + idOf (index)).toStdString()); }
    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back (((starting ? "begin " : "end ") + idOf (index)).toStdString());
    }

    std::vector<juce::AudioProcessorParameter*> watched;
};

/** Fills a block with a DC level (dBFS of the mean absolute value) on every channel. */
inline void fillLevel (juce::AudioBuffer<float>& buffer, float levelDb)
{
    const float value = std::pow (10.0f, levelDb / 20.0f);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, buffer.getNumSamples());
}

inline juce::dsp::ProcessContextReplacing<float> contextOf (juce::dsp::AudioBlock<float>& block)
{
    return juce::dsp::ProcessContextReplacing<float> (block);
}
