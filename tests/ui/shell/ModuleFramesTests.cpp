/*
 * Checks the editor's four module frames, in screen order, against a table of title, enable
 * parameter ID and panel type. One test checks each frame's children: the panel, identified by its
 * dynamic type, must be the third of three children and fill the frame below a 40-pixel strip. The
 * other test turns one module off and back on at a time, from the host and from a click on its
 * switch. After each step it compares all four switches or all four parameters with the expected
 * pattern, so a switch bound to the wrong parameter shows up.
 */
#include "tests/ui/shell/EditorTestSupport.h"

#include "ui/compressor/CompressorEditor.h"
#include "ui/equaliser/AutoEQEditor.h"
#include "ui/loudness_boost/LimiterEditor.h"
#include "ui/noise_reduction/NoiseReductionEditor.h"

#include <iterator>
#include <vector>

namespace
{
using namespace shelltest;

// True when the component's dynamic type is Panel or derives from it; a null pointer yields false.
template <typename Panel>
bool isA (juce::Component* component)
{
    return dynamic_cast<Panel*> (component) != nullptr;
}

// One row per frame; holdsPanel points at an isA instantiation, so each row can test its own panel
// type through a plain function pointer.
struct FrameCase
{
    const char* title;
    const char* enableID;
    const char* panel;
    bool (*holdsPanel) (juce::Component*);
};

// The editor's frames in screen order.
const FrameCase frameCases[] = {
    { "Noise Reduction", "noise_reduction_enabled", "NoiseReductionEditor", isA<NoiseReductionEditor> },
    { "Dynamics Control", "compression_enabled", "CompressorEditor", isA<CompressorEditor> },
    { "Spectral Correction", "eq_enabled", "AutoEQEditor", isA<AutoEQEditor> },
    { "Loudness Boost", "limiter_enabled", "LimiterEditor", isA<LimiterEditor> },
};

struct ModuleFramesTest : EditorFixture
{
};

TEST_F (ModuleFramesTest, EachFrameHoldsItsOwnPanelInFrontOfItsSwitchAndTitle)
{
    auto editor = openEditor();
    const auto frames = editor->getFramesInScreenOrder();
    // The table is read by index below, so a different frame count would index past it; ASSERT
    // stops the test here instead.
    ASSERT_EQ (frames.size(), std::size (frameCases));
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const auto& expected = frameCases[i];
        SCOPED_TRACE (expected.title);
        auto& frame = *frames[i];
        EXPECT_EQ (titleOf (frame)->getText(), expected.title);

        auto* content = contentOf (frame);
        ASSERT_NE (content, nullptr) << "the frame has no panel";
        EXPECT_TRUE (expected.holdsPanel (content)) << "the panel is not a " << expected.panel;
        EXPECT_TRUE (content->isVisible());
        EXPECT_EQ (frame.getNumChildComponents(), 3);
        // JUCE paints later children over earlier ones, so index 2 of 3 puts the panel in front of
        // the switch and the title.
        EXPECT_EQ (frame.getIndexOfChildComponent (content), 2) << "in front of the switch and the title";
        EXPECT_EQ (content->getBounds(), frame.getLocalBounds().withTrimmedTop (40));
    }
}

TEST_F (ModuleFramesTest, EachSwitchIsBoundToItsOwnEnableParameterBothWays)
{
    auto editor = openEditor();
    const auto frames = editor->getFramesInScreenOrder();
    // Collects the switches in screen order, which is also frameCases' order, so this vector and
    // parameterStates compare index by index.
    const auto switchStates = [&frames] {
        std::vector<bool> states;
        for (auto* frame : frames)
            states.push_back (frame->getEnableSwitch().getToggleState());
        return states;
    };
    const auto parameterStates = [this] {
        std::vector<bool> states;
        for (const auto& c : frameCases)
            states.push_back (parameterValue (c.enableID) > 0.5f);
        return states;
    };
    const std::vector<bool> allOn (frames.size(), true);
    // Every module must start enabled; each pass below turns one off and back on, restoring this
    // pattern for the next pass.
    ASSERT_EQ (switchStates(), allOn);

    for (size_t i = 0; i < frames.size(); ++i)
    {
        SCOPED_TRACE (frameCases[i].title);
        auto expected = allOn;
        expected[i] = false;

        // From the host: only this frame's switch follows its parameter.
        setParameter (frameCases[i].enableID, 0.0f);
        // The host-side change reaches the switch through the message loop, so the loop runs
        // before the switches are read.
        uitest::pump (50);
        EXPECT_EQ (switchStates(), expected);
        setParameter (frameCases[i].enableID, 1.0f);
        uitest::pump (50);
        EXPECT_EQ (switchStates(), allOn);

        // From the switch: only this frame's parameter changes.
        auto& enableSwitch = frames[i]->getEnableSwitch();
        // The click changes the parameter without a message-loop run, so the parameters are read
        // right after it.
        uitest::click (enableSwitch, enableSwitch.getLocalBounds().getCentre().toFloat());
        EXPECT_EQ (parameterStates(), expected);
        uitest::click (enableSwitch, enableSwitch.getLocalBounds().getCentre().toFloat());
        EXPECT_EQ (parameterStates(), allOn);
    }
}
} // namespace
