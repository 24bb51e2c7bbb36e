// libFuzzer target: arbitrary bytes as a saved state. The plug-in must not
// crash or leak, must keep its previous parameters when it rejects the block,
// and must keep producing finite audio.

#include "engine/processor/Quelmira2AudioProcessor.h"
#include "engine/processor/StateBlock.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>

namespace
{
struct Instance
{
    Instance()
    {
        processor.setPlayConfigDetails (2, 2, 48000.0, 64);
        processor.prepareToPlay (48000.0, 64);
        processor.getStateInformation (defaults);
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    Quelmira2AudioProcessor processor;
    juce::MemoryBlock defaults;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Instance instance;
    auto& processor = instance.processor;
    processor.setStateInformation (instance.defaults.getData(), (int) instance.defaults.getSize());

    const bool parses = StateBlock::parse (data, (int) size) != nullptr;
    processor.setStateInformation (data, (int) size);
    if (! parses)
    {
        juce::MemoryBlock after;
        processor.getStateInformation (after);
        if (after != instance.defaults)
            std::abort(); // a rejected block changed the state
    }

    juce::AudioBuffer<float> buffer (2, 256);
    for (int i = 0; i < 256; ++i)
        buffer.setSample (0, i, 0.1f * std::sin (0.05f * (float) i)), buffer.setSample (1, i, buffer.getSample (0, i));
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                std::abort();
    return 0;
}
