#include "engine/compressor/CompressorProcessor.h"

CompressorProcessor::CompressorProcessor (CompressorState& s) : state (&s) {}

void CompressorProcessor::prepare (const juce::dsp::ProcessSpec&) {}

void CompressorProcessor::process (const juce::dsp::ProcessContextReplacing<float>&)
{
    if (state->resetRequested)
    {
        reset();
        state->resetRequested = false;
    }
}

void CompressorProcessor::reset() {}
