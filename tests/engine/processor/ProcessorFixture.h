#pragma once

#include "engine/processor/Quelmira2AudioProcessor.h"

#include <gtest/gtest.h>

/** A processor driven directly, below any plug-in wrapper. */
class ProcessorFixture : public ::testing::Test
{
protected:
    void process (int numSamples, int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    void setParameter (const char* id, float plainValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    float valueOf (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

    Quelmira2AudioProcessor processor;
};
