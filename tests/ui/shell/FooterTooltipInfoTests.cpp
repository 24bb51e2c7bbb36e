#include "tests/ui/support/UiTestRig.h"
#include "ui/shell/FooterTooltipInfo.h"

namespace
{
TEST (FooterTooltipInfo, AsksOnlyTooltipClientsAndHidesWhenThePointerComesToIt)
{
    juce::Component parent;
    FooterTooltipInfo line;
    parent.setSize (400, 40);
    parent.addAndMakeVisible (line);
    line.setBounds (160, 2, 200, 16);

    EXPECT_EQ (line.getName(), "footertooltip");
    EXPECT_TRUE (line.isVisible()) << "shown with an empty label until its first tick";
    EXPECT_EQ (line.getTipLabel().getBounds(), juce::Rectangle<int> (0, 0, 200, 16));
    EXPECT_EQ (line.getTipLabel().findColour (juce::Label::textColourId), juce::Colour (0xff00a0a0));

    juce::TextButton withTip ("b");
    withTip.setTooltip ("Bypass all processing.");
    juce::Component notAClient;
    EXPECT_EQ (line.getTipFor (notAClient), "");
    // Tips are given only while a window of this process is active; on a bare
    // test display that depends on what ran before, so check it only then.
    if (juce::Process::isForegroundProcess() && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
    {
        EXPECT_EQ (line.getTipFor (withTip), "Bypass all processing.");
    }
    else
    {
        EXPECT_EQ (line.getTipFor (withTip), "");
    }

    // Nothing is under the (synthetic) pointer: the first tick takes the line down.
    uitest::tick (line);
    EXPECT_FALSE (line.isVisible());
    EXPECT_EQ (line.getTipLabel().getText(), "");

    line.setVisible (true);
    line.mouseEnter (uitest::mouseEvent (line, { 5, 5 }));
    EXPECT_FALSE (line.isVisible());
}
} // namespace
