#pragma once

#include "engine/processor/Quelmira2AudioProcessor.h"
#include "tests/ui/support/UiTestRig.h"
#include "ui/Quelmira2AudioProcessorEditor.h"

#include <memory>

namespace shelltest
{
/** The frame's content editor (the child that is neither its switch nor its
    title), or null when it has none: a failure for any of the editor's frames. */
inline juce::Component* contentOf (ModuleEditor& frame)
{
    for (auto* child : frame.getChildren())
        if (child != &frame.getEnableSwitch() && dynamic_cast<juce::Label*> (child) == nullptr)
            return child;
    return nullptr;
}

inline juce::Label* titleOf (ModuleEditor& frame)
{
    for (auto* child : frame.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

/** A processor with its user settings in a temporary folder, and editors
    made the way a host makes them (through createEditor). */
struct EditorFixture : uitest::ProcessorFixture
{
    EditorFixture()
    {
        settingsFolder.createDirectory();
        auto options = SharedState::settingsOptions();
        options.folderName = settingsFolder.getFullPathName();
        shared().settings.setStorageParameters (options);
    }

    ~EditorFixture() override
    {
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        settingsFolder.deleteRecursively();
    }

    /** Closes an editor as a host does: tells the processor, then deletes it. */
    struct Closer
    {
        juce::AudioProcessor* owner;
        void operator() (Quelmira2AudioProcessorEditor* editor) const
        {
            owner->editorBeingDeleted (editor);
            delete editor;
        }
    };
    using EditorPtr = std::unique_ptr<Quelmira2AudioProcessorEditor, Closer>;

    EditorPtr openEditor()
    {
        auto* editor = dynamic_cast<Quelmira2AudioProcessorEditor*> (processor.createEditorIfNeeded());
        return EditorPtr (editor, Closer { &processor });
    }

    juce::File settingsFile() const { return settingsFolder.getChildFile ("Quelmira2.settings"); }

    const juce::File settingsFolder { juce::File::createTempFile ("quelmira-settings") };
};
} // namespace shelltest
