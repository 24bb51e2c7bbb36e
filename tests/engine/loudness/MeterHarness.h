#pragma once

#include "engine/loudness/LUFSProcessor.h"

#include <cmath>
#include <functional>
#include <vector>

/** Feeds generated audio through a LUFSProcessor the way the plug-in does:
    in sub-blocks of 64 samples, reading the short-term loudness after each. */
struct MeterHarness
{
    using Generator = std::function<float (int channel, long long index)>;

    MeterHarness (double rate, int channels, int blockSize = 64)
        : sampleRate (rate),
          numChannels (channels),
          block (channels, blockSize)
    {
        meter.prepare ({ rate, (juce::uint32) blockSize, (juce::uint32) channels });
    }

    /** Runs seconds of audio; calls onBlock (time at the end of the block in s)
        after every block. */
    void run (double seconds, const Generator& generate, const std::function<void (double)>& onBlock = {})
    {
        const long long total = (long long) std::llround (seconds * sampleRate);
        for (long long done = 0; done < total;)
        {
            const int n = (int) std::min<long long> (block.getNumSamples(), total - done);
            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < n; ++i)
                    block.setSample (c, i, generate (c, position + i));
            juce::dsp::AudioBlock<float> audio (block.getArrayOfWritePointers(), (size_t) numChannels, (size_t) n);
            meter.process (juce::dsp::ProcessContextReplacing<float> (audio));
            position += n;
            done += n;
            if (onBlock)
                onBlock ((double) position / sampleRate);
        }
    }

    double sampleRate;
    int numChannels;
    long long position = 0;
    juce::AudioBuffer<float> block;
    LUFSProcessor meter;
};

/** A 1 kHz sine whose peak level (dBFS) follows a list of (seconds, level)
    segments, the same on every channel, with continuous phase: the tone
    sequences of EBU Tech 3341 and 3342. Levels below -200 mean silence. */
struct ToneSequence
{
    struct Segment
    {
        double seconds, levelDb;
    };

    ToneSequence (std::vector<Segment> s, double rate, double frequency = 1000.0)
        : segments (std::move (s)),
          sampleRate (rate),
          omega (2.0 * juce::MathConstants<double>::pi * frequency / rate)
    {
        double end = 0.0;
        for (const auto& segment : segments)
            ends.push_back (std::llround ((end += segment.seconds) * rate));
    }

    double duration() const { return (double) ends.back() / sampleRate; }

    float operator() (int, long long index) const
    {
        size_t s = 0;
        while (s + 1 < ends.size() && index >= ends[s])
            ++s;
        const double level = segments[s].levelDb;
        if (level < -200.0)
            return 0.0f;
        return (float) (std::pow (10.0, level / 20.0) * std::sin (omega * (double) index));
    }

    std::vector<Segment> segments;
    std::vector<long long> ends;
    double sampleRate, omega;
};
