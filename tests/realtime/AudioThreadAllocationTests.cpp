// The processor below any plug-in wrapper at steady state: what allocates on
// the audio thread.

#include "engine/processor/Quelmira2AudioProcessor.h"
#include "tests/realtime/AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>

namespace
{
struct Chain
{
    explicit Chain (int channels)
    {
        processor.setPlayConfigDetails (channels, channels, 48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        buffer.setSize (channels, 512);
    }

    /** Processes seconds of a speech-like test signal in 512-sample blocks. */
    void run (double seconds)
    {
        juce::MidiBuffer midi;
        const int blocks = (int) std::ceil (seconds * 48000.0 / 512.0);
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < 512; ++i)
                {
                    const double t = (double) (position + i) / 48000.0;
                    const double envelope = 0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 3.0 * t);
                    buffer.setSample (c, i, (float) (0.2 * envelope * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)));
                }
            processor.processBlock (buffer, midi);
            position += 512;
        }
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    Quelmira2AudioProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::int64 position = 0;
};
} // namespace

TEST (AudioThread, AllocatesNothingWithoutSpeech)
{
    if (! QUELMIRA_COUNTS_ALLOCATIONS && ! QUELMIRA_REALTIME_SANITIZER)
        GTEST_SKIP() << "allocations are not counted under sanitizers";
    for (int channels : { 1, 2 })
    {
        Chain chain (channels);
        chain.processor.vadProcessor.probabilityOverride = 0.0f;
        chain.run (3.0); // first frames may size the networks' work buffers

        AllocationCounter::arm();
        chain.run (10.0);
        const auto sizes = AllocationCounter::disarm();
        EXPECT_TRUE (sizes.empty()) << sizes.size() << " allocations, first of " << (sizes.empty() ? 0 : sizes.front())
                                    << " bytes (" << channels << " channels)";
    }
}

namespace
{
/** An allocation the audio thread may make with speech present: a function
    that must be on its stack, an exact size where the site has one (0: any
    size), and why it is allowed. */
struct AllowedSite
{
    const char* function;
    std::size_t size;
    const char* why;
};

const AllowedSite allowedSites[] = {
    { "AutoEQAnalyzer", 4 * sizeof (float), "four-value side input of the band network, once per automatic-EQ frame" },
    { "GRULayer", 768 * sizeof (float), "recurrent layer temporaries, at most six per automatic-EQ frame" },
    { "IIR::Coefficients", 0, "new filter-coefficient objects when the automatic EQ redesigns a band" },
};

const AllowedSite* findAllowedSite (const std::vector<std::string>& stack, std::size_t size)
{
    for (const auto& site : allowedSites)
        if (site.size == 0 || site.size == size)
            for (const auto& name : stack)
                if (name.find (site.function) != std::string::npos)
                    return &site;
    return nullptr;
}

std::string describe (const std::vector<std::string>& stack)
{
    std::ostringstream text;
    for (size_t i = 0; i < std::min<size_t> (stack.size(), 12); ++i)
        text << "\n    " << stack[i];
    return text.str();
}
} // namespace

// With speech present every gated path runs: the meters, the estimators of the
// compressor and the loudness boost, and the automatic EQ with its networks
// and redesigns. Only the allocations named above may happen.
TEST (AudioThread, AllocatesOnlyAtAllowedSitesWithSpeech)
{
    if (! QUELMIRA_COUNTS_ALLOCATIONS && ! QUELMIRA_REALTIME_SANITIZER)
        GTEST_SKIP() << "allocations are not counted under sanitizers";
    if (! QUELMIRA_COUNTS_MALLOC)
        GTEST_SKIP() << "telling the allowed sites apart needs the callers' names, which only glibc's backtrace "
                        "and dladdr give here";
    for (int channels : { 1, 2 })
    {
        Chain chain (channels);
        chain.processor.vadProcessor.probabilityOverride = 1.0f;
        for (const char* id : { "eq_static", "compressor_static", "loudness_static" })
            chain.processor.parameters.getParameter (id)->setValueNotifyingHost (0.0f);
        chain.run (3.0);

        AllocationCounter::arm();
        chain.run (10.0);
        const auto allocations = AllocationCounter::disarmWithStacks();

        const auto stacks = AllocationCounter::functionNames (allocations);
        std::map<std::string, int> countsBySite;
        for (size_t i = 0; i < allocations.size(); ++i)
        {
            const auto& allocation = allocations[i];
            const auto& stack = stacks[i];
            if (const auto* site = findAllowedSite (stack, allocation.size))
                ++countsBySite[site->function];
            else
                ADD_FAILURE() << allocation.size << " bytes allocated outside the allowed sites (" << channels
                              << " channels), from:" << describe (stack);
        }
        for (const auto& [site, count] : countsBySite)
            std::cout << "[ allowed  ] " << channels << " ch, 10 s: " << count << " x " << site << std::endl;
    }
}

TEST (AllocationCounter, SeesStandardAndAlignedAllocations)
{
    if (! QUELMIRA_COUNTS_ALLOCATIONS)
        GTEST_SKIP() << "allocations are not counted under sanitizers";
    AllocationCounter::arm();
    {
        std::vector<float> plain (1000);
#if QUELMIRA_COUNTS_MALLOC
        void* volatile aligned = std::aligned_alloc (64, 4096); // volatile: keep the pair
        std::free (aligned);
#endif
    }
    const auto sizes = AllocationCounter::disarm();
    ASSERT_EQ (sizes.size(), QUELMIRA_COUNTS_MALLOC ? 2u : 1u);
    EXPECT_EQ (sizes[0], 4000u);
    if (QUELMIRA_COUNTS_MALLOC)
        EXPECT_EQ (sizes[1], 4096u);
}
