#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A float parameter that hosts must not offer for automation: the module
    settings that the automatic modes overwrite. */
class NonAutomatableParameter : public juce::AudioParameterFloat
{
public:
    NonAutomatableParameter (const juce::String& parameterID, const juce::String& parameterName,
                             juce::NormalisableRange<float> valueRange, float defaultValue)
        : juce::AudioParameterFloat (juce::ParameterID { parameterID, 0 }, parameterName, valueRange, defaultValue)
    {
    }

    bool isAutomatable() const override { return false; }
};
