#include "engine/processor/FftSizes.h"
#include "engine/stft/STFTProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
using Signal = std::vector<std::vector<float>>; // [channel][sample]

Signal noise (int numChannels, int numSamples, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    Signal signal ((size_t) numChannels, std::vector<float> ((size_t) numSamples));
    for (auto& channel : signal)
        for (auto& x : channel)
            x = distribution (generator);
    return signal;
}

// Runs the processor in place over the signal the way a module does.
void process (STFTProcessor<float>& processor, Signal& signal, int blockSize)
{
    const int numSamples = (int) signal[0].size();
    std::vector<float*> channels (signal.size());
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int n = std::min (blockSize, numSamples - start);
        for (size_t c = 0; c < signal.size(); ++c)
            channels[c] = signal[c].data() + start;
        processor.analyzer.pushSamples (channels.data(), n);
        processor.readOutput (channels.data(), n);
    }
}

// Output sample t must equal input sample t - delay; before the delay the
// first hopSize samples are exact zeros and the rest zero to rounding.
void expectDelayedCopy (const Signal& input, const Signal& output, int delay, int hopSize, const std::string& label)
{
    for (size_t c = 0; c < input.size(); ++c)
    {
        double worstLead = 0.0, worstCopy = 0.0;
        for (int t = 0; t < (int) output[c].size(); ++t)
        {
            const float y = output[c][(size_t) t];
            if (t < hopSize)
                ASSERT_EQ (y, 0.0f) << label << " channel " << c << " sample " << t;
            else if (t < delay)
                worstLead = std::max (worstLead, (double) std::abs (y));
            else
                worstCopy = std::max (worstCopy, (double) std::abs (y - input[c][(size_t) (t - delay)]));
        }
        EXPECT_LT (worstLead, 1e-6) << label << " channel " << c << ": audio before the delay";
        EXPECT_LT (worstCopy, 2e-5) << label << " channel " << c << ": not a delayed copy";
    }
}
} // namespace

// At 50 % overlap an unchanged spectrum comes back as the input delayed by
// exactly the FFT size, for every noise-reduction size of the rate table.
TEST (STFTProcessor, IdentityResynthesisIsDelayedByExactlyTheFftSize)
{
    for (double rate : { 24000.0, 48000.0, 96000.0, 192000.0 })
    {
        const int n = FftSizes::forSampleRate (rate).noiseReduction;
        for (int blockSize : { 64, 37 })
        {
            STFTProcessor<float> processor;
            processor.prepare (n, 0.5f, 2, 64);
            EXPECT_EQ (processor.outputFifo->getNumAvailable(), n / 2);

            const auto input = noise (2, 3 * n + 101, (unsigned) n);
            auto output = input;
            process (processor, output, blockSize);
            expectDelayedCopy (input, output, n, n / 2,
                               "N " + std::to_string (n) + " block " + std::to_string (blockSize));
            EXPECT_LT (processor.outputFifo->getNumAvailable(), n / 2);
        }
    }
}

// A new preparation starts from silence: nothing processed before it may leak
// into the new stream, whatever changes or stays the same.
TEST (STFTProcessor, RepreparationDoesNotLeakEarlierAudio)
{
    struct Case
    {
        const char* label;
        int channelsBefore, channelsAfter, sizeBefore, sizeAfter;
    };
    for (const auto& step : { Case { "same layout", 2, 2, 1024, 1024 }, Case { "fewer channels", 2, 1, 1024, 1024 },
                              Case { "smaller frame", 1, 1, 2048, 1024 } })
    {
        STFTProcessor<float> processor;
        processor.prepare (step.sizeBefore, 0.5f, step.channelsBefore, 64);
        auto before = noise (step.channelsBefore, 5 * step.sizeBefore / 2 + 17, 1);
        process (processor, before, 64);

        processor.prepare (step.sizeAfter, 0.5f, step.channelsAfter, 64);
        const auto input = noise (step.channelsAfter, 3 * step.sizeAfter, 2);
        auto output = input;
        process (processor, output, 64);
        expectDelayedCopy (input, output, step.sizeAfter, step.sizeAfter / 2, step.label);
    }
}

// The hook sees the newest frame and what it changes is what comes out.
TEST (STFTProcessor, ProcessSpectrumChangesTheResynthesisedFrame)
{
    struct HalfGain : STFTProcessor<float>
    {
        int frames = 0;
        void processSpectrum() override
        {
            ++frames;
            for (auto& record : history->getFrame (0))
                for (auto& m : record.magnitude)
                    m *= 0.5f;
        }
    };

    const int n = 512;
    HalfGain processor;
    processor.prepare (n, 0.5f, 1, 64);
    auto input = noise (1, 4 * n, 3);
    auto output = input;
    process (processor, output, 64);

    EXPECT_EQ (processor.frames, (4 * n - 1) / (n / 2));
    for (auto& x : input[0])
        x *= 0.5f;
    expectDelayedCopy (input, output, n, n / 2, "half gain");
}

TEST (SampleFifo, ReadLeadsWithZerosWhenShortAndReturnsOldestFirst)
{
    SampleFifo fifo (12, 2);
    std::vector<float> left (64, -1.0f), right (64, -1.0f);
    float* channels[] = { left.data(), right.data() };

    // Move the write index so that the next pushes wrap around the end.
    for (int i = 0; i < 8; ++i)
    {
        const float frame[] = { 0.0f, 0.0f };
        fifo.push (frame);
    }
    fifo.read (channels, 8);

    for (int i = 0; i < 10; ++i)
    {
        const float frame[] = { (float) i + 1.0f, -(float) i - 1.0f };
        fifo.push (frame);
    }
    ASSERT_EQ (fifo.getNumAvailable(), 10);

    fifo.read (channels, 64);
    for (int i = 0; i < 54; ++i)
        ASSERT_TRUE (left[(size_t) i] == 0.0f && right[(size_t) i] == 0.0f) << "sample " << i;
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (left[(size_t) (54 + i)], (float) i + 1.0f);
        EXPECT_EQ (right[(size_t) (54 + i)], -(float) i - 1.0f);
    }
    EXPECT_EQ (fifo.getNumAvailable(), 0);
}
