/*
 * Tests the plugin editor as a host opens it through the processor. The tests cover its size and
 * the layout of its children, and how the bypass parameter and the modules' enable switches decide
 * which frames are active. They also check what the Reset button writes to the shared state and
 * how the About window and the overlay move between open, veiled and closed. Other tests cover the
 * logo callback and the one look-and-feel shared by all editors. A frame's activity is read from
 * its title colour and its content's enabled state, which activeFrames requires to agree.
 */
#include "tests/ui/shell/EditorTestSupport.h"

#include "ui/shell/EditorLayout.h"

#include <thread>

namespace
{
using namespace shelltest;

// The two title text colours a frame may show; activeFrames counts only titleNormal as active.
constexpr juce::uint32 titleNormal = 0xffcccccc;
constexpr juce::uint32 titleDimmed = 0xff9c9c9c;

struct EditorTest : EditorFixture
{
    /** For each frame in screen order: is it shown as active (content enabled,
        title bright)? Checks that content and title agree and that the frame's
        bypass flag says `bypassed`. */
    static std::vector<bool> activeFrames (Quelmira2AudioProcessorEditor& editor, bool bypassed)
    {
        // Every title must have one of the two colours, and the content must be enabled exactly
        // when the title is bright. A frame with no content is reported but is still counted by
        // its colour.
        std::vector<bool> active;
        for (auto* frame : editor.getFramesInScreenOrder())
        {
            EXPECT_EQ (frame->bypassed, bypassed);
            const auto colour = titleOf (*frame)->findColour (juce::Label::textColourId).getARGB();
            EXPECT_TRUE (colour == titleNormal || colour == titleDimmed);
            auto* content = contentOf (*frame);
            EXPECT_NE (content, nullptr) << titleOf (*frame)->getText() << " has no panel";
            if (content != nullptr)
            {
                EXPECT_EQ (content->isEnabled(), colour == titleNormal);
            }
            active.push_back (colour == titleNormal);
        }
        return active;
    }
};

// A new editor is expected at 1028 by 400, not resizable, with the overlay hidden and no About
// window. With nothing open, keyPressed returns false for Escape and for any other key.
TEST_F (EditorTest, OpensAtItsSizeWithFramesInReadingOrderAndAboutClosed)
{
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1028);
    EXPECT_EQ (editor->getHeight(), 400);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_FALSE (editor->getOverlay().isVisible());
    EXPECT_EQ (editor->getAboutWindow(), nullptr);
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('a')));

    const char* titles[] = { "Noise Reduction", "Dynamics Control", "Spectral Correction", "Loudness Boost" };
    const char* tooltips[] = { "Enable/disable Noise Reduction module.", "Enable/disable Dynamics Control module.",
                               "Enable/disable Spectral Correction module.", "Enable/disable Loudness Boost module." };
    // The layout is checked at two sizes against EditorLayout::editor, so the editor must place
    // its children exactly as the layout functions say.
    for (const auto size : { juce::Point<int> (1028, 400), juce::Point<int> (1200, 500) })
    {
        editor->setSize (size.x, size.y);
        const auto expected = EditorLayout::editor (size.x, size.y);
        const juce::Rectangle<int> frames[] = { expected.noiseReduction, expected.compressor, expected.autoEQ,
                                                expected.limiter };
        EXPECT_EQ (editor->getHeader().getBounds(), expected.header);
        EXPECT_EQ (editor->getFooter().getBounds(), expected.footer);
        EXPECT_EQ (editor->getOverlay().getBounds(), expected.overlay);
        // The index in screen order pairs each frame with its title and switch tooltip, so the
        // order must stay reading order.
        for (size_t i = 0; i < 4; ++i)
        {
            auto* frame = editor->getFramesInScreenOrder()[i];
            EXPECT_EQ (frame->getBounds(), frames[i]) << titles[i];
            EXPECT_EQ (titleOf (*frame)->getText(), titles[i]);
            EXPECT_EQ (frame->getEnableSwitch().getTooltip(), tooltips[i]);
            EXPECT_TRUE (frame->getEnableSwitch().getToggleState()) << "enable parameters default to on";
        }
    }

    // The overlay lies in front of everything but the About window.
    EXPECT_EQ (editor->getIndexOfChildComponent (&editor->getOverlay()), editor->getNumChildComponents() - 1);
}

