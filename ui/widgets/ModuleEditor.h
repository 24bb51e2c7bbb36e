#pragma once

#include "ui/widgets/OnOffSwitch.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The frame around one processing module: its icon and title in a 40 px top
    row, its on/off switch bound to the module's enable parameter, and its
    content below. While the switch is off or the plug-in is bypassed the
    frame disables the content, dims the title and draws the icon at half
    alpha. Subclasses fill the frame in their constructors.

    Message thread only: construction, layout, painting and the 30 ms timer
    that carries switch changes (clicks or host automation) to the content. */
class ModuleEditor : public juce::Component, public juce::Timer
{
public:
    ModuleEditor();
    ~ModuleEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    /** Binds the switch to `parameterID` in `state`, replacing any earlier
        binding; an unknown ID leaves the switch unbound and off. */
    void attachEnableSwitch (juce::String parameterID, juce::AudioProcessorValueTreeState& state);

    /** Keeps a copy of the module icon; until the first call nothing is painted. */
    void setIcon (const juce::Image& image);

    /** Enables or disables the content and sets the title colour to match;
        repaints the frame, icon included. */
    void setContentEnabled (bool shouldBeEnabled);

    /** The module's on/off switch, for the editor that places the frames. */
    OnOffSwitch& getEnableSwitch() noexcept { return enableSwitch; }

    /** Whether the icon is drawn dimmed: module off or plug-in bypassed. */
    bool isIconDimmed() const;

    static constexpr juce::uint32 titleColour = 0xffcccccc;
    static constexpr int iconBoxSize = 35;

protected:
    std::unique_ptr<juce::Component> content;
    OnOffSwitch enableSwitch;

public:
    /** True while the plug-in's global bypass is on; written by the main editor. */
    bool bypassed = false;

private:
    bool hasIcon = false;
    juce::Image icon;

protected:
    juce::Label titleLabel;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> enableAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleEditor)
};

/** Geometry and icon-cache keys of the module frame, for its paint and layout. */
namespace ModuleFrameGeometry
{
struct Layout
{
    juce::Rectangle<int> title;
    juce::Rectangle<int> enableSwitch;
    juce::Rectangle<int> content;
};

/** Top row of min(height, 40) px inset 8 px left and right: 38 px kept for
    the icon, then up to 120 px of title, then up to 50 px of switch at the
    right end; the content takes everything below the row. */
Layout layout (int width, int height);

/** Pixel size at which an icon covers the 35 px box at display scale `scale`. */
float iconSize (float scale);

/** Image-cache key of a module icon: title, "_png", "en" or "dis", then the
    size twice (at most six significant digits, no trailing zeros). */
juce::String iconCacheKey (const juce::String& title, bool dimmed, float size);
} // namespace ModuleFrameGeometry
