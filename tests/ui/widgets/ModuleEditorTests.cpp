/*
 * Checks a module frame built the way the real ones are built. It has a top row holding a title
 * and an on/off switch, and a content area below it. The switch is bound to a parameter, and
 * content, title and icon are dimmed when the module is off or bypassed. A parameter change
 * reaches the switch once the message loop is pumped, but content, title colour and icon follow
 * only on the frame's next timer tick, so tests pump and then tick in that order. Further cases
 * cover a frame without content, an unknown parameter ID, the icon cache at several display scales
 * and the switch's own pixels.
 */
#include "tests/ui/support/UiTestRig.h"
#include "ui/widgets/ModuleEditor.h"

#include <gtest/gtest.h>

namespace
{
// The parameter the test frames bind their switch to by default; the fixture's processor has it
// and it starts on.
const juce::String enableID = "noise_reduction_enabled";

/** A frame filled the way the module frames fill theirs, with a plain content. */
struct TestFrame : ModuleEditor
{
    // Content is created and added first, then the switch is attached; the switch and title, which
    // exist before this body runs, keep child indices 0 and 1.
    explicit TestFrame (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterID = enableID)
    {
        content = std::make_unique<juce::Component>();
        addAndMakeVisible (*content);
        attachEnableSwitch (parameterID, parameters);
        titleLabel.setText ("Widget Frame", juce::dontSendNotification);
        // A white square with every pixel opaque, so the alpha checks in the icon test measure
        // only the frame's dimming.
        juce::Image image (juce::Image::ARGB, 105, 105, true);
        image.clear (image.getBounds(), juce::Colours::white);
        setIcon (image);
        setSize (236, 313);
    }

    using ModuleEditor::content;
    using ModuleEditor::titleLabel;

    // Reads the colour set on the label itself, which the frame switches between its on and off
    // values.
    juce::uint32 titleColour() const { return titleLabel.findColour (juce::Label::textColourId).getARGB(); }
};

class Frame : public uitest::ProcessorFixture
{
protected:
    // Built from the fixture's parameters before each test body runs.
    TestFrame frame { parameters() };
};
} // namespace

TEST_F (Frame, LaysOutItsTopRowAndContent)
{
    EXPECT_EQ (frame.titleLabel.getBounds(), juce::Rectangle<int> (46, 0, 120, 40));
    EXPECT_EQ (frame.getEnableSwitch().getBounds(), juce::Rectangle<int> (178, 0, 50, 40));
    EXPECT_EQ (frame.content->getBounds(), juce::Rectangle<int> (0, 40, 236, 273));
    // Switch comes before title in child order; content comes later because the derived
    // constructor adds it after both.
    EXPECT_EQ (frame.getIndexOfChildComponent (&frame.getEnableSwitch()), 0);
    EXPECT_EQ (frame.getIndexOfChildComponent (&frame.titleLabel), 1);
    EXPECT_EQ (frame.getTimerInterval(), 30);
    EXPECT_EQ (frame.titleColour(), 0xffccccccu);
}

TEST_F (Frame, SwitchFollowsTheParameterAndTheContentFollowsWithinATick)
{
    EXPECT_TRUE (frame.getEnableSwitch().getToggleState());

    setParameter (enableID, 0.0f);
    uitest::pump (50);
    EXPECT_FALSE (frame.getEnableSwitch().getToggleState());
    // After the pump the switch already follows, but the content changes only on this tick.
    uitest::tick (frame);
    EXPECT_FALSE (frame.content->isEnabled());
    EXPECT_EQ (frame.titleColour(), 0xff9c9c9cu);
    EXPECT_TRUE (frame.isIconDimmed());

    setParameter (enableID, 1.0f);
    uitest::pump (50);
    uitest::tick (frame);
    EXPECT_TRUE (frame.content->isEnabled());
    EXPECT_EQ (frame.titleColour(), 0xffccccccu);
}

TEST_F (Frame, ClickOnTheSwitchIsOneCompleteGesture)
{
    // Counts the begin and end gesture calls per parameter on the processor.
    uitest::GestureRecorder recorder { processor };
    // (25, 20) is the middle of the 50 x 40 switch; one click must turn the parameter to 0 inside
    // a single begin/end pair.
    uitest::click (frame.getEnableSwitch(), { 25, 20 });

    EXPECT_FLOAT_EQ (parameterValue (enableID), 0.0f);
    EXPECT_EQ (recorder.begins (enableID), 1);
    EXPECT_EQ (recorder.ends (enableID), 1);
    EXPECT_TRUE (recorder.balanced());
}

TEST_F (Frame, BypassDisablesTheContentWhileTheSwitchStaysOn)
{
    // Bypass is a flag plus a direct call; the ticks that follow must not re-enable the content
    // even though the switch stays on.
    frame.bypassed = true;
    frame.setContentEnabled (false);
    for (int i = 0; i < 3; ++i)
        uitest::tick (frame);
    EXPECT_TRUE (frame.getEnableSwitch().getToggleState());
    EXPECT_FALSE (frame.content->isEnabled());
    EXPECT_EQ (frame.titleColour(), 0xff9c9c9cu);
    EXPECT_TRUE (frame.isIconDimmed());

    frame.bypassed = false;
    frame.setContentEnabled (true); // the main editor's call, without waiting for a tick
    EXPECT_TRUE (frame.content->isEnabled());
}

