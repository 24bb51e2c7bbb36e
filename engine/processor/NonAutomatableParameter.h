#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A float parameter that hosts must not offer for automation: the module
    settings that the automatic modes overwrite. */
class NonAutomatableParameter : public juce::AudioParameterFloat
{
public:
    NonAutomatableParameter (const juce::String& parameterID, const juce::String& name,
                             juce::NormalisableRange<float> range, float defaultValue)
        : juce::AudioParameterFloat (juce::ParameterID { parameterID, 0 }, name, range, defaultValue)
    {
    }

    bool isAutomatable() const override { return false; }
};
