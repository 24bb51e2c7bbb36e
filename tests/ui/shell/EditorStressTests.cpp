#include "tests/ui/shell/EditorTestSupport.h"

#include <atomic>
#include <thread>

namespace
{
using namespace shelltest;

struct EditorStressTest : EditorFixture
{
};

// Meant for ThreadSanitizer (scripts/sanitize tsan): the audio thread runs the
// processor while the editor's timers read the published values, the Reset
// action writes them and another thread automates parameters the editor shows.
TEST_F (EditorStressTest, AudioEditorTimersResetAndAutomationRunTogether)
{
    const auto seconds =
        juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("QUELMIRA_STRESS_SECONDS", "2").getIntValue());
    auto editor = openEditor();
    std::atomic<bool> running { true };

    std::thread audio ([this, &running] {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (7);
        while (running.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (c, i, 0.1f * (random.nextFloat() - 0.5f) + 0.3f * std::sin (0.05f * (float) i));
            processor.processBlock (block, midi);
        }
    });

    std::thread automation ([this, &running] {
        auto* bypass = parameters().getParameter ("bypass");
        auto* amount = parameters().getParameter ("noise_reduction");
        auto* eqOn = parameters().getParameter ("eq_enabled");
        for (int n = 0; running.load(); ++n)
        {
            bypass->setValueNotifyingHost ((n % 7) == 0 ? 1.0f : 0.0f);
            amount->setValueNotifyingHost ((float) (n % 10) / 10.0f);
            eqOn->setValueNotifyingHost ((n % 5) == 0 ? 0.0f : 1.0f);
            juce::Thread::sleep (3);
        }
    });

    auto& reset = editor->getHeader().getResetButton();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) seconds * 1000u;
    for (int n = 0; juce::Time::getMillisecondCounter() < end; ++n)
    {
        uitest::pump (15); // timers of the frames, panels and tooltip line
        reset.onClick();
        if (n % 10 == 0)
            editor->toggleAboutWindow();
    }

    running = false;
    audio.join();
    automation.join();
    uitest::pump (50);

    // Whatever the last automation step was, the frames follow it.
    const bool bypassed = parameterValue ("bypass") > 0.5f;
    for (auto* frame : editor->getFramesInScreenOrder())
        EXPECT_EQ (frame->bypassed, bypassed);
}
} // namespace
