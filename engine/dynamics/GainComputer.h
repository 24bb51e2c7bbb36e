#pragma once

#include "engine/processor/RelaxedAtomic.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

/** The pieces the compressor and the loudness boost's limiter share: the
    per-sample level they measure, the soft-knee static curve, the attack and
    release smoothing of the gain reduction, and the one-pole meters. */
namespace Dynamics
{
/** Samples per chunk whose levels are measured ahead. */
inline constexpr int maxChunk = 64;

/** Per-sample level in dB: mean absolute value over the channels, floored at -90 dB. */
float levelDb (double sumOfMagnitudes, int numChannels) noexcept;

/** levelDb of count sums at once (any count): the same values within 2e-5 dB,
    in a loop the compiler can vectorise instead of one library call per sample. */
void levelsDb (const double* sumsOfMagnitudes, int count, int numChannels, float* levels) noexcept;

/** Audio thread. levelDb of each sample of a block of at most maxChunk samples. */
void measureLevels (const juce::dsp::AudioBlock<float>& block, float* levels) noexcept;

/** The output level of the static curve (before make-up) for an input level,
    with the given settings (dB): unity below the knee, 1:ratio above it, a
    quadratic over the knee width joining the two. */
float staticCurve (float levelDb, float thresholdDb, float kneeDb, float ratio) noexcept;

/** One-pole coefficient for a time constant in ms. */
float smoothingCoefficient (float timeMs, float sampleRate) noexcept;

/** 10^(dB / 20). */
inline float decibelsToGain (float db) noexcept
{
    return std::exp (db * 0.115129254649702284f);
}

/** decibelsToGain (-reductionsDb[n]) of count reductions at once (any count),
    within 3e-7 of it relative; NaN stays NaN. Four at a time on x86-64. */
void reductionGains (const float* reductionsDb, int count, float* gains) noexcept;

/** One step of a one-pole smoother with coefficient k: (1 - k) x + k y. */
inline float smooth (float previous, float input, float k) noexcept
{
    return (1.0f - k) * input + k * previous;
}

/** Feed-forward gain computer: the static curve's reduction of each level,
    smoothed with the attack coefficient while it grows and the release
    coefficient while it shrinks. Audio thread only. */
class GainComputer
{
public:
    /** Settings of one block: a consistent snapshot taken by the caller. */
    struct Settings
    {
        float thresholdDb, kneeDb, ratio, attack, release;
    };

    /** The smoothed gain reduction (dB, positive) after one more level. */
    float next (float level, const Settings& s) noexcept
    {
        const float reduction = level - staticCurve (level, s.thresholdDb, s.kneeDb, s.ratio);
        const float a = reductionDb > reduction ? s.release : s.attack;
        reductionDb = smooth (reductionDb, reduction, a);
        return reductionDb;
    }

    float getReductionDb() const noexcept { return reductionDb; }

    /** Sets the smoothed reduction, for a step taken outside the smoothing (an
        instant attack); later levels carry on from it with the usual smoothing. */
    void setReductionDb (float newReductionDb) noexcept { reductionDb = newReductionDb; }

private:
    float reductionDb = 0.0f;
};

/** The attack, release and level-meter coefficients of one sample rate. Any
    thread that changes a time or the rate recomputes them; the audio thread
    reads them once per block. */
struct Coefficients
{
    /** Any thread. */
    void update (float attackMs, float releaseMs, float meterMs, float sampleRate) noexcept
    {
        attack = smoothingCoefficient (attackMs, sampleRate);
        release = smoothingCoefficient (releaseMs, sampleRate);
        meter = smoothingCoefficient (meterMs, sampleRate);
    }

    /** The gain computer's settings for one block with these coefficients. */
    GainComputer::Settings settings (float thresholdDb, float kneeDb, float ratio) const noexcept
    {
        return { thresholdDb, kneeDb, ratio, attack, release };
    }

    RelaxedAtomic<float> attack { 1.0f };
    RelaxedAtomic<float> release { 1.0f };
    RelaxedAtomic<float> meter { 1.0f };
};
} // namespace Dynamics
