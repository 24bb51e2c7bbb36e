/*
 * Checks the look-and-feel class against the framework's LookAndFeel_V4 and V2 behaviour: which
 * colour ids it overrides, the fixed font heights it returns, which embedded face the default
 * sans-serif resolves to, and how SharedResourcePointer holders share and release one instance.
 * Other tests build alert windows through both the base V2 path and the class's override and
 * compare their geometry. They also lay out a combo box to inspect its label, and sample rendered
 * pixels of a text-editor outline at two scales. Tests that set the desktop's default
 * look-and-feel reset it to nullptr before returning, because that setting is process-wide and
 * outlives each test's local instance.
 */
#include "ui/EmbeddedTypefaces.h"
#include "ui/KelvarroLookandFeel.h"

#include "support/UiTestRig.h"

// The class, its colour table, fonts, typefaces and lifetime; alert windows, combo-box text and
// text-editor outlines. Drawing of buttons, menus and table headers is in the drawing tests.

TEST (KelvarroLookandFeel, ColourTableChangesExactlyTheListedIds)
{
    using namespace juce;
    // Each id must match its ARGB value bit for bit, and a failure prints the id in hex. The zero
    // entry for the table-header outline means fully transparent, not black.
    const std::pair<int, uint32> table[] = {
        { AlertWindow::backgroundColourId, 0xff000000 },
        { ProgressBar::backgroundColourId, 0xff464646 },
        { ProgressBar::foregroundColourId, 0xff00ffff },
        { Slider::thumbColourId, 0xff00ffff },
        { TextButton::buttonColourId, 0xff000000 },
        { TextEditor::backgroundColourId, 0xff000000 },
        { TextEditor::outlineColourId, 0xffffffff },
        { ComboBox::outlineColourId, 0xff00ffff },
        { HyperlinkButton::textColourId, 0xff00c8e6 },
        { ListBox::backgroundColourId, 0xff000000 },
        { PopupMenu::backgroundColourId, 0xff000000 },
        { PopupMenu::highlightedBackgroundColourId, 0xff141414 },
        { PopupMenu::textColourId, 0xffffffff },
        { TableHeaderComponent::textColourId, 0xffffffff },
        { TableHeaderComponent::backgroundColourId, 0xff000000 },
        { TableHeaderComponent::outlineColourId, 0x00000000 },
        { TableHeaderComponent::highlightColourId, 0xff646464 },
        { ScrollBar::thumbColourId, 0xffcccccc },
        { ScrollBar::backgroundColourId, 0xff3b3b3b },
        { TooltipWindow::textColourId, 0xff00ffff },
    };
    KelvarroLookandFeel laf;
    // A default LookAndFeel_V4 supplies the framework's own dark scheme, so ids the class leaves
    // alone must compare equal to it.
    LookAndFeel_V4 reference;
    for (const auto& [id, argb] : table)
        EXPECT_EQ (laf.findColour (id).getARGB(), argb) << std::hex << "id 0x" << id;

    // Everything else keeps the framework's dark scheme, label text for one.
    for (const int id : { (int) Label::textColourId, (int) ResizableWindow::backgroundColourId,
                          (int) ToggleButton::textColourId, (int) ToggleButton::tickDisabledColourId,
                          (int) PopupMenu::highlightedTextColourId, (int) TextEditor::focusedOutlineColourId })
        EXPECT_EQ (laf.findColour (id), reference.findColour (id)) << std::hex << "id 0x" << id;
}

