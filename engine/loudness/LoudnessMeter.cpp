#include "engine/loudness/LoudnessMeter.h"

#include <algorithm>
#include <cmath>

namespace
{
SecondOrderIIRFilter makeFilter (const SecondOrderIIRFilter::Coefficients& c)
{
    return { c.b0, c.b1, c.b2, c.a1, c.a2 };
}

/** Steps per second: the hint raised to a multiple of 10 that divides the
    rate, so that steps, 100 ms gating intervals and the 3 s window are whole
    numbers of samples. Falls back to 10 when no such multiple exists below
    half the rate. */
int chooseUpdateRate (double sampleRate, int rateHint)
{
    int rate = rateHint < 10 ? 10 : ((rateHint + 9) / 10) * 10;
    const int samples = (int) sampleRate;
    while (samples % rate != 0)
    {
        rate += 10;
        if (rate > sampleRate * 0.5)
            return 10;
    }
    return rate;
}
} // namespace

LoudnessMeter::LoudnessMeter()
    : measureBuffer (2, 2048),
      shelfFilter (makeFilter (shelfCoefficients48k)),
      highPassFilter (makeFilter (highPassCoefficients48k))
{
    prepare (44100.0, 2, 512, 20);
}

void LoudnessMeter::prepare (double sampleRate, int numChannels, int maximumBlockSize, int rateHint)
{
    numChannels = juce::jmax (0, numChannels);
    maximumBlockSize = juce::jmax (0, maximumBlockSize);
    if (measureBuffer.getNumChannels() != numChannels || measureBuffer.getNumSamples() != maximumBlockSize)
        measureBuffer.setSize (numChannels, maximumBlockSize);

    shelfFilter.prepare (sampleRate, numChannels);
    highPassFilter.prepare (sampleRate, numChannels);

    const int rate = chooseUpdateRate (sampleRate, rateHint);
    ringLength = 3 * rate;
    // At least one sample per step, so that a step always completes (rates below 20 Hz).
    samplesPerStep = juce::jmax (1, (int) (sampleRate / rate));
    windowSamples = ringLength * samplesPerStep;
    stepsPerGatingInterval = (int) (rate * 0.1);

    ringIndex = 0;
    stepFill = 0;
    stepCounter = 1;

    stepSums.assign ((size_t) numChannels, std::vector<double> ((size_t) ringLength, 0.0));
    segmentSums.assign ((size_t) numChannels, std::vector<double> ((size_t) (ringLength / stepsPerGatingInterval), 0.0));
    shortTermMeanSquares.assign ((size_t) numChannels, 0.0);

    // BS.1770 weights the surround channels (index 3 and 4 of a 5-channel layout) by 1.41.
    channelWeights.assign ((size_t) numChannels, 1.0);
    for (int c = 3; c <= 4 && c < numChannels; ++c)
        channelWeights[(size_t) c] = 1.41;

    reset();
}

void LoudnessMeter::reset() noexcept
{
    for (auto& ring : stepSums)
        std::fill (ring.begin(), ring.end(), 0.0);
    for (auto& segments : segmentSums)
        std::fill (segments.begin(), segments.end(), 0.0);
    std::fill (shortTermMeanSquares.begin(), shortTermMeanSquares.end(), 0.0);

    stepCounter = 1;
    gatedBlockCount = 0;
    gatedPowerSum = 0.0;
    relativeGate = -70.0;
    loudnessHistogram.fill (0);
    lowestUsedKey = histogramHighest + 1;
    highestUsedKey = histogramLowest - 1;
    shortTermLoudness = -300.0f;
    rangeLow = -300.0f;
    rangeHigh = -300.0f;
}

