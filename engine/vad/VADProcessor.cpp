#include "engine/vad/VADProcessor.h"

void VADProcessor::prepare (const juce::dsp::ProcessSpec& spec) { numChannels = (int) spec.numChannels; }

void VADProcessor::process (const juce::dsp::ProcessContextReplacing<float>&)
{
    if (probabilityOverride.has_value())
        analyzer.probability = *probabilityOverride;
}

void VADProcessor::reset() {}

void VADProcessor::pushSilentFrame() noexcept {}