// Component heights from 5 to 200 straddle 12, so a font sized from the component's height would
// fail on at least three of the four passes.
TEST (KelvarroLookandFeel, ControlFontsAreTwelveHighWhateverTheComponent)
{
    KelvarroLookandFeel laf;
    juce::TextButton button;
    juce::ComboBox box;
    for (const int height : { 5, 12, 30, 200 })
    {
        // The box is resized on every pass so that getComboBoxFont, which takes only the box, sees
        // a different height each time.
        box.setSize (100, height);
        for (const auto& font : { laf.getTextButtonFont (button, height), laf.getComboBoxFont (box) })
        {
            EXPECT_FLOAT_EQ (font.getHeight(), 12.0f) << height;
            EXPECT_EQ (font.getStyleFlags(), juce::Font::plain) << height;
            EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        }
    }
    EXPECT_FLOAT_EQ (laf.getPopupMenuFont().getHeight(), 12.0f);

    // Each alert-window font has its own height and weight: title 17 bold, message 14 plain,
    // general 16 plain.
    struct Case { juce::Font font; float height; bool bold; };
    for (const auto& c : { Case { laf.getAlertWindowTitleFont(), 17.0f, true },
                           Case { laf.getAlertWindowMessageFont(), 14.0f, false },
                           Case { laf.getAlertWindowFont(), 16.0f, false } })
    {
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
        EXPECT_EQ (c.font.isBold(), c.bold) << c.height;
        EXPECT_EQ (c.font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    }
}

TEST (KelvarroLookandFeel, DefaultSansSerifFontsRenderInRobotoRegularWhateverTheirStyle)
{
    KelvarroLookandFeel laf;
    // Font typeface lookup goes through the desktop's default look-and-feel. The cache is cleared
    // so that a typeface resolved earlier under another look-and-feel is not reused.
    juce::Desktop::getInstance().setDefaultLookAndFeel (&laf);
    juce::Typeface::clearTypefaceCache();

    // Plain, bold and italic must all resolve to the same Roboto Regular face, so style flags must
    // not select a different face.
    for (const int style : { (int) juce::Font::plain, (int) juce::Font::bold, (int) juce::Font::italic })
    {
        const auto typeface = juce::Font (13.0f, style).getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), "Roboto") << style;
        EXPECT_EQ (typeface->getStyle(), "Regular") << style;
    }

    // The default must be cleared before laf leaves scope, and the cache emptied, so that later
    // tests neither reach a destroyed object nor get its cached typefaces.
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}

// WeakReference watches the shared instance without owning it, so it becomes null exactly when the
// last SharedResourcePointer holder deletes the object.
TEST (KelvarroLookandFeel, ProcessorsShareOneInstanceAndTheLastDeletesIt)
{
    juce::WeakReference<juce::LookAndFeel> first;
    {
        juce::SharedResourcePointer<KelvarroLookandFeel> a;
        {
            juce::SharedResourcePointer<KelvarroLookandFeel> b;
            // Two live holders of the same type must hand out the same object.
            EXPECT_EQ (&a.get(), &b.get());
            first = &a.get();
        }
        // With b gone, a still holds the instance, so the weak reference must still resolve.
        EXPECT_NE (first.get(), nullptr) << "destroying one holder must leave the other's instance";

        // While it is the default, components with no look-and-feel of their own use it.
        juce::Desktop::getInstance().setDefaultLookAndFeel (&a.get());
        juce::Label label;
        // A Label with no look-and-feel of its own must resolve to the desktop default set just
        // above.
        EXPECT_EQ (&label.getLookAndFeel(), &a.get());
    }
    // Leaving a's scope removes the last holder, which deletes the instance and clears the weak
    // reference.
    EXPECT_EQ (first.get(), nullptr);

    // The desktop falls back to the framework's own look-and-feel, never a deleted one.
    juce::Label survivor;
    // The desktop keeps only a weak link to its default, so once the instance is gone the label
    // gets the framework's fallback, which is not this class.
    EXPECT_EQ (dynamic_cast<KelvarroLookandFeel*> (&survivor.getLookAndFeel()), nullptr);

    // A new holder after deletion builds a fresh instance, and its constructor must apply the
    // colour table again (the combo-box outline is cyan).
    juce::SharedResourcePointer<KelvarroLookandFeel> fresh;
    EXPECT_EQ (fresh->findColour (juce::ComboBox::outlineColourId).getARGB(), 0xff00ffffu);
}

