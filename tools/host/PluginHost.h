#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** A minimal VST3 host on JUCE's hosting code, used by the command-line renderer
    and by the host-level tests. Everything runs on the calling (message) thread. */
namespace PluginHost
{
/** Keeps JUCE's message manager alive for the life of the host. */
struct Session
{
    juce::ScopedJuceInitialiser_GUI juce;
};

/** Loads the first plug-in of a .vst3 bundle (the bundle folder; on Windows also
    the module file inside it); null with a reason on failure. */
std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate, int blockSize,
                                                 juce::String& error);

/** Runs the message loop for a while so that asynchronous notifications from the
    plug-in (latency changes, parameter echoes) reach the host side. */
void pumpMessages (int milliseconds);

/** The ID under which a VST3 host sees the plug-in parameter parameterID. */
juce::String vst3ParameterID (const juce::String& parameterID);

/** The host-side parameter for a plug-in parameter ID (or its VST3 ID), or null. */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& parameterID);
juce::String getParameterID (juce::AudioProcessorParameter& parameter);

/** Sets a parameter from a value in its own units (e.g. -20 for a threshold in dB),
    as a host's generic editor would. False when the ID is unknown. */
bool setParameter (juce::AudioPluginInstance& plugin, const juce::String& parameterID, float plainValue);

/** The parameter's value in its own units, parsed from its text. */
float getParameter (juce::AudioPluginInstance& plugin, const juce::String& parameterID);

/** Processes input (channels must match the plug-in's layout) in host blocks of
    blockSize samples and returns the output, same length, still delayed by the
    plug-in's latency. */
juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                 int blockSize);

/** The plug-in's own state chunk inside a state saved by this host. */
juce::MemoryBlock componentState (const juce::MemoryBlock& hostState);

/** Prepares the plug-in for a channel count (1 or 2) with a matching layout. */
bool prepare (juce::AudioPluginInstance& plugin, int numChannels, double sampleRate, int blockSize);
} // namespace PluginHost
