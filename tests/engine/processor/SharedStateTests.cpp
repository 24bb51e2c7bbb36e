/*
 * These tests check the state object that all processing stages share and the settings file kept
 * beside it. A SharedState built with a null argument must come up with fixed defaults: a 48 kHz
 * rate in every stage, raised change flags, display ranges, and spectrum rings that already exist
 * before any preparation. requestReset must publish a silent -80 reading and raise every stage's
 * reset flags. The settings options must keep values across two separate stores, and
 * UserSettingsFile::setAsideIfUnreadable must move a damaged file out of the way while leaving a
 * readable one in place.
 */
#include "engine/processor/SharedState.h"
#include "engine/processor/UserSettingsFile.h"

#include <gtest/gtest.h>

TEST (SharedState, StartsWithThePublishedDefaults)
{
    // A null argument is enough here, since every check reads only values the constructor sets.
    SharedState state (nullptr);
    EXPECT_EQ (state.sampleRate, 48000.0f);
    EXPECT_EQ (state.autoEQState.sampleRate, 48000.0f);
    EXPECT_EQ (state.noiseReductionState.sampleRate, 48000.0f);
    EXPECT_EQ (state.compressorState.sampleRate, 48000.0f);
    EXPECT_EQ (state.limiterState.sampleRate, 48000.0f);
    // The three change flags start raised rather than cleared.
    EXPECT_TRUE (state.autoEQState.bandsChanged);
    EXPECT_TRUE (state.compressorState.curveChanged);
    EXPECT_TRUE (state.limiterState.gainChanged);
    EXPECT_EQ (state.autoEQState.selectedBand, -1);
    EXPECT_EQ (state.autoEQState.displayMaxDb, 5.0f);
    EXPECT_EQ (state.autoEQState.displayMinDb, -15.0f);
    EXPECT_EQ (state.noiseReductionState.displaySmoothing, 0.12f);
    EXPECT_EQ (state.noiseReductionState.fftSize, 2048.0f);
    EXPECT_EQ (state.compressorState.estimatedThreshold, -15.0f);
    EXPECT_EQ (state.compressorState.estimatedRatio, 1.0f);
    EXPECT_EQ (state.compressorState.displayFloor, -80.0f);
    // The limiter meters are atomics, so they are read through load() and start at the same -80
    // floor as the compressor display.
    EXPECT_EQ (state.limiterState.inputLevel.load(), -80.0f);
    EXPECT_EQ (state.limiterState.outputLevel.load(), -80.0f);
    EXPECT_EQ (state.vadProbability, 0.0f);
    EXPECT_FALSE (state.isLoadingState);
    EXPECT_FALSE (state.limiterState.newLoudnessValue);
    // The compressor stage holds a pointer to the owning state's settings object rather than a
    // settings object of its own.
    EXPECT_EQ (state.compressorState.settings, &state.settings);
}

TEST (SharedState, SpectrumRingsAreUsableBeforeThePreparation)
{
    SharedState state (nullptr);
    auto& nr = state.noiseReductionState;
    // The rings get their sizes at construction: 334-value input blocks, two output blocks and
    // five gain blocks.
    EXPECT_EQ (nr.inputSpectrumFifo.getBlockLength(), 334);
    EXPECT_EQ (nr.outputSpectrumFifo.getNumBlocks(), 2);
    EXPECT_EQ (nr.gainFifo.getNumBlocks(), 5);
    std::vector<float> spectrum (334, 1.0f);
    // Nothing has been pushed yet, so pop reports failure instead of handing back stale data.
    EXPECT_FALSE (nr.inputSpectrumFifo.pop (spectrum.data()));
}

