#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A switch that hosts must not automate and that changes other parameters when
    it turns on (the static-mode switches copy the estimates into the settings). */
class NonAutomatableParameterBool : public juce::AudioParameterBool
{
public:
    NonAutomatableParameterBool (const juce::String& parameterID, const juce::String& parameterName, bool defaultValue)
        : juce::AudioParameterBool (juce::ParameterID { parameterID, 0 }, parameterName, defaultValue)
    {
    }

    bool isAutomatable() const override { return false; }
    bool isMetaParameter() const override { return true; }
};