// Bypass on before opening must disable all four frames from the start. The compressor's enable
// parameter is off, so it is the one frame that stays inactive after bypass is switched off.
TEST_F (EditorTest, BypassOnBeforeOpeningDisablesEveryFrameAndATogglePressActsAtOnce)
{
    setParameter ("compression_enabled", 0.0f);
    setParameter ("bypass", 1.0f);
    auto editor = openEditor();

    EXPECT_EQ (activeFrames (*editor, true), (std::vector<bool> { false, false, false, false }));

    // The header's toggle works on the message thread: the frames change
    // before the click returns. The frame whose switch is off stays disabled.
    auto& toggle = editor->getHeader().getBypassToggle();
    uitest::click (toggle, toggle.getLocalBounds().getCentre().toFloat());
    // The click is expected to write 0 to the bypass parameter before it returns.
    EXPECT_EQ (parameterValue ("bypass"), 0.0f);
    EXPECT_EQ (activeFrames (*editor, false), (std::vector<bool> { true, false, true, true }));

    // Calling it again with the same value changes nothing.
    editor->setModulesBypassed (true);
    EXPECT_EQ (activeFrames (*editor, false), (std::vector<bool> { true, false, true, true }));
}

// Parameter changes made off the message thread must not reach the frames until the message loop
// runs. After pumping, the frames show the last value written: three writes ending in 1 leave all
// four frames bypassed.
TEST_F (EditorTest, BypassFromAnotherThreadArrivesOnDispatchWithTheLastValue)
{
    auto editor = openEditor();
    auto* bypass = parameters().getParameter ("bypass");

    std::thread host ([bypass] {
        bypass->setValueNotifyingHost (1.0f);
        bypass->setValueNotifyingHost (0.0f);
        bypass->setValueNotifyingHost (1.0f);
    });
    host.join();
    EXPECT_EQ (activeFrames (*editor, false), (std::vector<bool> (4, true))) << "nothing before the dispatch";

    uitest::pump (100);
    EXPECT_EQ (activeFrames (*editor, true), (std::vector<bool> (4, false)));

    // Writes 0 then 1 again; the frames must stay bypassed after the pump, showing only the last
    // value.
    std::thread hostAgain ([bypass] {
        bypass->setValueNotifyingHost (0.0f);
        bypass->setValueNotifyingHost (1.0f);
    });
    hostAgain.join();
    uitest::pump (100);
    EXPECT_EQ (activeFrames (*editor, true), (std::vector<bool> (4, false))) << "the last value wins";
}

// Passes if deleting the editor while a bypass delivery is still queued, and then running the
// message loop, does not crash.
TEST_F (EditorTest, ClosingRightAfterABypassChangeOnAnotherThreadIsSafe)
{
    auto editor = openEditor();
    auto* bypass = parameters().getParameter ("bypass");
    std::thread host ([bypass] { bypass->setValueNotifyingHost (1.0f); });
    host.join();
    editor.reset(); // the pending delivery is cancelled with the attachment
    uitest::pump (50);
    SUCCEED();
}

TEST_F (EditorTest, ResetWritesExactlyTheListedFields)
{
    auto editor = openEditor();
    auto& s = shared();
    // Seeds every field that Reset writes with a value other than its reset value. The flags are
    // cleared first, so each write can be seen.
    s.inputLoudness = -23.0f;
    s.outputLoudness = -16.0f;
    s.compressorState.inputLoudness = -24.0f;
    s.compressorState.outputLoudness = -17.0f;
    s.limiterState.inputLoudness = -25.0f;
    s.limiterState.outputLoudness = -18.0f;
    // Set to false so the test can see that Reset turns it back on.
    s.limiterState.newLoudnessValue = false;
    s.vadProbability = 0.7f;
    s.inputLoudnessRange = 6.0f;
    s.outputLoudnessRange = 4.0f;
    for (auto* flag : { &s.autoEQState.resetRequested, &s.autoEQState.displayResetRequested,
                        &s.noiseReductionState.resetRequested, &s.noiseReductionState.displayResetRequested,
                        &s.compressorState.resetRequested, &s.compressorState.displayResetRequested,
                        &s.limiterState.resetRequested, &s.limiterState.displayResetRequested })
        *flag = false;

    auto& reset = editor->getHeader().getResetButton();
    ASSERT_TRUE (reset.onClick != nullptr);
    reset.onClick();

    // Reset must set all six loudness readings to -80 and raise all eight reset requests, four
    // modules with two flags each.
    for (const float loudness : { s.inputLoudness.load(), s.outputLoudness.load(),
                                  s.compressorState.inputLoudness.load(), s.compressorState.outputLoudness.load(),
                                  s.limiterState.inputLoudness.load(), s.limiterState.outputLoudness.load() })
        EXPECT_EQ (loudness, -80.0f);
    EXPECT_TRUE (s.limiterState.newLoudnessValue);
    for (const bool flag :
         { s.autoEQState.resetRequested.load(), s.autoEQState.displayResetRequested.load(),
           s.noiseReductionState.resetRequested.load(), s.noiseReductionState.displayResetRequested.load(),
           s.compressorState.resetRequested.load(), s.compressorState.displayResetRequested.load(),
           s.limiterState.resetRequested.load(), s.limiterState.displayResetRequested.load() })
        EXPECT_TRUE (flag);

    // Untouched: the speech probability and the loudness ranges, and every parameter.
    EXPECT_EQ (s.vadProbability.load(), 0.7f);
    EXPECT_EQ (s.inputLoudnessRange.load(), 6.0f);
    EXPECT_EQ (s.outputLoudnessRange.load(), 4.0f);

    // The modules serve the requests at their next block.
    processSilence (0.05);
    EXPECT_FALSE (s.autoEQState.resetRequested);
    EXPECT_FALSE (s.compressorState.resetRequested);
    EXPECT_FALSE (s.limiterState.resetRequested);
    EXPECT_FALSE (s.noiseReductionState.resetRequested);
}

