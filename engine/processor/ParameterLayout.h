#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace ParameterLayout
{
enum class Kind
{
    automatableSwitch,
    automatableFloat,
    fixedFloat,  // not automatable
    modeSwitch   // not automatable, meta
};

/** One row of the host-visible parameter table. */
struct Row
{
    const char* id;
    const char* name;
    Kind kind;
    float start, end, step, defaultValue;
};

/** The 26 parameters in host order. The equaliser band gains are in decibels. */
inline constexpr std::array<Row, 26> rows { {
    { "bypass", "Bypass", Kind::automatableSwitch, 0, 1, 1, 0 },
    { "noise_reduction_enabled", "Enable Noise Reduction", Kind::automatableSwitch, 0, 1, 1, 1 },
    { "compression_enabled", "Enable Compression", Kind::automatableSwitch, 0, 1, 1, 1 },
    { "eq_enabled", "Enable Equalizer", Kind::automatableSwitch, 0, 1, 1, 1 },
    { "limiter_enabled", "Enable Loudness Boost", Kind::automatableSwitch, 0, 1, 1, 1 },
    { "noise_reduction", "Noise Reduction Amount", Kind::automatableFloat, 0, 50, 1, 12 },
    { "eq_band1_freq", "EQ Band1 Frequency", Kind::fixedFloat, 100, 300, 1, 150 },
    { "eq_band2_freq", "EQ Band2 Frequency", Kind::fixedFloat, 300, 3000, 1, 800 },
    { "eq_band3_freq", "EQ Band3 Frequency", Kind::fixedFloat, 3000, 8000, 1, 6000 },
    { "eq_band1_gain", "EQ Band1 Gain", Kind::fixedFloat, -15, 5, 0.01f, 0 },
    { "eq_band2_gain", "EQ Band2 Gain", Kind::fixedFloat, -15, 5, 0.01f, 0 },
    { "eq_band3_gain", "EQ Band3 Gain", Kind::fixedFloat, -15, 5, 0.01f, 0 },
    { "eq_band1_quality", "EQ Band1 Q", Kind::fixedFloat, 0.5f, 1, 0.01f, 0.7f },
    { "eq_band2_quality", "EQ Band2 Q", Kind::fixedFloat, 0.5f, 8, 0.01f, 0.7f },
    { "eq_band3_quality", "EQ Band3 Q", Kind::fixedFloat, 0.5f, 1, 0.01f, 0.7f },
    { "eq_makeup", "EQ Make-Up", Kind::fixedFloat, 0, 12, 0.01f, 0 },
    { "eq_static", "EQ Static Mode", Kind::modeSwitch, 0, 1, 1, 0 },
    { "compressor_ratio", "Compressor Ratio", Kind::fixedFloat, 1, 6, 0.01f, 1 },
    { "compressor_threshold", "Compressor Threshold", Kind::fixedFloat, -80, 0, 0.1f, -15 },
    { "compressor_knee", "Compressor Knee", Kind::fixedFloat, 2, 50, 1, 32 },
    { "compressor_attack", "Compressor Attack", Kind::fixedFloat, 1, 500, 0.1f, 20 },
    { "compressor_release", "Compressor Release", Kind::fixedFloat, 1, 500, 0.1f, 100 },
    { "compressor_static", "Compressor Static Mode", Kind::modeSwitch, 0, 1, 1, 0 },
    { "loudness_gain", "Loudness Boost Gain", Kind::fixedFloat, -30, 30, 0.1f, 0 },
    { "loudness_lufs", "Loudness Boost Target LUFS", Kind::fixedFloat, -30, -12, 0.1f, -18 },
    { "loudness_static", "Loudness Boost Static Mode", Kind::modeSwitch, 0, 1, 1, 1 },
} };

/** Thread that creates the processor. The parameters in host order. */
juce::AudioProcessorValueTreeState::ParameterLayout create();
} // namespace ParameterLayout