TEST_F (Frame, UnknownParameterLeavesTheSwitchOffAndLocal)
{
    // The parameters lack this ID, so the switch starts off and a click changes only its own
    // state, which the next tick passes on to the content.
    TestFrame loose (parameters(), "no_such_parameter");
    uitest::tick (loose);
    EXPECT_FALSE (loose.getEnableSwitch().getToggleState());
    EXPECT_FALSE (loose.content->isEnabled());

    uitest::click (loose.getEnableSwitch(), { 25, 20 });
    uitest::tick (loose);
    EXPECT_TRUE (loose.content->isEnabled());
}

TEST (ModuleEditorWithoutContent, TimerAndEnablingDoNothingHarmful)
{
    // A bare frame with no content: ticking and disabling must leave the layout intact and draw no
    // icon.
    ModuleEditor frame;
    frame.setSize (236, 313);
    uitest::tick (frame);
    frame.setContentEnabled (false);
    EXPECT_EQ (frame.getEnableSwitch().getBounds(), juce::Rectangle<int> (178, 0, 50, 40));
    const auto image = uitest::snapshot (frame);
    EXPECT_EQ (uitest::pixel (image, 25, 18).getAlpha(), 0) << "no icon before setIcon";
}

TEST_F (Frame, IconIsCachedAtTheDisplayScaleAndDimmedWhenOff)
{
    // Looks up the icon the frame cached for a dim state and a display scale, using the same key
    // function as the frame.
    const auto cached = [this] (bool dimmed, float scale)
    {
        const auto key = ModuleFrameGeometry::iconCacheKey ("Widget Frame", dimmed, ModuleFrameGeometry::iconSize (scale));
        return juce::ImageCache::getFromHashCode (key.hashCode64());
    };

    auto image = uitest::snapshot (frame);
    EXPECT_EQ (uitest::pixel (image, 25, 18).getAlpha(), 255);
    // At scale 1 the cached icon is 35 x 35, the size of the icon box.
    EXPECT_EQ (cached (false, 1.0f).getBounds(), juce::Rectangle<int> (0, 0, 35, 35));

    setParameter (enableID, 0.0f);
    uitest::pump (50);
    uitest::tick (frame);
    image = uitest::snapshot (frame);
    // The dimmed icon is drawn at about half alpha; the tolerance of 2 absorbs rounding.
    EXPECT_NEAR (uitest::pixel (image, 25, 18).getAlpha(), 128, 2);
    EXPECT_EQ (cached (true, 1.0f).getBounds(), juce::Rectangle<int> (0, 0, 35, 35));

    // A transform of 1.25 (or 2) on the frame: the icon is rasterised at 43 (or 70) px
    // and still covers the 35 px box.
    for (const float scale : { 1.25f, 2.0f })
    {
        frame.setTransform (juce::AffineTransform::scale (scale));
        image = uitest::snapshot (frame, scale);
        // The 35 px box times the scale, truncated: 43 at 1.25 and 70 at 2.
        const int pixels = (int) (35.0f * scale);
        EXPECT_EQ (cached (true, scale).getBounds(), juce::Rectangle<int> (0, 0, pixels, pixels)) << scale;
        EXPECT_NEAR (uitest::pixel (image, (int) (25 * scale), (int) (18 * scale)).getAlpha(), 128, 2) << scale;
        // (6, 18) lies left of the icon and must stay transparent at every scale.
        EXPECT_EQ (uitest::pixel (image, (int) (6 * scale), (int) (18 * scale)).getAlpha(), 0) << scale;
    }
}

TEST (OnOffSwitchPixels, KnobAtTheRightEndWhileOn)
{
    OnOffSwitch onOff;
    onOff.setSize (50, 40);
    // Switch box at (7, 11): knob centre (34, 20) when on, (16, 20) when off.
    for (const float scale : { 1.0f, 2.0f })
    {
        // Maps unscaled component coordinates to the snapshot's pixels at this scale.
        const auto at = [scale] (int x, int y) { return juce::Point<int> ((int) (x * scale), (int) (y * scale)); };
        onOff.setToggleState (true, juce::dontSendNotification);
        auto image = uitest::snapshot (onOff, scale);
        // When on, the knob sits at the right end, so (34, 20) shows the knob colour and (16, 20)
        // is black.
        EXPECT_TRUE (uitest::near (uitest::pixel (image, at (34, 20).x, at (34, 20).y), juce::Colour (0xff00c8c8)));
        EXPECT_TRUE (uitest::near (uitest::pixel (image, at (16, 20).x, at (16, 20).y), juce::Colours::black));

        onOff.setToggleState (false, juce::dontSendNotification);
        image = uitest::snapshot (onOff, scale);
        EXPECT_TRUE (uitest::near (uitest::pixel (image, at (16, 20).x, at (16, 20).y), juce::Colour (0xff969696)));
        EXPECT_TRUE (uitest::near (uitest::pixel (image, at (34, 20).x, at (34, 20).y), juce::Colours::black));
    }
}
