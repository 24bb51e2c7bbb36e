#include "engine/vad/VADProcessor.h"

#include <algorithm>
#include <array>

void VADProcessor::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    numChannels = (int) processSpec.numChannels;
    // The plug-in runs mono or stereo only; the clamp keeps the per-block
    // pointer array in bounds whatever a caller announces.
    analyzer.prepare (processSpec.sampleRate, std::clamp (numChannels, 1, maxChannels));
}

void VADProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const auto& block = context.getOutputBlock();
    const int blockChannels = (int) block.getNumChannels();
    const int numSamples = (int) block.getNumSamples();

    if (blockChannels > 0 && numSamples > 0)
    {
        // One pointer per analysed channel; a block with fewer channels than
        // prepared repeats its last one rather than letting the analyser read
        // past the block.
        std::array<const float*, maxChannels> channels {};
        for (int c = 0; c < analyzer.stftAnalyzer.getNumChannels(); ++c)
            channels[(size_t) c] = block.getChannelPointer ((size_t) std::min (c, blockChannels - 1));

        analyzer.process (channels.data(), numSamples);
    }

    if (probabilityOverride.has_value())
        analyzer.probability = *probabilityOverride;
}

void VADProcessor::reset() noexcept {}

void VADProcessor::pushSilentFrame() noexcept
{
    static constexpr float silence[maxChannels] {};
    const float* channels[maxChannels] = { silence, silence + 1 };
    analyzer.stftAnalyzer.pushSamples (channels, 1);
}