// Inputs to the About window's state machine, sent to the editor by fire.
enum class Event
{
    logo,
    overlay,
    escape,
    closeButton,
    focusLostToAnotherWindow
};

// What one step must leave: whether an About window exists and whether the overlay is visible.
struct Expected
{
    bool windowOpen;
    bool overlayShown;
};

// Sends one event to the editor. Escape, the close button and focus loss act only when a window is
// open, and otherwise do nothing.
void fire (Quelmira2AudioProcessorEditor& editor, Event event)
{
    auto& header = editor.getHeader();
    switch (event)
    {
        case Event::logo:
            // The header listens to its logo; while the overlay is up a real
            // press lands on the overlay instead (the routing test covers that).
            if (editor.getOverlay().isVisible())
                uitest::click (editor.getOverlay(), { 30, 20 });
            else
                header.mouseDown (uitest::mouseEvent (header.getLogo(), { 20, 20 }));
            break;
        case Event::overlay: uitest::click (editor.getOverlay(), { 900, 300 }); break;
        case Event::escape:
            if (auto* window = editor.getAboutWindow())
                static_cast<juce::Component&> (*window).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
            break;
        case Event::closeButton:
            if (auto* window = editor.getAboutWindow())
                window->closeButtonPressed();
            break;
        case Event::focusLostToAnotherWindow:
            if (auto* window = editor.getAboutWindow())
                window->focusLost (juce::Component::focusChangedByMouseClick);
            break;
    }
}

// Each sequence runs on a fresh editor. After every step it checks whether the window exists and
// whether the overlay is visible. While the window is open, it must be at the centred 414, 120,
// 200 by 160 given by EditorLayout::aboutWindow (1028, 400). It must also be a child of the
// editor, off the desktop and the topmost child, with its content inset one pixel on each side.
TEST_F (EditorTest, AboutWindowAndOverlayFollowTheirStateMachine)
{
    struct Step
    {
        Event event;
        Expected after;
    };
    struct Sequence
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Sequence sequences[] = {
        { "logo opens, a second press (on the overlay) closes",
          { { Event::logo, { true, true } }, { Event::logo, { false, false } } } },
        { "a press on the overlay closes both",
          { { Event::logo, { true, true } }, { Event::overlay, { false, false } } } },
        { "Escape closes the window and leaves the veil until it is pressed",
          { { Event::logo, { true, true } },
            { Event::escape, { false, true } },
            { Event::overlay, { false, false } },
            { Event::logo, { true, true } } } },
        { "the close action closes the window and leaves the veil",
          { { Event::logo, { true, true } }, { Event::closeButton, { false, true } } } },
        { "losing the focus to something other than the editor's window keeps it open",
          { { Event::logo, { true, true } }, { Event::focusLostToAnotherWindow, { true, true } } } },
    };

    for (const auto& sequence : sequences)
    {
        SCOPED_TRACE (sequence.name);
        auto editor = openEditor();
        for (size_t i = 0; i < sequence.steps.size(); ++i)
        {
            fire (*editor, sequence.steps[i].event);
            auto* window = editor->getAboutWindow();
            EXPECT_EQ (window != nullptr, sequence.steps[i].after.windowOpen) << "step " << i;
            EXPECT_EQ (editor->getOverlay().isVisible(), sequence.steps[i].after.overlayShown) << "step " << i;
            if (window != nullptr)
            {
                EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (414, 120, 200, 160));
                EXPECT_EQ (window->getParentComponent(), editor.get());
                EXPECT_FALSE (window->isOnDesktop());
                EXPECT_EQ (editor->getChildren().getLast(), window) << "the window lies above the overlay";
                EXPECT_EQ (window->getContentComponent()->getBounds(), juce::Rectangle<int> (1, 1, 198, 158));
            }
        }
    }

    // Two toggles in a row leave nothing open.
    auto editor = openEditor();
    // Open then close: both the window and the overlay are expected to be gone.
    editor->toggleAboutWindow();
    editor->toggleAboutWindow();
    EXPECT_EQ (editor->getAboutWindow(), nullptr);
    EXPECT_FALSE (editor->getOverlay().isVisible());

    // Veiled, then the logo callback: a new window over the overlay still shown.
    editor->toggleAboutWindow();
    editor->getAboutWindow()->closeButtonPressed();
    editor->toggleAboutWindow();
    EXPECT_NE (editor->getAboutWindow(), nullptr);
    EXPECT_TRUE (editor->getOverlay().isVisible());
}

