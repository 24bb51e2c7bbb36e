#include "engine/stft/SampleFifo.h"

#include <juce_core/juce_core.h>

SampleFifo::SampleFifo (int capacity, int numChannelsToUse)
    : numChannels (numChannelsToUse),
      slots ((size_t) capacity, std::vector<float> ((size_t) numChannelsToUse, 0.0f))
{
}

void SampleFifo::push (const float* sampleFrame) noexcept
{
    jassert (numAvailable < getCapacity()); // the owner's block limit was exceeded

    auto& slot = slots[(size_t) writeIndex];
    for (int c = 0; c < numChannels; ++c)
        slot[(size_t) c] = sampleFrame[c];

    ++numAvailable;
    writeIndex = writeIndex == getCapacity() - 1 ? 0 : writeIndex + 1;
}

void SampleFifo::read (float* const* channels, int numSamples) noexcept
{
    int position = 0;
    for (; position < numSamples - numAvailable; ++position)
        for (int c = 0; c < numChannels; ++c)
            channels[c][position] = 0.0f;

    const int capacity = getCapacity();
    for (; position < numSamples; ++position)
    {
        int index = writeIndex - numAvailable;
        while (index < 0)
            index += capacity;
        --numAvailable;

        const auto& slot = slots[(size_t) index];
        for (int c = 0; c < numChannels; ++c)
            channels[c][position] = slot[(size_t) c];
    }
}
