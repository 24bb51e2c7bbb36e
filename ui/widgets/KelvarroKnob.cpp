#include "ui/widgets/KelvarroKnob.h"

#include "ui/widgets/WidgetGeometry.h"

namespace juce
{
KelvarroKnob::KelvarroKnob() : captionLabel ({}, {})
{
    setLookAndFeel (&knobLookAndFeel);
    setSliderStyle (Slider::RotaryVerticalDrag);
    setTextBoxStyle (Slider::TextBoxBelow, false, 1, 1);
    setTextValueSuffix ("dB");
    setNumDecimalPlacesToDisplay (1);
    setColour (Slider::backgroundColourId, Colour (0xff0f0f0f));
    // The background with alpha 0: the value box takes its outline from this ID.
    setColour (Slider::textBoxOutlineColourId, Colour (0x000f0f0f));

    addAndMakeVisible (captionLabel);
    captionLabel.setText ({}, dontSendNotification);
    captionLabel.setFont (Font (12.0f, Font::plain));
    captionLabel.setJustificationType (Justification::centred);
}

KelvarroKnob::~KelvarroKnob()
{
    // A host keeps a gesture open until it hears its end: end it while the
    // binding still exists.
    endDragGesture();
    setLookAndFeel (nullptr);
    parameterAttachment.reset();
}

void KelvarroKnob::mouseUp (const MouseEvent& e)
{
    Slider::mouseUp (e);

    // The framework delivers mouse events to disabled components too; a
    // switched-off module's knob must neither jump nor open its value box.
    if (! isEnabled())
        return;

    auto* box = knobLookAndFeel.textBox;
    if (box == nullptr || e.mouseWasDraggedSinceMouseDown())
        return;

    const auto press = e.getMouseDownPosition();
    if (box->getBounds().contains (press))
    {
        box->showEditor();
        return;
    }

    const auto rotary = getRotaryParameters();
    const float proportion = WidgetGeometry::knobProportionAtPoint (press, getWidth(), getHeight(),
                                                                    rotary.startAngleRadians, rotary.endAngleRadians);
    // Let the slider snap the value silently first: a click that lands on the
    // current value changes nothing and opens no gesture.
    const double before = getValue();
    setValue (proportionOfLengthToValue ((double) proportion), dontSendNotification);
    const double after = getValue();
    if (after == before)
        return;
    setValue (before, dontSendNotification);

    // The press's own gesture has ended by now; the jump gets one of its own,
    // delivered synchronously so the change falls inside it.
    const ScopedDragNotification gesture (*this);
    setValue (after, sendNotificationSync);
}

void KelvarroKnob::setLabelFonts()
{
    labelFontsSet = true;
    captionLabel.setFont (Font (13.0f, Font::plain));
    if (knobLookAndFeel.textBox != nullptr)
        knobLookAndFeel.textBox->setFont (Font (13.0f, Font::plain));
}

void KelvarroKnob::showCaptionAbove (const String& text)
{
    captionLabel.setText (text, dontSendNotification);
    captionLabel.attachToComponent (this, false);
    setLabelFonts();
    captionLabel.setColour (Label::textColourId, Colour (0xffcccccc));
}

void KelvarroKnob::lookAndFeelChanged()
{
    Slider::lookAndFeelChanged();

    // The slider has just rebuilt its value box. When that happens behind the
    // owner's back (another editor opening re-installs the desktop default,
    // which reaches every open component), keep the value text the size the
    // owner chose. Only a box made by our own look-and-feel is ours to touch.
    if (labelFontsSet && &getLookAndFeel() == &knobLookAndFeel && knobLookAndFeel.textBox != nullptr)
        knobLookAndFeel.textBox->setFont (Font (13.0f, Font::plain));
}

void KelvarroKnob::attachToParameter (String parameterID, AudioProcessorValueTreeState& state)
{
    // Release the old binding before the new one sets the knob, so moving the
    // knob to the new parameter's value never writes the old parameter.
    parameterAttachment.reset();
    if (state.getParameter (parameterID) != nullptr)
        parameterAttachment =
            std::make_unique<AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, *this);
    setComponentID (parameterID);
}

void KelvarroKnob::enablementChanged()
{
    Slider::enablementChanged();
    if (! isEnabled())
        endDragGesture();
}

void KelvarroKnob::startedDragging()
{
    dragInProgress = true;
}

void KelvarroKnob::stoppedDragging()
{
    dragInProgress = false;
}

void KelvarroKnob::endDragGesture()
{
    if (! dragInProgress)
        return;

    // A press on a disabled slider only forgets the drag, which ends its
    // gesture and stops later drag events from moving the value; on an
    // enabled one a release does the same.
    const auto source = Desktop::getInstance().getMainMouseSource();
    const auto now = Time::getCurrentTime();
    const MouseEvent event (source, {}, {}, MouseInputSource::defaultPressure, MouseInputSource::defaultOrientation,
                            MouseInputSource::defaultRotation, MouseInputSource::defaultTiltX,
                            MouseInputSource::defaultTiltY, this, this, now, {}, now, 1, false);
    if (isEnabled())
        Slider::mouseUp (event);
    else
        Slider::mouseDown (event);
}
} // namespace juce
