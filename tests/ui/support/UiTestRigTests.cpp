/*
 * Checks the rig's own helpers against plain JUCE parts before any editor test relies on them. A
 * slider drag through a parameter attachment must reach the gesture recorder as one balanced
 * begin/end pair. Snapshots must scale and report pixel colours, processing must reach the shared
 * state, and the editor must open at its default size.
 */
#include "tests/ui/support/UiTestRig.h"

// The rig's own promises, checked once against a plain JUCE slider bound to a
// real parameter: later editor tests rely on them.
class UiTestRig : public uitest::ProcessorFixture
{
};

TEST_F (UiTestRig, RecorderSeesOneBalancedGesturePerSliderDrag)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setBounds (0, 0, 200, 20);
    juce::AudioProcessorValueTreeState::SliderAttachment attachment (parameters(), "noise_reduction", slider);
    uitest::GestureRecorder recorder (processor);

    // The drag runs from x 20 to x 180 across the 200-wide slider, so the first recorded event
    // must be the begin, followed by changes and a single end.
    uitest::drag (slider, { 20.0f, 10.0f }, { 180.0f, 10.0f });

    EXPECT_EQ (recorder.begins ("noise_reduction"), 1);
    EXPECT_EQ (recorder.ends ("noise_reduction"), 1);
    EXPECT_GT (recorder.changes ("noise_reduction"), 0);
    EXPECT_TRUE (recorder.balanced());
    EXPECT_EQ (recorder.order().front(), "begin:noise_reduction");
}

TEST_F (UiTestRig, SnapshotIsScaledAndProbesColours)
{
    struct Halves : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::black);
            g.setColour (juce::Colours::red);
            g.fillRect (getLocalBounds().removeFromRight (getWidth() / 2));
        }
    } halves;
    halves.setSize (40, 10);

    // At scale 2 the 40 x 10 component becomes 80 x 20 device pixels. Device x 10 is logical x 5,
    // in the black left half, and device x 70 is logical x 35, in the red right half.
    const auto image = uitest::snapshot (halves, 2.0f);
    ASSERT_EQ (image.getWidth(), 80);
    ASSERT_EQ (image.getHeight(), 20);
    EXPECT_TRUE (uitest::near (uitest::pixel (image, 10, 10), juce::Colours::black));
    EXPECT_TRUE (uitest::near (uitest::pixel (image, 70, 10), juce::Colours::red));
    EXPECT_TRUE (uitest::hasContent (image));
}

TEST_F (UiTestRig, ProcessingSpeechReachesTheSharedState)
{
    processSeconds (4.0);
    EXPECT_GT (shared().vadProbability.load(), 0.0f);
}

TEST_F (UiTestRig, EditorOpensAtItsDefaultSize)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1028);
    EXPECT_EQ (editor->getHeight(), 400);
    uitest::saveScreenshot (*editor, "editor_offscreen");
}
