/*
 * Tests the rotary knob, mostly bound to the noise_reduction parameter. The BoundKnob fixture
 * attaches a fresh knob and clears the gesture recorder. Each test then calls the knob's mouse
 * handlers directly and checks both the parameter value and the begin/change/end sequence a host
 * would see: clicks jump to an angle inside a gesture, drags turn the knob without jumping, and
 * double-clicks reset it. Disabling or destroying the knob mid-drag must close the gesture. Pixel
 * tests probe the value arc at points taken from the shared widget geometry.
 */
#include "tests/ui/support/UiTestRig.h"
#include "ui/widgets/KelvarroKnob.h"
#include "ui/widgets/WidgetGeometry.h"

#include <gtest/gtest.h>

namespace
{
// noise_reduction runs 0..50 in steps of 1, default 12: a click at the top of
// the knob means 25.
const juce::String amountID = "noise_reduction";

class BoundKnob : public uitest::ProcessorFixture
{
protected:
    BoundKnob()
    {
        knob->setSize (80, 80);
        knob->attachToParameter (amountID, parameters());
        // Anything recorded while attaching is discarded, so each test's counts start at zero.
        recorder.clear();
    }

    // The handler is called directly rather than through the desktop, so the knob receives exactly
    // the events the test builds.
    void press (juce::Point<float> at) { knob->mouseDown (uitest::mouseEvent (*knob, at)); }
    void release (juce::Point<float> at, juce::Point<float> down, bool dragged = false, int clicks = 1)
    {
        // The event carries the release position, the click count, the drag flag and the original
        // press position.
        knob->mouseUp (uitest::mouseEvent (*knob, at, clicks, dragged, {}, down));
    }

    std::unique_ptr<juce::KelvarroKnob> knob = std::make_unique<juce::KelvarroKnob>();
    uitest::GestureRecorder recorder { processor };
};
} // namespace

TEST (KelvarroKnob, NewKnobBeforeItsUsersSettings)
{
    juce::KelvarroKnob knob;
    knob.setSize (80, 80);

    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (knob.getTextValueSuffix(), "dB");
    EXPECT_EQ (knob.getNumDecimalPlacesToDisplay(), 1);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE (knob.isTextBoxEditable());
    // The slider's own text box is set to 1 x 1; the look-and-feel gives the real box its 50 x 12
    // size at (15, 34).
    EXPECT_EQ (knob.getTextBoxWidth(), 1);
    EXPECT_EQ (knob.getTextBoxHeight(), 1);
    EXPECT_EQ (&knob.getLookAndFeel(), &knob.knobLookAndFeel);

    EXPECT_TRUE (knob.captionLabel.getText().isEmpty());
    EXPECT_FLOAT_EQ (knob.captionLabel.getFont().getHeight(), 12.0f);
    EXPECT_EQ (knob.captionLabel.getJustificationType(), juce::Justification::centred);

    auto* box = knob.knobLookAndFeel.textBox;
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), &knob) << "the pointer must name the knob's current value box";
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (15, 34, 50, 12));
    EXPECT_EQ (knob.knobLookAndFeel.getSliderLayout (knob).sliderBounds, juce::Rectangle<int> (0, 0, 80, 79))
        << "the rotary area is the whole knob less its bottom pixel row";
    EXPECT_EQ (box->findColour (juce::Label::outlineColourId).getAlpha(), 0);
    bool self = true, children = true;
    // Both flags start true, so the check fails unless the call clears them.
    box->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children) << "clicks on the box must reach the knob";

    // Raises the caption and value box fonts to 13 and keeps the value box font regular, not bold.
    knob.setLabelFonts();
    EXPECT_FLOAT_EQ (knob.captionLabel.getFont().getHeight(), 13.0f);
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 13.0f);
    EXPECT_FALSE (box->getFont().isBold());

    // Another editor opening re-installs the desktop default look-and-feel,
    // which rebuilds every open slider's value box: the size must survive.
    juce::LookAndFeel_V4 other;
    // Another default look-and-feel is installed, the change is broadcast, and the default is then
    // restored. Afterwards the knob's pointer must name the rebuilt box, still at height 13.
    juce::LookAndFeel::setDefaultLookAndFeel (&other);
    knob.sendLookAndFeelChange();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    ASSERT_NE (knob.knobLookAndFeel.textBox, nullptr);
    EXPECT_EQ (knob.knobLookAndFeel.textBox->getParentComponent(), &knob);
    EXPECT_FLOAT_EQ (knob.knobLookAndFeel.textBox->getFont().getHeight(), 13.0f);
}

