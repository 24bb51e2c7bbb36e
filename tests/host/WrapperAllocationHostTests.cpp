// The real bundle on a host's audio thread: neither the plug-in nor the VST3
// wrapper around it may allocate once processing has settled. This executable
// replaces (and exports) the process's allocation functions, so calls from the
// bundle's code reach the counter too.

#include "tests/host/HostFixture.h"
#include "tests/realtime/AllocationCounter.h"

#include <dlfcn.h>

#include <sstream>
#include <string>

namespace
{
/** True when a return address lies in the loaded bundle's module. */
bool isInBundle (void* address)
{
    Dl_info info {};
    return dladdr (address, &info) != 0 && info.dli_fname != nullptr
        && std::string (info.dli_fname).find ("Quelmira2.vst3") != std::string::npos;
}

/** Runs seconds of a voiced, noisy signal through the plug-in in host blocks. */
void run (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& block, double seconds, juce::int64& position)
{
    juce::MidiBuffer midi;
    const int blocks = (int) (seconds * 48000.0 / block.getNumSamples());
    juce::Random random (7);
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const double t = (double) (position + i) / 48000.0;
                const double syllables = 0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 3.0 * t);
                block.setSample (c, i, (float) (0.2 * syllables * std::sin (2.0 * juce::MathConstants<double>::pi * 180.0 * t)
                                                + 0.01 * (random.nextDouble() - 0.5)));
            }
        plugin.processBlock (block, midi);
        position += block.getNumSamples();
    }
}
} // namespace

using WrapperAllocationHostTest = HostFixture;

TEST_F (WrapperAllocationHostTest, NothingInTheBundleAllocatesOnTheAudioThread)
{
    if (! QUELMIRA_COUNTS_ALLOCATIONS && ! QUELMIRA_REALTIME_SANITIZER)
        GTEST_SKIP() << "allocations are not counted under sanitizers";
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        auto plugin = loadPlugin (channels);
        ASSERT_NE (plugin, nullptr);
        juce::AudioBuffer<float> block (channels, 512);
        juce::int64 position = 0;
        run (*plugin, block, 3.0, position); // the networks' first frames may size work buffers

        AllocationCounter::arm();
        run (*plugin, block, 5.0, position);
        const auto allocations = AllocationCounter::disarmWithStacks();

        // Only what the bundle's code asks for counts: JUCE's hosting side is
        // the test's, not the plug-in's.
        std::vector<AllocationCounter::Allocation> fromBundle;
        for (const auto& allocation : allocations)
            for (int i = 0; i < allocation.numFrames; ++i)
                if (isInBundle (allocation.frames[(size_t) i]))
                {
                    fromBundle.push_back (allocation);
                    break;
                }

        std::ostringstream report;
        const auto stacks = AllocationCounter::functionNames (fromBundle);
        for (size_t a = 0; a < std::min<size_t> (stacks.size(), 3); ++a)
        {
            report << "\n" << fromBundle[a].size << " bytes:";
            for (const auto& name : stacks[a])
                report << "\n    " << name;
        }
        EXPECT_TRUE (fromBundle.empty()) << fromBundle.size() << " allocations from the bundle" << report.str();
        EXPECT_TRUE (allocations.empty()) << allocations.size() << " allocations on the audio thread in all";
    }
}
