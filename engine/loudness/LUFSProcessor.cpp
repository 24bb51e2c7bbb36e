#include "engine/loudness/LUFSProcessor.h"

void LUFSProcessor::prepare (const juce::dsp::ProcessSpec&) {}

void LUFSProcessor::process (const juce::dsp::ProcessContextReplacing<float>&) {}

void LUFSProcessor::reset() {}
