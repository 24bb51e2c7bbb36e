#pragma once

#include <juce_graphics/juce_graphics.h>

/** Roboto Light Italic and Roboto Medium, made from the embedded font files once per loaded
    plug-in module (Light Italic first, then Medium) and released when the module unloads, in
    reverse order. They outlive every processor, look-and-feel and editor, so the faces stay
    installed in the host process (on Windows, privately) for as long as the module is loaded.
    Each pointer holds the only reference to its typeface; no font of the plug-in names them.

    They are made on the first call of embeddedTypefaces(), which the look-and-feel's
    constructor makes, not while the module initialises its statics: making a typeface asks the
    framework's own statics (its string pool, its font list), and the order in which statics of
    different files initialise is unspecified, so doing it at load can crash the host. */
struct EmbeddedTypefaces
{
    EmbeddedTypefaces();

    juce::Typeface::Ptr robotoLightItalicTypeface;
    juce::Typeface::Ptr robotoMediumTypeface;
};

/** The module-wide pair, made on the first call (thread-safe). */
const EmbeddedTypefaces& embeddedTypefaces();
