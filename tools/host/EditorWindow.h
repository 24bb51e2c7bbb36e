#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Opens a hosted plug-in's editor in a real desktop window while audio runs
    through the plug-in, and captures the window as a person would see it. */
namespace EditorWindow
{
struct Options
{
    juce::AudioBuffer<float> audio;  // played (looped) through the plug-in while the editor is open
    double sampleRate = 48000.0;
    int blockSize = 512;
    double seconds = 6.0;            // audio run before the capture
    float hostScale = 1.0f;          // the host's content scale (display scale)
    juce::File screenshot;           // PNG written when set
    bool keepOpen = false;           // run until the process is ended instead of capturing
};

/** Message thread; needs an X display. Returns false with a reason on failure. */
bool run (juce::AudioPluginInstance& plugin, const Options& options, juce::String& error);
} // namespace EditorWindow
