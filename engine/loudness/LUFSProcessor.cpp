#include "engine/loudness/LUFSProcessor.h"

#include <cmath>

void LUFSProcessor::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    // Two steps per block: the short-term value follows every block the processor meters.
    const auto blockSize = juce::jmax<juce::uint32> (1, processSpec.maximumBlockSize);
    const int rateHint = (int) (2.0 * std::ceil (processSpec.sampleRate / (double) blockSize));
    meter.prepare (processSpec.sampleRate, (int) processSpec.numChannels, (int) processSpec.maximumBlockSize, rateHint);
}

void LUFSProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    meter.process (context.getInputBlock());
}

void LUFSProcessor::reset()
{
    meter.reset();
}
