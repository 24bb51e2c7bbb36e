/*
 * Tests the equaliser display, an EQVisualizerComponent on the real processor fixture's shared
 * AutoEQ state, sized 228 x 192. The first test builds a single static-mode dip and reads pixel
 * colours from snapshots for the enabled and disabled looks. The second runs the processor so the
 * automatic estimate moves the curve, then saves screenshots in automatic and static mode. Each
 * test calls updateFromProcessor after setSize, so the curve is built for the final width.
 */
#include "ui/equaliser/EQVisualizerComponent.h"

#include "tests/ui/support/UiTestRig.h"

#include <gtest/gtest.h>

namespace
{
class EQDisplay : public uitest::ProcessorFixture
{
protected:
    AutoEQState& eq() { return shared().autoEQState; }
};

// Matches any brightness of the teal fill gradient rather than one colour: red near zero, green
// above 64, and blue within 2 of green.
bool isTeal (juce::Colour c) { return c.getRed() < 16 && c.getGreen() > 64 && std::abs (c.getGreen() - c.getBlue()) <= 2; }
// Matches a neutral grey with all three channels equal and red above 32, so black does not count.
bool isGrey (juce::Colour c) { return c.getRed() > 32 && c.getRed() == c.getGreen() && c.getGreen() == c.getBlue(); }
} // namespace

TEST_F (EQDisplay, CurveFillAndOutlineColoursFollowEnablement)
{
    // A -3 dB dip at 2 kHz: the curve is level at its bottom, at y 76.8 of 192.
    setParameter ("eq_static", 1.0f);
    // The other two bands are zeroed so band 2 alone shapes the curve.
    setParameter ("eq_band1_gain", 0.0f);
    setParameter ("eq_band3_gain", 0.0f);
    setParameter ("eq_band2_freq", 2000.0f);
    setParameter ("eq_band2_quality", 1.0f);
    setParameter ("eq_band2_gain", -3.0f);

    EQVisualizerComponent display (eq());
    display.setSize (228, 192);
    display.bandControls.setVisible (false); // the handle would cover the dip
    display.gainCurve.updateFromProcessor();
    // Truncated to a whole column so the pixel probes below land on the dip's centre column.
    const int dipX = (int) display.gainCurve.frequencyToX (2000.0f);

    struct Row { bool enabled; juce::Colour curve, outline; };
    // Each row pairs enablement with the expected curve colour and outline colour. The outline is
    // probed at the left edge mid-height (0, 96) and at the bottom centre (114, 191).
    for (const Row row : { Row { true, juce::Colour (0xff00ffff), juce::Colour (0xffb4b4b4) },
                           Row { false, juce::Colour (0xff646464), juce::Colour (0xff787878) } })
    {
        display.setEnabled (row.enabled);
        const auto image = uitest::snapshot (display);
        // Row 77 is the first whole row at or below y 76.8, where the dip's level bottom is drawn.
        EXPECT_TRUE (uitest::near (uitest::pixel (image, dipX, 77), row.curve)) << uitest::pixel (image, dipX, 77).toString();
        EXPECT_TRUE (uitest::near (uitest::pixel (image, 0, 96), row.outline)) << uitest::pixel (image, 0, 96).toString();
        EXPECT_TRUE (uitest::near (uitest::pixel (image, 114, 191), row.outline)) << uitest::pixel (image, 114, 191).toString();

        // Inside the dip, just above the line: the bright end of the fill.
        const auto fill = uitest::pixel (image, dipX, 72);
        // Row 72 is 4.8 px above the curve inside the filled area. A shade test is used there
        // because the fill varies in brightness.
        EXPECT_TRUE (row.enabled ? isTeal (fill) : isGrey (fill)) << fill.toString();
        // Above 0 dB nothing is filled: the black field.
        EXPECT_TRUE (uitest::near (uitest::pixel (image, dipX, 40), juce::Colour (0xff000000)));
    }
}

TEST_F (EQDisplay, DrawsTheLiveEstimateOfTheRunningEngine)
{
    EQVisualizerComponent display (eq());
    display.setSize (228, 192);
    display.bandControls.setVisible (false);
    display.gainCurve.updateFromProcessor();
    // A copy of the path, kept so the curve after processing can be compared against it.
    const auto before = display.gainCurve.getCurvePath();

    // Six seconds of audio gives the automatic engine time to publish an estimate, which the next
    // update turns into a new path.
    processSeconds (6.0);
    display.gainCurve.updateFromProcessor();
    EXPECT_FALSE (display.gainCurve.getCurvePath() == before) << "the automatic estimate never reached the curve";
    uitest::saveScreenshot (display, "eq_display_automatic");

    setParameter ("eq_static", 1.0f);
    display.bandControls.setVisible (true);
    // The handles are placed from the static-mode parameters before the screenshot so they sit on
    // the curve.
    display.bandControls.placeHandles();
    display.gainCurve.updateFromProcessor();
    uitest::saveScreenshot (display, "eq_display_static");
}
