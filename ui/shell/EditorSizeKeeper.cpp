/*
 * Detects a foreign editor size in sizeChanged and limits restores to three per one-second window.
 * The restore itself happens later, in handleAsyncUpdate.
 */
#include "ui/shell/EditorSizeKeeper.h"

EditorSizeKeeper::EditorSizeKeeper (juce::Component& editorToKeep, int w, int h) noexcept
    : editor (editorToKeep),
      width (w),
      height (h)
{
}

EditorSizeKeeper::~EditorSizeKeeper()
{
    // This ensures no restore runs after the editor reference is gone.
    cancelPendingUpdate();
}

bool EditorSizeKeeper::hasOwnSize() const noexcept
{
    return editor.getWidth() == width && editor.getHeight() == height;
}

void EditorSizeKeeper::sizeChanged()
{
    if (hasOwnSize() || editor.getPeer() == nullptr)
        return;

    const auto now = juce::Time::getMillisecondCounter();
    // Unsigned subtraction stays correct when the millisecond counter wraps.
    if (now - windowStart > 1000)
    {
        windowStart = now;
        restoresInWindow = 0;
    }
    if (restoresInWindow >= maxRestoresPerSecond)
        return;

    ++restoresInWindow;
    // Not from inside the wrapper's own resize: it ignores child size changes
    // while it is resizing the editor.
    triggerAsyncUpdate();
}

void EditorSizeKeeper::handleAsyncUpdate()
{
    // The size is checked again because it may already be right by the time the update runs.
    if (! hasOwnSize() && editor.getPeer() != nullptr)
        editor.setSize (width, height);
}