TEST (SharedState, ResetButtonPublishesNoMeasurementAndRaisesEveryRequest)
{
    SharedState state (nullptr);
    // One reset call must write -80 to all five loudness readings and raise the new-value flag
    // along with both reset flags of each of the four stages.
    state.requestReset();
    EXPECT_EQ (state.inputLoudness, -80.0f);
    EXPECT_EQ (state.outputLoudness, -80.0f);
    EXPECT_EQ (state.limiterState.inputLoudness, -80.0f);
    EXPECT_EQ (state.limiterState.outputLoudness, -80.0f);
    EXPECT_EQ (state.compressorState.outputLoudness, -80.0f);
    EXPECT_TRUE (state.limiterState.newLoudnessValue);
    EXPECT_TRUE (state.autoEQState.resetRequested && state.autoEQState.displayResetRequested);
    EXPECT_TRUE (state.noiseReductionState.resetRequested && state.noiseReductionState.displayResetRequested);
    EXPECT_TRUE (state.compressorState.resetRequested && state.compressorState.displayResetRequested);
    EXPECT_TRUE (state.limiterState.resetRequested && state.limiterState.displayResetRequested);
}

TEST (SharedState, SettingsStoreKeepsTheInterfaceScaleInItsFile)
{
    auto options = SharedState::settingsOptions();
    // Only the last two path components are checked, because the leading part of the folder
    // depends on the user's machine.
    EXPECT_TRUE (options.folderName.endsWith (juce::File::getSeparatorString() + juce::String ("Kelvarro")
                                              + juce::File::getSeparatorString() + "Pellimor"));
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);

    // Same options, but in a scratch folder instead of the user's own.
    const auto folder = juce::File::createTempFile ("settings");
    // createTempFile only picks an unused name, and the store creates the folder when it saves.
    options.folderName = folder.getFullPathName();
    {
        juce::ApplicationProperties properties;
        properties.setStorageParameters (options);
        properties.getUserSettings()->setValue ("ui_scaling", 3);
        // saveIfNeeded writes at once, without waiting the 3000 ms save delay.
        properties.saveIfNeeded();
    }
    // The file name comes from the options, so this checks where the value landed on disk.
    EXPECT_TRUE (folder.getChildFile ("Quelmira2.settings").existsAsFile());
    {
        juce::ApplicationProperties properties;
        properties.setStorageParameters (options);
        // A second, separate store with the same options reads the value back from the file.
        EXPECT_EQ (properties.getUserSettings()->getIntValue ("ui_scaling"), 3);
    }
    folder.deleteRecursively();
}

TEST (SharedState, DamagedSettingsFileIsSetAsideBeforeTheStoreReadsIt)
{
    const auto folder = juce::File::createTempFile ("settings");
    folder.createDirectory();
    const auto file = folder.getChildFile ("Quelmira2.settings");

    file.replaceWithText (
        R"(<?xml version="1.0" encoding="UTF-8"?><PROPERTIES><VALUE name="ui_scaling" val="3"/></PROPERTIES>)");
    // A well-formed file returns false and stays where it is.
    EXPECT_FALSE (UserSettingsFile::setAsideIfUnreadable (file));
    EXPECT_TRUE (file.existsAsFile());

    // Invalid UTF-8, and a processing instruction followed by text (which once
    // kept the XML reader busy forever).
    const char invalidUtf8[] = "<?xml version=\"1.0\"?><PROPERTIES><VAL\xf5\xf5\xf5\xf5"
                               "E name=\"ui_scaling\"/></PROPERTIES>";
    const char endless[] = "<?\?><PROPERTIES><?\?>r";
    // Both damaged inputs go through the same file name, and each must come out renamed with the
    // ".unreadable" suffix.
    for (const juce::MemoryBlock& damaged : { juce::MemoryBlock (invalidUtf8, sizeof (invalidUtf8) - 1),
                                              juce::MemoryBlock (endless, sizeof (endless) - 1) })
    {
        file.replaceWithData (damaged.getData(), damaged.getSize());
        // True means the file was moved aside, so the name is free when the store later opens it.
        EXPECT_TRUE (UserSettingsFile::setAsideIfUnreadable (file));
        EXPECT_FALSE (file.existsAsFile());
        EXPECT_TRUE (folder.getChildFile ("Quelmira2.settings.unreadable").existsAsFile());
    }
    folder.deleteRecursively();
}
