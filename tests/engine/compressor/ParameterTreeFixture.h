#pragma once

#include "tests/support/ParameterTreeProcessor.h"
#include "engine/processor/ParameterLayout.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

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
    void parameterValueChanged (int index, float) override
    {
        events.push_back (("value " + idOf (index)).toStdString());
    }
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
