#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the editor's parts go, as plain functions of the sizes involved so that
    paint, mouse and layout code share them and a table test can check them.
    Every strip takes at most what is left, so no size ever falls below zero. */
namespace EditorLayout
{
/** The editor window's children, for an editor of the given logical size. The
    four frames are in their on-screen order, left to right. */
struct EditorBounds
{
    juce::Rectangle<int> header;
    juce::Rectangle<int> noiseReduction;
    juce::Rectangle<int> compressor;
    juce::Rectangle<int> autoEQ;
    juce::Rectangle<int> limiter;
    juce::Rectangle<int> overlay;
    juce::Rectangle<int> footer;
};

EditorBounds editor (int width, int height);

/** The About window: 200 x 160 at any editor size, centred with the halves of
    the size differences truncated toward zero (so it may start left of or above
    a very small editor). */
juce::Rectangle<int> aboutWindow (int editorWidth, int editorHeight);

/** The header's children. `reset` and `bypass` are the titled buttons. */
struct HeaderBounds
{
    juce::Rectangle<int> logo;
    juce::Rectangle<int> title;
    juce::Rectangle<int> reset;
    juce::Rectangle<int> bypass;
};

HeaderBounds header (int width, int height);

/** The settings footer's children. The scale box's caption is placed by the
    framework directly left of the box, in the 65 px kept free for it. */
struct FooterBounds
{
    juce::Rectangle<int> scaleBox;
    juce::Rectangle<int> tooltipLine;
};

FooterBounds footer (int width, int height);
} // namespace EditorLayout
