#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Reading and writing WAV files for the renderer and the tests. */
namespace WavIO
{
struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

/** False when the file is missing or not a readable WAV file. */
bool read (const juce::File& file, Audio& audio);
/** Writes 32-bit float WAV; false on failure. */
bool write (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate);
} // namespace WavIO
