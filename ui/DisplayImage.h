#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The pixel density at which a component is shown: the desktop's global scale (the interface
    scale), the component's own approximate scale and the scale of the display under its top-left
    corner, multiplied and held within 1 to 4. With a null component, the global scale alone.
    Message thread. */
float displayScaleFor (const juce::Component* component);

/** The sizes that rescaleImageForDisplay resamples through, in order, from a source of
    `sourceSize` to `target` (both at least 1 x 1): halvings while a dimension is more than twice
    its target (a dimension whose half would fall below its target goes straight to it), then
    the target itself unless the last size already matches. Empty when nothing needs resampling. */
std::vector<juce::Point<int>> rescaleSteps (juce::Point<int> sourceSize, juce::Point<int> target);

/** Renders `source` with as many pixels as a `width` x `height` logical box covers on screen
    (the box's size times displayScaleFor (component), truncated), for the caller to draw into
    that box. Large reductions go through successive halvings, so that medium-quality resampling
    never skips source pixels. The result never shares pixels with the source.

    Returns an invalid image, and resamples nothing, when the source is invalid or when the box
    is less than one pixel wide or high (callers then draw nothing). Message thread. */
juce::Image rescaleImageForDisplay (const juce::Image& source, int width, int height,
                                    const juce::Component* component);

/** Replaces whatever `path` held with the drag-handle symbol: one open stroke from the
    bottom-left corner up to the middle of the top edge and on to the top-right corner, the corner
    rounded with radius 0.2. Its bounds are exactly the unit square (y downwards); callers scale it
    into their handle and stroke it. */
void createHandlePath (juce::Path& path);
