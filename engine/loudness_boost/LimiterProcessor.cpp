#include "engine/loudness_boost/LimiterProcessor.h"

LimiterProcessor::LimiterProcessor (LimiterState& s) : state (&s) {}

void LimiterProcessor::prepare (const juce::dsp::ProcessSpec&) {}

void LimiterProcessor::process (const juce::dsp::ProcessContextReplacing<float>&)
{
    if (state->resetRequested)
    {
        reset();
        state->resetRequested = false;
    }
}

void LimiterProcessor::reset() {}
