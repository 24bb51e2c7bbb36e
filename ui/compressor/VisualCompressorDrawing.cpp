// Painting of the compressor display: grid, axis titles, curve and level trail.

#include "ui/compressor/CompressorCurve.h"
#include "ui/compressor/VisualCompressorComponent.h"

namespace
{
// Colours for grid lines, labels, the curve and the trail dots.
struct Palette
{
    juce::Colour grid, text, curve, dots;
};

// Two fixed sets, chosen by whether the display is enabled.
Palette paletteFor (bool enabled)
{
    if (enabled)
        return { juce::Colour (0xff3c3c3c), juce::Colour (0xff787878), juce::Colour (0xffc8c8c8),
                 juce::Colour (0xff00ffff) };
    return { juce::Colour (0xff282828), juce::Colour (0xff505050), juce::Colour (0xff8c8c8c),
             juce::Colour (0xff006464) };
}

// The glyph outlines of the text become a path with its baseline at the origin, so the title can
// be rotated and moved like any other path.
juce::Path textPath (const juce::String& text, float fontHeight)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (fontHeight), text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}
} // namespace

void VisualCompressorComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    // The painting order is ground, grid, curve and then dots, so the trail lies over the curve.
    drawGridAndAxes (g);

    g.setColour (paletteFor (isEnabled()).curve);
    g.strokePath (curvePath, juce::PathStrokeType (1.0f));

    // Newest dot first and opaque; older dots are smaller, fainter and painted over it.
    const auto dotColour = paletteFor (isEnabled()).dots;
    g.setColour (dotColour);
    for (int k = 0; k < trailCount; ++k)
    {
        int index = trailPosition - k;
        // Walking back past slot 0 wraps to the end: with trailPosition 2, k = 3 reads slot 63 of
        // a 64-point ring.
        if (index < 0)
            index += (int) levelTrail.size();
        const auto point = levelTrail[(size_t) index];
        const int diameter = CompressorCurve::trailDotDiameter (k, trailCount);
        // Integer halving offsets odd diameters, so a 5 px dot starts 2 px left of and above its
        // point.
        const int half = diameter / 2;
        g.fillEllipse (point.x - (float) half, point.y - (float) half, (float) diameter, (float) diameter);
        // The colour set here applies to the next, older dot, so dot k uses the alpha computed for
        // k - 1.
        g.setColour (dotColour.withAlpha (CompressorCurve::trailAlphaAfter (k, trailCount)));
    }
}

void VisualCompressorComponent::drawGridAndAxes (juce::Graphics& g)
{
    drawLevelGridLine (g, 0.0f);
    // 0 dB is drawn first; the loop then steps down in 10 dB rows from 10 below the ceiling to the
    // floor inclusive, for example -10 to -80 when the ceiling is 0 and the floor is -80.
    for (float level = compressorState->displayCeiling - 10.0f; level >= compressorState->displayFloor; level -= 10.0f)
        drawLevelGridLine (g, level);

    g.setColour (paletteFor (isEnabled()).text);
    const int width = getWidth();
    const int height = getHeight();

    // Output axis title, reading upwards along the right-hand side.
    auto outputTitle = textPath ("Output Level [dB]", 12.0f);
    const auto centre = outputTitle.getBounds().getCentre();
    // A quarter turn counter-clockwise about the title's own centre, then a move to 47 px left of
    // the right edge and 7 px below mid-height.
    outputTitle.applyTransform (juce::AffineTransform::rotation (-1.5707964f, centre.x, centre.y)
                                    .translated ((float) (width - 47), (float) height * 0.5f + 7.0f));
    g.fillPath (outputTitle);

    auto inputTitle = textPath ("Input Level [dB]", 12.5f);
    // The input title's baseline sits 5 px above the bottom edge, roughly centred horizontally.
    inputTitle.applyTransform (juce::AffineTransform::translation ((float) width * 0.5f - 27.0f, (float) (height - 5)));
    g.fillPath (inputTitle);
}

void VisualCompressorComponent::drawLevelGridLine (juce::Graphics& g, float levelDb)
{
    const float proportion = levelToProportion (levelDb);
    // This uses the same truncation as levelPosition, so each grid line passes through curve
    // points at that level.
    const int y = (int) (proportion * (float) getHeight());
    const int x = (int) ((1.0f - proportion) * (float) getWidth());
    // Only the row is checked: a level whose row lies within gridMargin of the top or bottom edge
    // gets neither line nor labels.
    if (y < CompressorCurve::gridMargin || y > getHeight() - CompressorCurve::gridMargin)
        return;

    const auto palette = paletteFor (isEnabled());
    g.setColour (palette.grid);
    g.drawLine (0.0f, (float) y, (float) getWidth(), (float) y);
    g.drawLine ((float) x, 0.0f, (float) x, (float) getHeight());

    g.setFont (10.0f);
    g.setColour (palette.text);
    // Labels show the level rounded to whole dB.
    const juce::String label ((int) std::round (levelDb));
    g.drawText (label, juce::Rectangle<float> (0.0f, (float) (y - 14), 24.0f, 15.0f), juce::Justification::bottomRight,
                true);
    // The second copy sits at the top, right of the vertical line, and only when more than 20 px
    // remain to the right edge.
    if (getWidth() - x > 20)
        g.drawText (label, juce::Rectangle<float> ((float) (x + 2), 3.0f, 28.0f, 15.0f), juce::Justification::topLeft,
                    true);
}