/** Counts value changes that arrive while no change gesture is open on a parameter. */
struct ChangesOutsideGestures : juce::AudioProcessorParameter::Listener
{
    // Registers in the constructor and unregisters in the destructor, so it must not outlive the
    // parameter it watches.
    explicit ChangesOutsideGestures (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ChangesOutsideGestures() override { parameter.removeListener (this); }
    // Only changes that arrive with no gesture open are counted; the open flag follows the latest
    // begin or end.
    void parameterValueChanged (int, float) override { count += open ? 0 : 1; }
    void parameterGestureChanged (int, bool starting) override { open = starting; }

    juce::AudioProcessorParameter& parameter;
    bool open = false;
    int count = 0;
};

TEST_F (BoundKnob, ClickJumpsToTheAngleInsideAGesture)
{
    ChangesOutsideGestures outside (*parameters().getParameter (amountID));
    // A press and release at (40, 0), the top centre, must set the middle of the 0..50 range, 25.
    press ({ 40, 0 });
    release ({ 40, 0 }, { 40, 0 });

    EXPECT_FLOAT_EQ (parameterValue (amountID), 25.0f);
    EXPECT_DOUBLE_EQ (knob->getValue(), 25.0);
    EXPECT_EQ (recorder.changes (amountID), 1);
    EXPECT_EQ (outside.count, 0) << "a host recording touch automation must see the jump inside a gesture";
    EXPECT_TRUE (recorder.balanced());
}

TEST_F (BoundKnob, DoubleClickEndsAtTheDefault)
{
    // Point (79, 40) is on the knob's right edge, level with its centre.
    const juce::Point<float> at { 79, 40 };
    press (at);
    release (at, at);
    EXPECT_FLOAT_EQ (parameterValue (amountID), 41.0f); // proportion 0.8125 of 0..50, snapped to 1
    // The second press carries a click count of 2, and the double-click handler must then return
    // the value to the default of 12.
    knob->mouseDown (uitest::mouseEvent (*knob, at, 2));
    release (at, at, false, 2);
    knob->mouseDoubleClick (uitest::mouseEvent (*knob, at, 2));

    EXPECT_FLOAT_EQ (parameterValue (amountID), 12.0f);
    EXPECT_TRUE (recorder.balanced());
}

TEST_F (BoundKnob, ClickOnTheValueBoxOpensItAndChangesNothing)
{
    auto* box = knob->knobLookAndFeel.textBox;
    ASSERT_NE (box, nullptr);
    const auto inside = box->getBounds().getCentre().toFloat();
    press (inside);
    release (inside, inside);

    EXPECT_TRUE (box->isBeingEdited());
    EXPECT_FLOAT_EQ (parameterValue (amountID), 12.0f);
    EXPECT_EQ (recorder.changes (amountID), 0);
    EXPECT_TRUE (recorder.balanced());
    box->hideEditor (true);

    // Just past the box's right edge the click jumps instead.
    const juce::Point<float> outside { (float) box->getRight(), inside.y };
    press (outside);
    release (outside, outside);
    EXPECT_FALSE (box->isBeingEdited());
    EXPECT_NE (parameterValue (amountID), 12.0f);
}

TEST_F (BoundKnob, ClickOnTheCurrentValueOpensNoSecondGesture)
{
    // The host sets 25 first, so the press at the top asks for the value already held and must add
    // no change of its own.
    setParameter (amountID, 25.0f);
    uitest::pump (50);
    press ({ 40, 0 });
    release ({ 40, 0 }, { 40, 0 });

    EXPECT_EQ (recorder.changes (amountID), 1) << "only the host's change";
    EXPECT_LE (recorder.begins (amountID), 1) << "the press's own gesture at most";
    EXPECT_TRUE (recorder.balanced());
}

TEST_F (BoundKnob, DragTurnsTheKnobInOneGestureAndDoesNotJump)
{
    // The style is RotaryVerticalDrag, so moving up 20 pixels raises the value from 12. Staying
    // below 25 shows that the press did not jump to its angle.
    uitest::drag (*knob, { 20, 30 }, { 20, 10 });

    EXPECT_GT (parameterValue (amountID), 12.0f);
    EXPECT_LT (parameterValue (amountID), 25.0f) << "a drag must not jump to the angle of the press";
    EXPECT_EQ (recorder.begins (amountID), 1);
    EXPECT_EQ (recorder.ends (amountID), 1);
    EXPECT_TRUE (recorder.balanced());
}

TEST_F (BoundKnob, HostChangesReachTheKnob)
{
    // After messages are pumped, the host's change must reach the knob without any gesture being
    // opened.
    setParameter (amountID, 33.0f);
    uitest::pump (50);
    EXPECT_DOUBLE_EQ (knob->getValue(), 33.0);
    EXPECT_EQ (recorder.begins (amountID), 0);
}

TEST_F (BoundKnob, DisabledKnobIgnoresEveryMouseEvent)
{
    juce::Component module;
    module.addAndMakeVisible (*knob);
    module.setEnabled (false); // the module frame disables the content, not the knob itself

    auto* box = knob->knobLookAndFeel.textBox;
    // Presses at the top and on the value box, a drag and a double-click, all made while the
    // parent is disabled, must not change the value, open the editor or start a gesture.
    for (const auto at : { juce::Point<float> (40, 0), box->getBounds().getCentre().toFloat() })
    {
        press (at);
        release (at, at);
    }
    uitest::drag (*knob, { 20, 30 }, { 20, 0 });
    knob->mouseDoubleClick (uitest::mouseEvent (*knob, { 40, 0 }, 2));

    EXPECT_FLOAT_EQ (parameterValue (amountID), 12.0f);
    EXPECT_FALSE (box->isBeingEdited());
    EXPECT_EQ (recorder.begins (amountID), 0);
    EXPECT_EQ (recorder.changes (amountID), 0);
}

TEST_F (BoundKnob, DisabledMidDragEndsTheGestureAtOnce)
{
    juce::Component module;
    module.addAndMakeVisible (*knob);

    // A press and a 10-pixel upward drag open one gesture; the value is read before the parent is
    // disabled.
    press ({ 20, 30 });
    knob->mouseDrag (uitest::mouseEvent (*knob, { 20, 20 }, 1, true, {}, juce::Point<float> (20, 30)));
    ASSERT_EQ (recorder.begins (amountID), 1);
    const auto valueWhenDisabled = parameterValue (amountID);

    // Disabling the parent must end the open gesture at once, without waiting for the release.
    module.setEnabled (false);
    EXPECT_EQ (recorder.ends (amountID), 1);

    // Re-enabled before the release: the rest of the old drag must not move the value.
    module.setEnabled (true);
    knob->mouseDrag (uitest::mouseEvent (*knob, { 20, 0 }, 1, true, {}, juce::Point<float> (20, 30)));
    release ({ 20, 0 }, { 20, 30 }, true);

    EXPECT_FLOAT_EQ (parameterValue (amountID), valueWhenDisabled);
    EXPECT_EQ (recorder.begins (amountID), 1);
    EXPECT_EQ (recorder.ends (amountID), 1);
    EXPECT_TRUE (recorder.balanced());
}

TEST_F (BoundKnob, DestroyedMidDragEndsTheGesture)
{
    press ({ 20, 30 });
    knob->mouseDrag (uitest::mouseEvent (*knob, { 20, 20 }, 1, true, {}, juce::Point<float> (20, 30)));
    ASSERT_EQ (recorder.begins (amountID), 1);

    // Destroying the knob mid-drag must send the gesture's end itself.
    knob.reset();
    EXPECT_EQ (recorder.ends (amountID), 1);
    EXPECT_TRUE (recorder.balanced());
}

TEST_F (BoundKnob, UnknownIdLeavesTheKnobUnboundButNamed)
{
    juce::KelvarroKnob loose;
    loose.setRange (0.0, 10.0);
    loose.setValue (3.0, juce::dontSendNotification);
    // An unknown ID still sets the component ID but leaves the knob's own range and value
    // untouched.
    loose.attachToParameter ("no_such_parameter", parameters());

    EXPECT_EQ (loose.getComponentID(), "no_such_parameter");
    EXPECT_DOUBLE_EQ (loose.getValue(), 3.0);
    EXPECT_DOUBLE_EQ (loose.getMaximum(), 10.0);

    // Rebinding the bound knob to an unknown ID releases the old binding.
    knob->attachToParameter ("no_such_parameter", parameters());
    // If the old attachment were still live, the knob would follow the host to 40.
    setParameter (amountID, 40.0f);
    uitest::pump (50);
    EXPECT_NE (knob->getValue(), 40.0);
}

namespace
{
struct ArcProbe
{
    juce::Point<int> top;    // middle of the stroke at 12 o'clock (halfway along the arc)
    juce::Point<int> start;  // middle of the stroke just after the start angle
};

ArcProbe arcProbe (juce::KelvarroKnob& knob)
{
    const auto layout = knob.knobLookAndFeel.getSliderLayout (knob).sliderBounds;
    // The arc's centre and radius come from WidgetGeometry, fed the slider bounds and the value
    // box font height, so the probe points lie on the stroke as computed there.
    const auto arc = WidgetGeometry::knobArcGeometry (layout.getX(), layout.getY(), layout.getWidth(),
                                                      layout.getHeight(), knob.knobLookAndFeel.textBox->getFont().getHeight());
    // A point 0.1 radians past the start angle lies just inside the arc, so even the arc drawn at
    // 0.3 of the range covers it.
    const auto startAngle = knob.getRotaryParameters().startAngleRadians + 0.1f;
    // 12 o'clock is the centre moved up by one radius, because y grows downward.
    return { arc.centre.withY (arc.centre.y - arc.radius).roundToInt(),
             arc.centre.getPointOnCircumference (arc.radius, startAngle).roundToInt() };
}

bool isCyan (juce::Colour c)
{
    // Cyan here means strong green and blue, with red at least 40 below green.
    return c.getGreen() > 150 && c.getBlue() > 150 && c.getRed() + 40 < c.getGreen();
}
} // namespace

TEST (KelvarroKnobPixels, ValueArcOnlyWhileEnabled)
{
    juce::Component module;
    juce::KelvarroKnob knob;
    module.setSize (80, 80);
    module.addAndMakeVisible (knob);
    knob.setBounds (0, 0, 80, 80);
    knob.setRange (0.0, 1.0);
    const auto probe = arcProbe (knob);
    // The colour the stroke shows wherever no value arc covers it.
    const juce::Colour track (0xff464646);

    for (const float scale : { 1.0f, 2.0f })
    {
        // Scales a logical probe point to device pixels and rounds it.
        const auto at = [scale] (juce::Point<int> p) { return (p.toFloat() * scale).roundToInt(); };
        const auto where = ::testing::Message() << "scale " << scale;

        knob.setValue (1.0, juce::dontSendNotification);
        module.setEnabled (true);
        auto image = uitest::snapshot (module, scale);
        EXPECT_TRUE (isCyan (uitest::pixel (image, at (probe.top).x, at (probe.top).y))) << where;
        EXPECT_TRUE (isCyan (uitest::pixel (image, at (probe.start).x, at (probe.start).y))) << where;

        knob.setValue (0.3, juce::dontSendNotification); // the arc ends before 12 o'clock
        image = uitest::snapshot (module, scale);
        EXPECT_TRUE (uitest::near (uitest::pixel (image, at (probe.top).x, at (probe.top).y), track)) << where;
        EXPECT_TRUE (isCyan (uitest::pixel (image, at (probe.start).x, at (probe.start).y))) << where;

        knob.setValue (1.0, juce::dontSendNotification);
        // When disabled at full value, both probes must show the track, so no value arc is drawn.
        module.setEnabled (false);
        image = uitest::snapshot (module, scale);
        EXPECT_TRUE (uitest::near (uitest::pixel (image, at (probe.top).x, at (probe.top).y), track)) << where;
        EXPECT_TRUE (uitest::near (uitest::pixel (image, at (probe.start).x, at (probe.start).y), track)) << where;
    }
}

TEST (KelvarroKnobLookAndFeel, TextButtonsGetAFlatFaceOverAShadow)
{
    juce::KelvarroKnob knob;
    juce::TextButton button;
    const juce::Colour face (0xff2060a0);
    const auto draw = [&] (int width, int height, bool down)
    {
        button.setSize (width, height);
        juce::Image image (juce::Image::ARGB, 60, 20, true);
        juce::Graphics g (image);
        // The look-and-feel is called directly, using the button only for its size, with
        // highlighting off.
        knob.knobLookAndFeel.drawButtonBackground (g, button, face, false, down);
        return image;
    };

    auto image = draw (60, 20, false);
    // The face fills the button, and a half-opaque dark grey shadow shows at the bottom right. The
    // top-right pixel stays clear because the shadow starts 4 px down.
    EXPECT_EQ (image.getPixelAt (2, 2), face);
    EXPECT_EQ (image.getPixelAt (55, 15), face);
    EXPECT_TRUE (uitest::near (image.getPixelAt (58, 18), juce::Colours::darkgrey.withAlpha ((juce::uint8) 0x80), 2));
    EXPECT_EQ (image.getPixelAt (58, 1).getAlpha(), 0) << "the shadow starts 4 px down";

    image = draw (60, 20, true);
    // Pressed, the face shifts onto the shadow, so its old top-left pixel clears and (57, 17)
    // becomes face.
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << "the pressed face moves onto the shadow";
    EXPECT_EQ (image.getPixelAt (57, 17), face);

    // The image stays 60 x 20 but the button is only 3 x 3, so no pixel may be drawn.
    image = draw (3, 3, false);
    EXPECT_TRUE (! uitest::hasContent (image)) << "a 3 x 3 button shows nothing";
}