// Raw pointers are taken while a look-and-feel is alive, then compared after it is gone. This
// shows both typefaces belong to embeddedTypefaces() and not to the look-and-feel.
TEST (EmbeddedTypefaces, MediumAndLightItalicLiveForTheModuleNotForTheLookAndFeel)
{
    const juce::Typeface* medium = nullptr;
    const juce::Typeface* lightItalic = nullptr;
    {
        juce::SharedResourcePointer<KelvarroLookandFeel> laf;
        medium = embeddedTypefaces().robotoMediumTypeface.get();
        lightItalic = embeddedTypefaces().robotoLightItalicTypeface.get();
    }
    ASSERT_NE (medium, nullptr);
    ASSERT_NE (lightItalic, nullptr);

    // Still the same objects after the last look-and-feel has gone, each held once.
    const auto& typefaces = embeddedTypefaces();
    EXPECT_EQ (typefaces.robotoMediumTypeface.get(), medium);
    EXPECT_EQ (typefaces.robotoLightItalicTypeface.get(), lightItalic);
    // A count of 1 means only the embeddedTypefaces() member still holds each face; any reference
    // kept by a destroyed look-and-feel or a font would raise it.
    EXPECT_EQ (typefaces.robotoMediumTypeface->getReferenceCount(), 1);
    EXPECT_EQ (typefaces.robotoLightItalicTypeface->getReferenceCount(), 1);

    EXPECT_EQ (medium->getName(), "Roboto");
    EXPECT_EQ (medium->getStyle(), "Medium");
    EXPECT_EQ (lightItalic->getName(), "Roboto");
    EXPECT_EQ (lightItalic->getStyle(), "Light Italic");
}

// Probe exposes the base LookAndFeel_V2::createAlertWindow via a qualified call that bypasses the
// override, so both windows come from identical arguments.
TEST (KelvarroLookandFeel, AlertWindowIsTwentyTallerAroundTheSameCentreWithButtonsTenLower)
{
    struct Probe : KelvarroLookandFeel
    {
        juce::AlertWindow* plain (int buttons)
        {
            return LookAndFeel_V2::createAlertWindow ("Title", "A message of a few words.", "One", "Two", "Three",
                                                      juce::MessageBoxIconType::WarningIcon, buttons, nullptr);
        }
    };
    Probe laf;
    for (const int buttons : { 1, 3 })
    {
        std::unique_ptr<juce::AlertWindow> reference (laf.plain (buttons));
        std::unique_ptr<juce::AlertWindow> window (laf.createAlertWindow ("Title", "A message of a few words.", "One",
                                                                          "Two", "Three",
                                                                          juce::MessageBoxIconType::WarningIcon,
                                                                          buttons, nullptr));
        // For example, a 300 x 150 reference at y = 100 gives an expected 300 x 170 box at y = 90,
        // so the centre stays at y = 175.
        const auto expected = reference->getBounds().withSizeKeepingCentre (reference->getWidth(),
                                                                            reference->getHeight() + 20);
        EXPECT_EQ (window->getBounds(), expected) << buttons;

        std::vector<juce::Rectangle<int>> before, after;
        // TextButton children are gathered in child order from both windows, so buttons are paired
        // by position in that order.
        for (auto* child : reference->getChildren())
            if (dynamic_cast<juce::TextButton*> (child) != nullptr)
                before.push_back (child->getBounds());
        for (auto* child : window->getChildren())
            if (dynamic_cast<juce::TextButton*> (child) != nullptr)
                after.push_back (child->getBounds());
        // The window must contain exactly as many text buttons as were requested (1 or 3).
        ASSERT_EQ ((int) after.size(), buttons);
        ASSERT_EQ (after.size(), before.size());
        // Each button moves straight down by 10 px, with the same x, width and height as in the
        // base layout.
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ (after[i], before[i].translated (0, 10)) << buttons << " buttons, button " << i;
    }
}

