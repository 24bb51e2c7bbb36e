// libFuzzer target: arbitrary bytes as the user settings file. Reading the
// interface scale must not crash or leak, whatever the file holds.

#include "engine/processor/SharedState.h"
#include "engine/processor/UserSettingsFile.h"

#include <juce_events/juce_events.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static juce::ScopedJuceInitialiser_GUI juceInitialiser;
    static const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quelmira-settings-fuzz");
    folder.createDirectory();

    auto options = SharedState::settingsOptions();
    options.folderName = folder.getFullPathName();
    const auto file = options.getDefaultFile();
    file.replaceWithData (data, size);
    UserSettingsFile::setAsideIfUnreadable (file);

    juce::PropertiesFile properties (options);
    [[maybe_unused]] volatile int scale = properties.getIntValue ("ui_scaling", 2);
    return 0;
}
