/*
 * Checks how the footer's scale box turns the stored "ui_scaling" setting into the process-wide
 * desktop scale and writes it back. The fixture rewrites or removes the settings file before an
 * editor opens, and reads the result back from disk through a separate PropertiesFile. Stored
 * values 1, 2 and 3 select items 1 to 3 and factors 0.8, 1 and 1.5. Any other value, or no key,
 * falls back to item 2 at 1.0 and is stored as "2". The factor is applied only after the editor
 * has been built and the message loop has run.
 */
#include "tests/ui/shell/EditorTestSupport.h"

#include "ui/shell/UiScaling.h"

namespace
{
using namespace shelltest;

struct SettingsFooterTest : EditorFixture
{
    /** Puts `text` under "ui_scaling" in a fresh settings file, or no key at all. */
    void storeSetting (const juce::String* text)
    {
        // Closed before the delete so the shared settings drop their in-memory copy and read the
        // new file on their next access.
        shared().settings.closeFiles();
        settingsFile().deleteFile();
        if (text != nullptr)
        {
            juce::PropertiesFile file (settingsFile(), shared().settings.getStorageParameters());
            file.setValue ("ui_scaling", *text);
            ASSERT_TRUE (file.save());
        }
    }

    juce::String storedOnDisk()
    {
        // Pending changes are flushed first, so the separate PropertiesFile below sees what is on
        // disk; "<absent>" marks a missing key.
        shared().settings.saveIfNeeded();
        juce::PropertiesFile file (settingsFile(), shared().settings.getStorageParameters());
        return file.getValue ("ui_scaling", "<absent>");
    }
};

TEST_F (SettingsFooterTest, AppliesAndStoresTheStoredChoiceTreatingUnusableValuesAsHundredPercent)
{
    struct Case
    {
        const char* stored; // null: no key
        int selected;
        float scale;
        const char* storedAfter;
    };
    const Case cases[] = {
        { nullptr, 2, 1.0f, "2" }, { "1", 1, 0.8f, "1" },  { "3", 3, 1.5f, "3" }, { "2", 2, 1.0f, "2" },
        { "7", 2, 1.0f, "2" },     { "-1", 2, 1.0f, "2" }, { "0", 2, 1.0f, "2" }, { "abc", 2, 1.0f, "2" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored != nullptr ? c.stored : "absent");
        // Reset before every case, so the check below can tell that building the editor alone did
        // not change the factor.
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        const juce::String text (c.stored != nullptr ? c.stored : "");
        // text outlives the call; a null pointer leaves the fresh file without the key.
        storeSetting (c.stored != nullptr ? &text : nullptr);

        auto editor = openEditor();
        auto& box = editor->getFooter().getScaleBox();
        EXPECT_EQ (box.getSelectedId(), c.selected);
        EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f)
            << "applied only after the editor is built";

        uitest::pump (50);
        // For example, stored "7" ends as item 2 at factor 1.0, with "2" written back to disk.
        EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), c.scale);
        EXPECT_EQ (storedOnDisk(), c.storedAfter);

        // The next editor opens with a choice, never with an empty box.
        editor.reset();
        auto next = openEditor();
        EXPECT_EQ (next->getFooter().getScaleBox().getSelectedId(), c.selected);
    }
}

TEST_F (SettingsFooterTest, AChoiceSetsTheProcessWideScaleAndIsStored)
{
    storeSetting (nullptr);
    auto editor = openEditor();
    // A second processor with its own editor shares the process-wide factor but keeps its own box
    // selection, as the checks after the choice show.
    Quelmira2AudioProcessor other;
    auto* otherEditor = dynamic_cast<Quelmira2AudioProcessorEditor*> (other.createEditorIfNeeded());
    uitest::pump (50);

    editor->getFooter().getScaleBox().setSelectedId (UiScaling::percent150, juce::sendNotificationSync);
    EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.5f);
    EXPECT_EQ (storedOnDisk(), "3");
    // One factor for the whole process (the real window's size at each scale is
    // checked by scripts/screenshots --check); the layout stays in logical
    // pixels, and the other editor's box keeps showing its own item.
    EXPECT_EQ (editor->getWidth(), 1028);
    EXPECT_EQ (otherEditor->getFooter().getScaleBox().getSelectedId(), UiScaling::percent100);

    editor->getFooter().getScaleBox().setSelectedId (UiScaling::percent80, juce::sendNotificationSync);
    EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 0.8f);
    EXPECT_EQ (storedOnDisk(), "1");
}

TEST (UiScaling, MapsStoredValuesAndItemsToFactors)
{
    struct Case
    {
        int stored, id;
        float factor;
    };
    const Case cases[] = { { 1, 1, 0.8f }, { 2, 2, 1.0f },  { 3, 3, 1.5f }, { 0, 2, 1.0f },
                           { 4, 2, 1.0f }, { -1, 2, 1.0f }, { 7, 2, 1.0f } };
    for (const auto& c : cases)
    {
        // Stored values outside 1 to 3 (0, 4, -1, 7) map to item 2, and that item maps to factor
        // 1.0.
        EXPECT_EQ (UiScaling::idFromStored (c.stored), c.id) << c.stored;
        EXPECT_EQ (UiScaling::scaleFactorFor (UiScaling::idFromStored (c.stored)), c.factor) << c.stored;
    }
    EXPECT_EQ (UiScaling::scaleFactorFor (0), 0.0f) << "no item, no factor";
}
} // namespace
