#include "engine/equaliser/AutoEQProcessor.h"

AutoEQProcessor::AutoEQProcessor (AutoEQState& s) : state (&s) {}

void AutoEQProcessor::prepare (const juce::dsp::ProcessSpec&) {}

void AutoEQProcessor::process (const juce::dsp::ProcessContextReplacing<float>&)
{
    if (state->resetRequested)
    {
        reset();
        state->resetRequested = false;
    }
}

void AutoEQProcessor::reset() {}
