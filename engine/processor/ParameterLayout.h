#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>

namespace ParameterLayout
{
enum class Kind
{
    automatableSwitch,
    automatableFloat,
    fixedFloat, // not automatable
    modeSwitch  // not automatable, meta
};

/** The parameters by name, in host order: the index of each one's row. */
enum class Param
{
    bypass,
    noiseReductionEnabled,
    compressionEnabled,
    eqEnabled,
    limiterEnabled,
    noiseReduction,
    eqBand1Frequency,
    eqBand2Frequency,
    eqBand3Frequency,
    eqBand1Gain,
    eqBand2Gain,
    eqBand3Gain,
    eqBand1Quality,
    eqBand2Quality,
    eqBand3Quality,
    eqMakeUp,
    eqStatic,
    compressorRatio,
    compressorThreshold,
    compressorKnee,
    compressorAttack,
    compressorRelease,
    compressorStatic,
    loudnessGain,
    loudnessTarget,
    loudnessStatic,
};

inline constexpr int numParameters = 26;
static_assert ((int) Param::loudnessStatic + 1 == numParameters);

/** One row of the host-visible parameter table. */
struct Row
{
    Param param;
    const char* id;
    const char* name;
    Kind kind;
    float start, end, step, defaultValue;
};

/** The 26 parameters in host order. The equaliser band gains are in decibels. */
inline constexpr std::array<Row, numParameters> rows { {
    { Param::bypass, "bypass", "Bypass", Kind::automatableSwitch, 0, 1, 1, 0 },
    { Param::noiseReductionEnabled, "noise_reduction_enabled", "Enable Noise Reduction", Kind::automatableSwitch, 0, 1,
      1, 1 },
    { Param::compressionEnabled, "compression_enabled", "Enable Compression", Kind::automatableSwitch, 0, 1, 1, 1 },
    { Param::eqEnabled, "eq_enabled", "Enable Equalizer", Kind::automatableSwitch, 0, 1, 1, 1 },
    { Param::limiterEnabled, "limiter_enabled", "Enable Loudness Boost", Kind::automatableSwitch, 0, 1, 1, 1 },
    { Param::noiseReduction, "noise_reduction", "Noise Reduction Amount", Kind::automatableFloat, 0, 50, 1, 12 },
    { Param::eqBand1Frequency, "eq_band1_freq", "EQ Band1 Frequency", Kind::fixedFloat, 100, 300, 1, 150 },
    { Param::eqBand2Frequency, "eq_band2_freq", "EQ Band2 Frequency", Kind::fixedFloat, 300, 3000, 1, 800 },
    { Param::eqBand3Frequency, "eq_band3_freq", "EQ Band3 Frequency", Kind::fixedFloat, 3000, 8000, 1, 6000 },
    { Param::eqBand1Gain, "eq_band1_gain", "EQ Band1 Gain", Kind::fixedFloat, -15, 5, 0.01f, 0 },
    { Param::eqBand2Gain, "eq_band2_gain", "EQ Band2 Gain", Kind::fixedFloat, -15, 5, 0.01f, 0 },
    { Param::eqBand3Gain, "eq_band3_gain", "EQ Band3 Gain", Kind::fixedFloat, -15, 5, 0.01f, 0 },
    { Param::eqBand1Quality, "eq_band1_quality", "EQ Band1 Q", Kind::fixedFloat, 0.5f, 1, 0.01f, 0.7f },
    { Param::eqBand2Quality, "eq_band2_quality", "EQ Band2 Q", Kind::fixedFloat, 0.5f, 8, 0.01f, 0.7f },
    { Param::eqBand3Quality, "eq_band3_quality", "EQ Band3 Q", Kind::fixedFloat, 0.5f, 1, 0.01f, 0.7f },
    { Param::eqMakeUp, "eq_makeup", "EQ Make-Up", Kind::fixedFloat, 0, 12, 0.01f, 0 },
    { Param::eqStatic, "eq_static", "EQ Static Mode", Kind::modeSwitch, 0, 1, 1, 0 },
    { Param::compressorRatio, "compressor_ratio", "Compressor Ratio", Kind::fixedFloat, 1, 6, 0.01f, 1 },
    { Param::compressorThreshold, "compressor_threshold", "Compressor Threshold", Kind::fixedFloat, -80, 0, 0.1f, -15 },
    { Param::compressorKnee, "compressor_knee", "Compressor Knee", Kind::fixedFloat, 2, 50, 1, 32 },
    { Param::compressorAttack, "compressor_attack", "Compressor Attack", Kind::fixedFloat, 1, 500, 0.1f, 20 },
    { Param::compressorRelease, "compressor_release", "Compressor Release", Kind::fixedFloat, 1, 500, 0.1f, 100 },
    { Param::compressorStatic, "compressor_static", "Compressor Static Mode", Kind::modeSwitch, 0, 1, 1, 0 },
    { Param::loudnessGain, "loudness_gain", "Loudness Boost Gain", Kind::fixedFloat, -30, 30, 0.1f, 0 },
    { Param::loudnessTarget, "loudness_lufs", "Loudness Boost Target LUFS", Kind::fixedFloat, -30, -12, 0.1f, -18 },
    { Param::loudnessStatic, "loudness_static", "Loudness Boost Static Mode", Kind::modeSwitch, 0, 1, 1, 1 },
} };

namespace detail
{
    constexpr bool rowsFollowTheirNames() noexcept
    {
        for (int i = 0; i < numParameters; ++i)
            if ((int) rows[(size_t) i].param != i)
                return false;
        return true;
    }
} // namespace detail
static_assert (detail::rowsFollowTheirNames(), "every row stands at the index of its Param");

/** The row of a parameter. */
constexpr const Row& row (Param p) noexcept
{
    return rows[(size_t) p];
}
/** The string ID of a parameter, as hosts, states and editor attachments see it. */
constexpr const char* idOf (Param p) noexcept
{
    return row (p).id;
}
/** The parameter with this string ID, if any. Any thread; not for the audio thread. */
std::optional<Param> find (const juce::String& id) noexcept;

/** Thread that creates the processor. The parameters in host order. */
juce::AudioProcessorValueTreeState::ParameterLayout create();
} // namespace ParameterLayout
