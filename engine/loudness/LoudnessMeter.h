#pragma once

#include "engine/loudness/SecondOrderIIRFilter.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

/** ITU-R BS.1770 loudness with the EBU R128 short-term loudness (3 s window)
    and loudness range (EBU Tech 3342: 10th to 95th percentile of the 100 ms
    short-term values above a relative gate 20 LU below their mean).

    The signal is K-weighted, squared and summed into short steps (a few
    hundred per second). Every completed step yields a short-term value over
    the last 3 s of measured samples; every 100 ms of measured samples one of
    those values enters the range statistics, a 0.1 LU histogram that covers
    everything measured since the last prepare().

    The clock is the measured samples: paused metering freezes the state.
*/
class LoudnessMeter
{
public:
    /** BS.1770 stage 1 at 48 kHz: the high shelf modelling the head. */
    static constexpr SecondOrderIIRFilter::Coefficients shelfCoefficients48k {
        1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585
    };
    /** BS.1770 stage 2 at 48 kHz: the RLB high-pass. */
    static constexpr SecondOrderIIRFilter::Coefficients highPassCoefficients48k {
        1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621
    };

    /** Thread that creates the owner. Prepared for 44.1 kHz stereo until the
        owner is prepared. */
    LoudnessMeter();

    /** Preparing thread. rateHint proposes the number of steps per second; it
        is rounded up to a multiple of 10 that divides the sample rate. Clears
        every measurement. */
    void prepare (double sampleRate, int numChannels, int maximumBlockSize, int rateHint);

    /** Audio thread. Measures the block, which it leaves unchanged. Allocates
        only a new histogram entry when a loudness value is met for the first time. */
    void process (const juce::dsp::AudioBlock<const float>& block);

    /** Audio thread. Clears the measurements (windows, gate, histogram, readings). */
    void reset() noexcept;

    /** Short-term loudness in LUFS; -300 when the window holds no energy. */
    float getShortTermLoudness() const noexcept { return shortTermLoudness; }
    /** Loudness range in LU; 0 until the first range update. */
    float getLoudnessRange() const noexcept { return rangeHigh - rangeLow; }

private:
    void completeStep();
    void addGatingPoint (double power);
    void updatePercentiles() noexcept;

    juce::AudioBuffer<float> measureBuffer;
    SecondOrderIIRFilter shelfFilter;
    SecondOrderIIRFilter highPassFilter;

    int ringLength = 0;
    int samplesPerStep = 1;
    int windowSamples = 1;
    int stepsPerGatingInterval = 1;
    int stepCounter = 1;

    // Per channel, the energy of each step of the last 3 s.
    std::vector<std::vector<double>> stepSums;
    // Per channel, the energy of each run of stepsPerGatingInterval ring
    // entries. A run is re-added from its entries whenever one of them
    // completes, so the window sum stays exact (no drift, silence reads as
    // exactly zero) at a fraction of the cost of re-adding the whole ring.
    std::vector<std::vector<double>> segmentSums;
    int ringIndex = 0;
    int stepFill = 0;
    std::vector<double> shortTermMeanSquares;
    std::vector<double> channelWeights;

    int gatedBlockCount = 0;
    double gatedPowerSum = 0.0;
    double relativeGate = -70.0;
    // Counts of short-term loudness values in 0.1 LU steps, from -100 LUFS
    // (histogramLowest) up; a fixed table, so that adding a value on the audio
    // thread never allocates. Values above the top step count in the top step.
    static constexpr int histogramLowest = -1000;
    static constexpr int histogramHighest = 1000; // +100 LUFS
    std::array<int, histogramHighest - histogramLowest + 1> loudnessHistogram {};
    int lowestUsedKey = histogramHighest + 1; // empty while above highestUsedKey
    int highestUsedKey = histogramLowest - 1;
    int& histogramCount (int key) noexcept { return loudnessHistogram[(std::size_t) (key - histogramLowest)]; }

    float shortTermLoudness = -300.0f;
    float rangeLow = -300.0f;
    float rangeHigh = -300.0f;
};
