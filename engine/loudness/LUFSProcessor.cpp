#include "engine/loudness/LUFSProcessor.h"

#include <cmath>

void LUFSProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Two steps per block: the short-term value follows every block the processor meters.
    const auto blockSize = juce::jmax<juce::uint32> (1, spec.maximumBlockSize);
    const int rateHint = (int) (2.0 * std::ceil (spec.sampleRate / (double) blockSize));
    meter.prepare (spec.sampleRate, (int) spec.numChannels, (int) spec.maximumBlockSize, rateHint);
}

void LUFSProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    meter.process (context.getInputBlock());
}

void LUFSProcessor::reset()
{
    meter.reset();
}
