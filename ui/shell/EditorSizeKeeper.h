#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps a fixed-size editor at its own size while it is on screen.

    The interface scale is the desktop's global scale factor, and the editor
    applies the stored scale just after it opens. When that change meets the
    host embedding the window, the window system can report the window's
    previous pixel size as the new logical size, and the plug-in wrapper passes
    it on: the editor is then laid out for a size it never asked for, and the
    controls anchored to its right and bottom edges fall outside the window.
    The keeper notices a foreign size and, once the current event is handled,
    gives the editor its own size back; the wrapper then asks the host for a
    window of the matching pixel size.

    Off screen (tests, offscreen rendering) any size is accepted. A host that
    insists on another size is obeyed after a few restores, so the two never
    resize each other in an endless loop. Message thread only. */
class EditorSizeKeeper : private juce::AsyncUpdater
{
public:
    EditorSizeKeeper (juce::Component& editor, int width, int height) noexcept;
    ~EditorSizeKeeper() override;

    /** Call from the editor's `resized`. */
    void sizeChanged();

    static constexpr int maxRestoresPerSecond = 3;

private:
    void handleAsyncUpdate() override;
    bool hasOwnSize() const noexcept;

    juce::Component& editor;
    const int width;
    const int height;
    juce::uint32 windowStart = 0;
    int restoresInWindow = 0;
};
