#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The plug-in's look-and-feel: one instance per process, shared by every
    editor and installed as the desktop default when an editor opens.
    UNFINISHED: colour scheme and embedded typefaces come with the editor. */
class KelvarroLookandFeel : public juce::LookAndFeel_V4
{
public:
    KelvarroLookandFeel() = default;
};
