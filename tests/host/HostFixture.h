#pragma once

#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>

/** Loads the built Quelmira2.vst3 through JUCE's VST3 host for each test. */
class HostFixture : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;

    static juce::File bundle() { return juce::File (QUELMIRA_VST3_BUNDLE); }

    static std::unique_ptr<juce::AudioPluginInstance> loadPlugin (int numChannels = 2, double rate = sampleRate,
                                                                  int blockSize = 512)
    {
        juce::String error;
        auto plugin = PluginHost::load (bundle(), rate, blockSize, error);
        EXPECT_NE (plugin, nullptr) << error;
        if (plugin != nullptr)
        {
            EXPECT_TRUE (PluginHost::prepare (*plugin, numChannels, rate, blockSize));
        }
        return plugin;
    }

    /** Deterministic noise-like test signal, well inside full scale. */
    static juce::AudioBuffer<float> testSignal (int numChannels, int numSamples, int seed = 1)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        juce::Random random (seed);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (
                    c, i, 0.25f * std::sin (0.01f * (float) i * (float) (c + 1)) + 0.05f * (random.nextFloat() - 0.5f));
        return buffer;
    }

    /** Latency changes reach a VST3 host asynchronously, through its message
        loop: give them up to two seconds on a busy machine. */
    static int settledLatency (juce::AudioPluginInstance& plugin, int expected)
    {
        for (int waited = 0; waited < 2000 && plugin.getLatencySamples() != expected; waited += 10)
            PluginHost::pumpMessages (10);
        return plugin.getLatencySamples();
    }

    static bool allFinite (const juce::AudioBuffer<float>& buffer, int from = 0)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = from; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;
        return true;
    }

    PluginHost::Session session;
};
