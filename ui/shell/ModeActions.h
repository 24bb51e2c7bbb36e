#pragma once

#include "engine/processor/AutoEQState.h"
#include "engine/processor/CompressorState.h"
#include "engine/processor/LimiterState.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The Freeze and Automatic buttons of the three modules that estimate their
    own settings. Freeze turns the module's static-mode parameter on (the engine
    then copies its current estimates into the settings), Automatic turns it
    off. Nothing else: the panels swap their visible controls on their own timer
    once they see the new value.

    Message thread, from a button click. The parameter is looked up on every
    call, set as one plain host-notified change without a change gesture (a mode
    switch is not a continuous edit), and set even when it already holds the
    value, so a second Freeze before the panel's next tick is harmless. */
namespace ModeActions
{
inline constexpr const char* eqStaticId = "eq_static";
inline constexpr const char* compressorStaticId = "compressor_static";
inline constexpr const char* loudnessStaticId = "loudness_static";

/** Sets `staticParameterId` of `parameters` to static (1) or automatic (0). A
    missing parameter is ignored. */
void setStaticMode (juce::AudioProcessorValueTreeState& parameters, const juce::String& staticParameterId,
                    bool isStatic);

void freeze (AutoEQState& record);
void startAutomatic (AutoEQState& record);
void freeze (CompressorState& record);
void startAutomatic (CompressorState& record);
void freeze (LimiterState& record);
void startAutomatic (LimiterState& record);
} // namespace ModeActions