TEST_F (EditorTest, ClosingTheEditorDeletesAnOpenAboutWindow)
{
    auto editor = openEditor();
    editor->toggleAboutWindow();
    // The SafePointer becomes null when the window is deleted, so the check after reset shows that
    // deleting the editor deleted its window.
    juce::Component::SafePointer<AboutWindow> window (editor->getAboutWindow());
    ASSERT_NE (window, nullptr);

    editor.reset();
    EXPECT_EQ (window, nullptr) << "the window must not outlive the editor";

    // A new editor on the same processor must start with no window and no veil.
    auto next = openEditor();
    EXPECT_EQ (next->getAboutWindow(), nullptr);
    EXPECT_FALSE (next->getOverlay().isVisible());
}

TEST_F (EditorTest, LogoPressesCallTheCallbackOnceEachAndAnEmptyOneIsHarmless)
{
    // A header on its own, with no editor around it. A press before any callback is set must not
    // throw.
    HeaderComponent header (&shared());
    header.setSize (1028, 54);
    const auto press = [&header] (juce::ModifierKeys mods) {
        header.mouseDown (uitest::mouseEvent (header.getLogo(), { 10, 10 }, 1, false, mods));
    };
    EXPECT_NO_THROW (press (juce::ModifierKeys::leftButtonModifier));

    int calls = 0;
    header.onLogoClicked = [&calls] { ++calls; };
    press (juce::ModifierKeys::leftButtonModifier);
    press (juce::ModifierKeys::rightButtonModifier);
    press (juce::ModifierKeys::middleButtonModifier);
    // Left, right and middle presses each call the callback once.
    EXPECT_EQ (calls, 3);
}

// An editor of a second processor must use the very same look-and-feel object. After that
// processor and its editor are gone, the first editor's look-and-feel must still be the shared one
// and must still paint.
TEST_F (EditorTest, TwoEditorsAndRepeatedOpeningsShareOneLiveLookAndFeel)
{
    auto first = openEditor();
    {
        Quelmira2AudioProcessor other;
        auto* second = dynamic_cast<Quelmira2AudioProcessorEditor*> (other.createEditorIfNeeded());
        ASSERT_NE (second, nullptr);
        EXPECT_EQ (&first->getLookAndFeel(), &second->getLookAndFeel());
        // The other processor deletes its open editor when it goes.
    }
    EXPECT_NE (dynamic_cast<KelvarroLookandFeel*> (&first->getLookAndFeel()), nullptr);
    (void) uitest::snapshot (*first); // paints with a live look-and-feel

    first.reset();
    // Twenty open and close cycles, half of them with the About window open, followed by one more
    // editor. The look-and-feel must stay alive across all of them.
    for (int i = 0; i < 20; ++i)
    {
        auto editor = openEditor();
        if (i % 2 == 0)
            editor->toggleAboutWindow();
        uitest::pump (5);
    }
    auto last = openEditor();
    EXPECT_NE (dynamic_cast<KelvarroLookandFeel*> (&last->getLookAndFeel()), nullptr);
    (void) uitest::snapshot (*last);
}
} // namespace

namespace
{
// Pictures for a person to look at (build/screenshots): the editor with the
// About window open over the veil, and bypassed.
TEST_F (EditorTest, PicturesOfTheAboutWindowAndTheBypassedEditor)
{
    // Three seconds of audio and a pump, so the displays have content before the screenshots are
    // saved.
    auto editor = openEditor();
    processSeconds (3.0);
    uitest::pump (200);
    editor->toggleAboutWindow();
    uitest::saveScreenshot (*editor, "editor_about");

    // The point (300, 300) lies outside the About window. It is expected near the editor
    // background with the veil colour laid over it, within a tolerance of 40.
    const auto veiled = uitest::snapshot (*editor);
    EXPECT_TRUE (uitest::near (uitest::pixel (veiled, 300, 300),
                               juce::Colour (0xff191919).overlaidWith (juce::Colour (OverlayComponent::veilColour)),
                               40))
        << "the veil greys the editor";
    // 100 right of and 150 below the window's top left corner: a point inside the window's frame,
    // expected to show its own background.
    EXPECT_TRUE (uitest::near (uitest::pixel (veiled, 414 + 100, 120 + 150), juce::Colour (0xff141414)))
        << "the window's own dark background inside its white frame";

    editor->toggleAboutWindow();
    setParameter ("bypass", 1.0f);
    uitest::saveScreenshot (*editor, "editor_bypassed");
}
} // namespace