void LoudnessMeter::process (const juce::dsp::AudioBlock<const float>& block)
{
    const int n = juce::jmin ((int) block.getNumSamples(), measureBuffer.getNumSamples());
    const int channels = measureBuffer.getNumChannels();
    const int blockChannels = juce::jmin ((int) block.getNumChannels(), channels);
    if (n <= 0)
        return;

    // A block with fewer channels than prepared measures silence on the others.
    for (int c = 0; c < channels; ++c)
    {
        if (c < blockChannels)
            measureBuffer.copyFrom (c, 0, block.getChannelPointer ((size_t) c), n);
        else
            measureBuffer.clear (c, 0, n);
    }

    shelfFilter.process (measureBuffer, n);
    highPassFilter.process (measureBuffer, n);

    for (int c = 0; c < channels; ++c)
    {
        auto* samples = measureBuffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            samples[i] = samples[i] * samples[i];
    }

    for (int position = 0;;)
    {
        const int take = juce::jmin (n - position, samplesPerStep - stepFill);
        for (int c = 0; c < channels; ++c)
        {
            const auto* squares = measureBuffer.getReadPointer (c, position);
            double sum = stepSums[(size_t) c][(size_t) ringIndex];
            for (int i = 0; i < take; ++i)
                sum += (double) squares[i];
            stepSums[(size_t) c][(size_t) ringIndex] = sum;
        }
        stepFill += take;

        if (stepFill < samplesPerStep)
            return;

        position += take;
        completeStep();
    }
}

void LoudnessMeter::completeStep()
{
    const int channels = (int) stepSums.size();
    const int segment = ringIndex / stepsPerGatingInterval;
    const int segmentStart = segment * stepsPerGatingInterval;

    double power = 0.0;
    for (int c = 0; c < channels; ++c)
    {
        const auto& ring = stepSums[(size_t) c];
        auto& segments = segmentSums[(size_t) c];

        double segmentSum = 0.0;
        for (int i = segmentStart; i < segmentStart + stepsPerGatingInterval; ++i)
            segmentSum += ring[(size_t) i];
        segments[(size_t) segment] = segmentSum;

        double windowSum = 0.0;
        for (double s : segments)
            windowSum += s;

        shortTermMeanSquares[(size_t) c] = windowSum / windowSamples;
        power += channelWeights[(size_t) c] * shortTermMeanSquares[(size_t) c];
    }

    // BS.1770: L = -0.691 + 10 log10 (sum of weighted mean squares).
    shortTermLoudness = power > 0.0 ? (float) juce::jmax (-300.0, 10.0 * std::log10 (power) - 0.691) : -300.0f;

    if (stepCounter == stepsPerGatingInterval)
    {
        stepCounter = 1;
        addGatingPoint (power);
    }
    else
    {
        ++stepCounter;
    }

    ringIndex = (ringIndex + 1) % ringLength;
    for (auto& ring : stepSums)
        ring[(size_t) ringIndex] = 0.0;
    stepFill = 0;
}

void LoudnessMeter::addGatingPoint (double power)
{
    // Not floored: zero power gives -inf and fails every test below.
    const double loudness = 10.0 * std::log10 (power) - 0.691;

    // Absolute gate of EBU R128: -70 LUFS; the relative gate sits 20 LU under
    // the mean power of the values that pass it.
    if (loudness > -70.0)
    {
        ++gatedBlockCount;
        gatedPowerSum += power;
        relativeGate = 10.0 * std::log10 (gatedPowerSum / gatedBlockCount) - 20.691;
    }

    if (loudness > -100.0)
    {
        const double tenths = std::min (10.0 * loudness, (double) histogramHighest);
        const int key = std::max (histogramLowest, (int) (tenths > 0.0 ? tenths + 0.5 : tenths - 0.5));
        ++histogramCount (key);
        lowestUsedKey = std::min (lowestUsedKey, key);
        highestUsedKey = std::max (highestUsedKey, key);
    }

    if (highestUsedKey >= lowestUsedKey && highestUsedKey * 0.1 > relativeGate)
        updatePercentiles();
}

void LoudnessMeter::updatePercentiles() noexcept
{
    // The largest key lies above the gate, so the gated part is never empty.
    const double gate = std::clamp (relativeGate * 10.0, (double) histogramLowest, (double) histogramHighest);
    const int gated = std::max (lowestUsedKey, (int) gate);

    double total = 0.0;
    for (int key = gated; key <= highestUsedKey; ++key)
        total += histogramCount (key);

    // EBU Tech 3342: the range runs from the 10th to the 95th percentile.
    double running = 0.0;
    for (int key = gated; key <= highestUsedKey; ++key)
    {
        running += histogramCount (key);
        if (histogramCount (key) > 0 && running >= 0.1 * total)
        {
            rangeLow = (float) (key * 0.1);
            break;
        }
    }

    running = 0.0;
    for (int key = highestUsedKey; key >= gated; --key)
    {
        running += histogramCount (key);
        if (histogramCount (key) > 0 && running >= 0.05 * total)
        {
            rangeHigh = (float) (key * 0.1);
            break;
        }
    }
}
