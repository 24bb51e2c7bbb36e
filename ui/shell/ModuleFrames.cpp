/*
 * Builds the four module frames. Each constructor creates the module's content editor and adds it
 * as a child, then binds the inherited enable switch to that module's own "..._enabled" parameter
 * in the record's parameter state. It then sets the title, icon and switch tooltip on the
 * ModuleEditor base. The frames differ only in these values.
 */
#include "ui/shell/ModuleFrames.h"

#include "ui/compressor/CompressorEditor.h"
#include "ui/equaliser/AutoEQEditor.h"
#include "ui/loudness_boost/LimiterEditor.h"
#include "ui/noise_reduction/NoiseReductionEditor.h"

#include "BinaryData.h"

// Every frame is filled in the same order: content, switch binding, title,
// icon (from the process-wide image cache, keyed by the data's address, so a
// second editor decodes nothing), switch tooltip.

NoiseReductionEditorModule::NoiseReductionEditorModule (NoiseReductionState& state)
{
    // The content editor is created first, so it exists and is a child before the switch is bound
    // to the parameter that turns the module on and off.
    content = std::make_unique<NoiseReductionEditor> (&state);
    addAndMakeVisible (*content, -1);
    attachEnableSwitch ("noise_reduction_enabled", *state.parameters);
    titleLabel.setText ("Noise Reduction", juce::dontSendNotification);
    setIcon (juce::ImageCache::getFromMemory (BinaryData::noise_logo_png, BinaryData::noise_logo_pngSize));
    enableSwitch.setTooltip ("Enable/disable Noise Reduction module.");
}

// The title shown for the compressor frame is "Dynamics Control", not its class name; its
// parameter is "compression_enabled".
CompressorEditorModule::CompressorEditorModule (CompressorState& state)
{
    content = std::make_unique<CompressorEditor> (&state);
    addAndMakeVisible (*content, -1);
    attachEnableSwitch ("compression_enabled", *state.parameters);
    titleLabel.setText ("Dynamics Control", juce::dontSendNotification);
    setIcon (juce::ImageCache::getFromMemory (BinaryData::comp_logo_png, BinaryData::comp_logo_pngSize));
    enableSwitch.setTooltip ("Enable/disable Dynamics Control module.");
}

// Shown as "Spectral Correction". Its content editor takes the record by reference, where the
// other three take a pointer.
AutoEQEditorModule::AutoEQEditorModule (AutoEQState& state)
{
    content = std::make_unique<AutoEQEditor> (state);
    addAndMakeVisible (*content, -1);
    attachEnableSwitch ("eq_enabled", *state.parameters);
    titleLabel.setText ("Spectral Correction", juce::dontSendNotification);
    setIcon (juce::ImageCache::getFromMemory (BinaryData::eq_logo_png, BinaryData::eq_logo_pngSize));
    enableSwitch.setTooltip ("Enable/disable Spectral Correction module.");
}

// Shown as "Loudness Boost", with the switch on "limiter_enabled".
LimiterEditorModule::LimiterEditorModule (LimiterState& state)
{
    content = std::make_unique<LimiterEditor> (&state);
    addAndMakeVisible (*content, -1);
    attachEnableSwitch ("limiter_enabled", *state.parameters);
    titleLabel.setText ("Loudness Boost", juce::dontSendNotification);
    setIcon (juce::ImageCache::getFromMemory (BinaryData::level_logo_png, BinaryData::level_logo_pngSize));
    enableSwitch.setTooltip ("Enable/disable Loudness Boost module.");
}
