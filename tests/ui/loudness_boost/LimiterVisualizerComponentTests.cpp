/*
 * Tests LimiterVisualizerComponent, which draws the loudness history and a "Current Gain" readout.
 * gainText formats a gain with one decimal and its sign. updateGainLabel shows and refreshes the
 * readout only while the raw "loudness_static" value is 0.5 or below, reading currentGain from the
 * shared limiter state. The other tests pin the label's place at the bottom of the component, the
 * outline colour in enabled and disabled states, the black background and the component being
 * opaque.
 */
#include "ui/loudness_boost/LimiterVisualizerComponent.h"

#include "tests/ui/support/UiTestRig.h"

namespace
{
class LoudnessVisualizerTest : public uitest::ProcessorFixture
{
protected:
    // 228 x 192 is the visualizer area the panel layout gives at its usual size.
    void SetUp() override
    {
        uitest::ProcessorFixture::SetUp();
        visualizer = std::make_unique<LimiterVisualizerComponent> (&shared().limiterState);
        visualizer->setSize (228, 192);
    }

    void setRawStatic (float raw) { parameters().getRawParameterValue ("loudness_static")->store (raw); }
    const juce::Label& label() const { return visualizer->getGainLabel(); }

    std::unique_ptr<LimiterVisualizerComponent> visualizer;
};
} // namespace

TEST (LoudnessGainText, OneDecimalFromTheStoredFloatWithItsSign)
{
    struct Row
    {
        float gain;
        const char* text;
    };
    // 2.35f is stored a little below 2.35, so it shows as 2.3, while 2.37 rounds up to 2.4.
    // Negative values that round to zero keep their minus sign, giving "-0.0".
    const Row rows[] = {
        {2.37f, "Current Gain: 2.4dB"},   {-12.0f, "Current Gain: -12.0dB"}, {0.0f, "Current Gain: 0.0dB"},
        {-0.02f, "Current Gain: -0.0dB"}, {2.35f, "Current Gain: 2.3dB"},    {30.0f, "Current Gain: 30.0dB"},
    };
    for (const auto& row : rows)
        EXPECT_EQ (LimiterVisualizerComponent::gainText (row.gain), juce::String (row.text)) << row.gain;
}

TEST_F (LoudnessVisualizerTest, GainReadoutOnlyInAutomaticModeAndFreshOnEveryTick)
{
    // Visible with no text until the first refresh.
    EXPECT_TRUE (label().isVisible());
    EXPECT_TRUE (label().getText().isEmpty());

    // Static mode (the default): hidden, and the text is not kept up to date.
    shared().limiterState.currentGain.store (4.0f);
    // In static mode the call hides the label and leaves its text empty, even though a gain of 4
    // is published.
    visualizer->updateGainLabel();
    EXPECT_FALSE (label().isVisible());
    EXPECT_TRUE (label().getText().isEmpty());

    // Exactly 0.5 counts as automatic; the text follows the gain within the same call.
    for (float raw : {0.0f, 0.5f})
    {
        setRawStatic (raw);
        visualizer->updateGainLabel();
        EXPECT_TRUE (label().isVisible()) << raw;
        EXPECT_EQ (label().getText(), juce::String ("Current Gain: 4.0dB")) << raw;
    }
    shared().limiterState.currentGain.store (-3.25f);
    visualizer->updateGainLabel();
    // -3.25 shows as -3.2, not -3.3.
    EXPECT_EQ (label().getText(), juce::String ("Current Gain: -3.2dB"));

    setRawStatic (1.0f);
    visualizer->updateGainLabel();
    EXPECT_FALSE (label().isVisible());
}

TEST_F (LoudnessVisualizerTest, GainLabelTakesTheBottomTwentyPixelsOrTheWholeHeight)
{
    struct Row
    {
        int h;
        juce::Rectangle<int> label;
    };
    // The label takes the bottom 20 px while the height allows it (192 gives y = 172), and the
    // whole height at 20 px or less. The history always covers the whole component.
    const Row rows[] = {{192, {0, 172, 228, 20}}, {20, {0, 0, 228, 20}}, {12, {0, 0, 228, 12}}, {0, {0, 0, 228, 0}}};
    for (const auto& row : rows)
    {
        visualizer->setSize (228, row.h);
        EXPECT_EQ (label().getBounds(), row.label) << row.h;
        EXPECT_EQ (visualizer->loudnessHistory.getBounds(), juce::Rectangle<int> (0, 0, 228, row.h));
    }
}

TEST_F (LoudnessVisualizerTest, OutlineDimsWhenAnAncestorIsDisabledAndTheBackgroundStaysBlack)
{
    juce::Component frame;
    frame.setSize (228, 192);
    frame.addAndMakeVisible (*visualizer);
    // Only the parent is disabled, so the dimming must come from the visualizer checking its
    // ancestors.
    for (bool enabled : {true, false})
    {
        frame.setEnabled (enabled);
        const auto image = uitest::snapshot (*visualizer);
        const auto outline = enabled ? juce::Colour (0xffb4b4b4) : juce::Colour (0xff787878);
        // Mid-edge on the left and the top, away from the rounded corners.
        EXPECT_TRUE (uitest::near (uitest::pixel (image, 0, 96), outline))
            << uitest::pixel (image, 0, 96).toDisplayString (true);
        EXPECT_TRUE (uitest::near (uitest::pixel (image, 114, 0), outline))
            << uitest::pixel (image, 114, 0).toDisplayString (true);
        // (10, 10) lies inside the outline and away from any drawn content, so it shows the
        // background.
        EXPECT_TRUE (uitest::near (uitest::pixel (image, 10, 10), juce::Colours::black));
    }
    EXPECT_TRUE (visualizer->isOpaque());
}
