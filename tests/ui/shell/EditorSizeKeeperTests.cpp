/*
 * Tests EditorSizeKeeper, which a fixed-size editor calls from resized so that it can put back its
 * own 1028 by 400 size. A bare component stands in for the host window. While that window is on
 * the desktop, a foreign size is expected to be replaced, but only maxRestoresPerSecond times,
 * after which the host's size stands. Off the desktop, any size is left alone.
 */
#include "ui/shell/EditorSizeKeeper.h"

#include "tests/ui/support/UiTestRig.h"

#include <gtest/gtest.h>

namespace
{
struct FixedSizeEditor : juce::Component
{
    FixedSizeEditor() { setSize (1028, 400); }
    // Every setSize reaches the keeper through resized, including the keeper's own restores.
    void resized() override { keeper.sizeChanged(); }
    EditorSizeKeeper keeper { *this, 1028, 400 };
};

// Stands in for the plug-in wrapper: a window that sets its child's size.
struct HostWindow
{
    HostWindow()
    {
        window.setSize (1028, 400);
        window.addAndMakeVisible (editor);
    }
    ~HostWindow() { window.removeFromDesktop(); }
    void show()
    {
        window.addToDesktop (0);
        window.setVisible (true);
    }

    juce::Component window;
    FixedSizeEditor editor;
};
} // namespace

TEST (EditorSizeKeeper, OnScreenAForeignSizeIsReplacedByTheEditorsOwn)
{
    HostWindow host;
    host.show();
    for (const auto wrong : { juce::Point<int> (1542, 600), juce::Point<int> (822, 320) })
    {
        host.editor.setSize (wrong.x, wrong.y);
        uitest::pump (30);
        EXPECT_EQ (host.editor.getBounds(), juce::Rectangle<int> (0, 0, 1028, 400)) << wrong.toString();
        uitest::pump (1100); // a new second: a fresh allowance of restores
    }
}

TEST (EditorSizeKeeper, OffScreenAnySizeStands)
{
    HostWindow host;
    // The window is never added to the desktop, so the keeper is expected to accept the new size.
    host.editor.setSize (1200, 500);
    uitest::pump (30);
    EXPECT_EQ (host.editor.getBounds(), juce::Rectangle<int> (0, 0, 1200, 500));
}

TEST (EditorSizeKeeper, AHostThatInsistsWinsAfterAFewRestores)
{
    HostWindow host;
    host.show();
    int restores = 0;
    // Three attempts past the allowance. The count of widths back at 1028 must equal the
    // allowance, and the host's last size must stay.
    for (int i = 0; i < EditorSizeKeeper::maxRestoresPerSecond + 3; ++i)
    {
        host.editor.setSize (1542, 600);
        uitest::pump (20);
        restores += host.editor.getWidth() == 1028 ? 1 : 0;
    }
    EXPECT_EQ (restores, EditorSizeKeeper::maxRestoresPerSecond);
    EXPECT_EQ (host.editor.getWidth(), 1542);
}
