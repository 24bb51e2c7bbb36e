#include "engine/processor/SharedState.h"

#include "engine/processor/UserSettingsFile.h"

namespace
{
template <typename Record>
void bindRecord (Record& record, juce::AudioProcessorValueTreeState* parameters, juce::ApplicationProperties* settings)
{
    record.parameters = parameters;
    record.settings = settings;
}
} // namespace

SharedState::SharedState (juce::AudioProcessorValueTreeState* parameterTree)
{
    bindRecord (autoEQState, parameterTree, &settings);
    bindRecord (noiseReductionState, parameterTree, &settings);
    bindRecord (compressorState, parameterTree, &settings);
    bindRecord (limiterState, parameterTree, &settings);
    settings.setStorageParameters (settingsOptions());
    parameters = parameterTree;
}

juce::PropertiesFile::Options SharedState::settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Quelmira2";
    options.filenameSuffix = ".settings";
    options.folderName = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile ("Kelvarro")
                             .getChildFile ("Pellimor")
                             .getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::PropertiesFile* SharedState::getUserSettings()
{
    if (! userSettingsChecked)
    {
        UserSettingsFile::setAsideIfUnreadable (settingsOptions().getDefaultFile());
        userSettingsChecked = true;
    }
    return settings.getUserSettings();
}

void SharedState::publishSpeechProbability (float probability) noexcept
{
    vadProbability = probability;
    limiterState.vadProbability = probability;
    compressorState.vadProbability = probability;
    autoEQState.vadProbability = probability;
}

void SharedState::publishInputLoudness (const LoudnessReading& reading) noexcept
{
    inputLoudness = reading.shortTerm;
    limiterState.inputLoudness = reading.shortTerm;
    compressorState.inputLoudness = reading.shortTerm;
    if (reading.range.has_value())
    {
        inputLoudnessRange = *reading.range;
        limiterState.inputLoudnessRange = *reading.range;
        compressorState.inputLoudnessRange = *reading.range;
    }
}

void SharedState::publishOutputLoudness (const LoudnessReading& reading) noexcept
{
    outputLoudness = reading.shortTerm;
    limiterState.outputLoudness = reading.shortTerm;
    compressorState.outputLoudness = reading.shortTerm;
    limiterState.newLoudnessValue = true;
    if (reading.range.has_value())
    {
        outputLoudnessRange = *reading.range;
        limiterState.outputLoudnessRange = *reading.range;
        compressorState.outputLoudnessRange = *reading.range;
    }
}

void SharedState::requestReset() noexcept
{
    publishInputLoudness (noMeasurement);
    publishOutputLoudness (noMeasurement);

    autoEQState.resetRequested = true;
    autoEQState.displayResetRequested = true;
    noiseReductionState.resetRequested = true;
    noiseReductionState.displayResetRequested = true;
    compressorState.resetRequested = true;
    compressorState.displayResetRequested = true;
    limiterState.resetRequested = true;
    limiterState.displayResetRequested = true;
}

void SharedState::setLoadingState (bool loading) noexcept
{
    isLoadingState = loading;
    autoEQState.isLoadingState = loading;
    noiseReductionState.isLoadingState = loading;
    compressorState.isLoadingState = loading;
    limiterState.isLoadingState = loading;
}
