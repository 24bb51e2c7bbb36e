#include "engine/compressor/CompressorProcessor.h"

#include "engine/processor/Gates.h"

#include <algorithm>
#include <cmath>

using Param = ParameterLayout::Param;

CompressorProcessor::CompressorProcessor (CompressorState& s)
    : state (&s),
      compressor (s),
      bypassSource (ParameterHandle (*s.parameters, Param::bypass).raw()),
      enabledParameter (*s.parameters, Param::compressionEnabled),
      staticParameter (*s.parameters, Param::compressorStatic)
{
    compressor.bindParameters();
}

void CompressorProcessor::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    const auto rate = (float) processSpec.sampleRate;
    compressor.setSampleRate (rate);
    compressor.updateCoefficients();
    compressor.updateMakeUp();
    levelSmoothingCoefficient = Dynamics::smoothingCoefficient (levelSmoothingMs, rate);
    // 128 samples at 48 kHz, the same time span at other rates.
    decimation = juce::jmax (1, (int) (processSpec.sampleRate * 128.0 / 48000.0));
}

void CompressorProcessor::reset() noexcept
{
    levelHistory.fill (0.0f);
    levelHistoryWrite = 0;
    levelHistoryCount = 0;
    binHistory.fill (0.0f);
    binHistoryWrite = 0;
    levelHistogram.fill (0.0f);

    if (staticParameter.isOff())
    {
        compressor.setThreshold (-15.0f);
        compressor.setRatio (1.0f);
    }
}

void CompressorProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (state->resetRequested)
    {
        reset();
        state->resetRequested = false;
    }

    const bool active = bypassSource->load (std::memory_order_relaxed) < 0.5f && enabledParameter.isOn();
    const bool estimating =
        active && staticParameter.isOff() && (double) state->vadProbability > SpeechGate::estimation;
    auto& block = context.getOutputBlock();

    if (! estimating || block.getNumChannels() == 0)
    {
        if (active)
            compressor.process (context);
        return;
    }

    // The estimate and the gain computer read the same input levels: measure once.
    const int numSamples = (int) block.getNumSamples();
    const float k = levelSmoothingCoefficient;
    float levels[Compressor::maxChunk];
    for (int start = 0; start < numSamples; start += Compressor::maxChunk)
    {
        const int count = juce::jmin (Compressor::maxChunk, numSamples - start);
        const auto chunk = block.getSubBlock ((size_t) start, (size_t) count);
        Dynamics::measureLevels (chunk, levels);

        for (int n = 0; n < count; ++n)
        {
            ++sampleCounter;
            smoothedLevelDb = Dynamics::smooth (smoothedLevelDb, levels[n], k);

            // ">=": a preparation for a lower rate may leave the counter above
            // the new period; "==" would then wait for the int to wrap around.
            if (sampleCounter >= decimation)
            {
                sampleCounter = 0;
                updateEstimate();
            }
        }

        compressor.processChunk (chunk, levels, start);
    }
}

void CompressorProcessor::updateEstimate() noexcept
{
    const float level = smoothedLevelDb;

    levelHistory[(size_t) levelHistoryWrite] = level;
    if (++levelHistoryWrite == levelHistorySize)
        levelHistoryWrite = 0;
    if (levelHistoryCount < levelHistorySize)
        ++levelHistoryCount;

    const int rounded = (int) std::round (-level);
    const int bin = rounded < 0 ? 0 : std::min (rounded, histogramBins - 1);
    levelHistogram[(size_t) bin] += 1.0f;

    if (++binHistoryWrite == binHistorySize)
        binHistoryWrite = 0;
    binHistory[(size_t) binHistoryWrite] = (float) bin;

    // The slot after the newest holds the entry written binHistoryLength - 1
    // updates ago: it leaves the histogram, which so counts the newest 4095.
    int expired = binHistoryWrite - binHistoryLength + 1;
    if (expired < 0)
        expired += binHistorySize;
    auto& expiredCount = levelHistogram[(size_t) binHistory[(size_t) expired]];
    expiredCount = std::max (expiredCount - 1.0f, 0.0f);

    // Mode: the most common level (the loudest wins a tie). Peak: the loudest
    // level met more than five times.
    const auto modeBin =
        (int) (std::max_element (levelHistogram.begin(), levelHistogram.end()) - levelHistogram.begin());
    const float mode = (float) -modeBin;
    float peak = -80.0f;
    for (int i = 0; i < histogramBins; ++i)
    {
        if (levelHistogram[(size_t) i] > 5.0f)
        {
            peak = (float) -i;
            break;
        }
    }

    // Four partial sums keep the additions independent (this runs hundreds of times a second).
    double sums[4] {};
    int i = 0;
    for (; i + 4 <= levelHistoryCount; i += 4)
        for (int j = 0; j < 4; ++j)
            sums[j] += levelHistory[(size_t) (i + j)];
    for (; i < levelHistoryCount; ++i)
        sums[0] += levelHistory[(size_t) i];
    const double sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    const float mean = levelHistoryCount > 0 ? (float) (sum / levelHistoryCount) : 0.0f;

    const float threshold = mean - 7.0f;
    compressor.setThreshold (threshold);
    state->curveChanged = true;
    state->estimatedThreshold = threshold;

    const float target = juce::jlimit (1.0f, 3.0f, (peak - mode) * 0.25f);
    ratioEstimate = (float) ((double) (0.001f * target) + 0.999 * (double) ratioEstimate);
    compressor.setRatio (ratioEstimate);
    state->estimatedRatio = ratioEstimate;
    state->curveChanged = true;
}