// The expected label is 12 high with its top at height - 11 (9 for a 20-high box, 19 for a 30-high
// box). Its width is 88 in a 100-wide box and 0 in a 10-wide box.
TEST (KelvarroLookandFeel, ComboBoxTextSitsCyanAlongTheBottomEdge)
{
    KelvarroLookandFeel laf;
    struct Case { int width, height; juce::Rectangle<int> label; };
    for (const auto& c : { Case { 100, 20, { 1, 9, 88, 12 } }, Case { 10, 30, { 1, 19, 0, 12 } } })
    {
        juce::ComboBox box;
        box.setLookAndFeel (&laf);
        box.setSize (c.width, c.height);
        box.addItem ("Item", 1);
        box.setSelectedId (1);

        // The test relies on the combo box's first child being its text Label.
        auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getBounds(), c.label);
        EXPECT_EQ (label->getJustificationType(), juce::Justification::bottomLeft);
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 12.0f);
        EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB(), 0xff00ffffu);

        // Changing the box's text colour lays it out again, and the label stays cyan.
        box.setColour (juce::ComboBox::textColourId, juce::Colours::red);
        EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB(), 0xff00ffffu);
        // Clearing the look-and-feel leaves the box with no pointer to laf, which outlives every
        // box made in the loop.
        box.setLookAndFeel (nullptr);
    }
}

TEST (KelvarroLookandFeel, TextEditorOutlineFollowsEnablementAndFocus)
{
    KelvarroLookandFeel laf;
    juce::Component parent;
    parent.setSize (120, 60);
    juce::TextEditor editor;
    editor.setLookAndFeel (&laf);
    parent.addAndMakeVisible (editor);
    editor.setBounds (10, 10, 100, 40);

    const auto outlineAt = [&] (float scale)
    {
        const auto image = uitest::snapshot (parent, scale);
        // The middle of the left edge: the first device pixel column of the editor.
        return uitest::pixel (image, juce::roundToInt (10 * scale), juce::roundToInt (30 * scale));
    };

    // Enabled and unfocused, the edge must be close to 0xff969696 (tolerance 12) at both scales.
    for (const float scale : { 1.0f, 2.0f })
        EXPECT_TRUE (uitest::near (outlineAt (scale), juce::Colour (0xff969696), 12)) << scale;

    // Disabled directly or through a parent: no outline, only the black background.
    editor.setEnabled (false);
    EXPECT_TRUE (uitest::near (outlineAt (1.0f), juce::Colours::black)) << "disabled";
    editor.setEnabled (true);
    // isEnabled also consults ancestors, so disabling only the parent must hide the outline as
    // well.
    parent.setEnabled (false);
    EXPECT_TRUE (uitest::near (outlineAt (2.0f), juce::Colours::black)) << "parent disabled";
    parent.setEnabled (true);

    // Focus needs a real window.
    parent.addToDesktop (0);
    parent.setVisible (true);
    editor.grabKeyboardFocus();
    uitest::pump (50);
    // If focus never arrives, a failure is recorded instead of checking the focused colours
    // against an unfocused editor.
    if (editor.hasKeyboardFocus (true))
    {
        EXPECT_TRUE (uitest::near (outlineAt (2.0f), juce::Colour (0xfffafafa), 12)) << "focused";
        // Read-only while focused falls back to the unfocused grey.
        editor.setReadOnly (true);
        EXPECT_TRUE (uitest::near (outlineAt (2.0f), juce::Colour (0xff969696), 12)) << "focused, read-only";
    }
    else
    {
        ADD_FAILURE() << "the editor did not take the keyboard focus";
    }
    // The window is removed and the look-and-feel cleared before parent, editor and laf are
    // destroyed at scope end.
    parent.removeFromDesktop();
    editor.setLookAndFeel (nullptr);
}
