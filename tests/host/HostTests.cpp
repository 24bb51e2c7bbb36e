// The built bundle as a VST3 host sees it: identity, parameters, buses,
// latency and processing in host-sized blocks.

#include "tests/host/HostFixture.h"

#include <array>
#include <vector>

namespace
{
// One row of expectations per parameter; rows are matched to the host's parameter list by
// position, so their order is part of what is tested.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* defaultText;
    bool automatable;
};

// The 26 rows must follow the plug-in's parameter layout order. Each defaultText is checked both
// at the default value and at the value a freshly loaded instance reports, so a new instance must
// start on its defaults. Only bypass, the four module switches and the noise reduction amount are
// expected to be automatable.
const std::array<ExpectedParameter, 26> expectedParameters { {
    { "bypass", "Bypass", "Off", true },
    { "noise_reduction_enabled", "Enable Noise Reduction", "On", true },
    { "compression_enabled", "Enable Compression", "On", true },
    { "eq_enabled", "Enable Equalizer", "On", true },
    { "limiter_enabled", "Enable Loudness Boost", "On", true },
    { "noise_reduction", "Noise Reduction Amount", "12", true },
    { "eq_band1_freq", "EQ Band1 Frequency", "150", false },
    { "eq_band2_freq", "EQ Band2 Frequency", "800", false },
    { "eq_band3_freq", "EQ Band3 Frequency", "6000", false },
    { "eq_band1_gain", "EQ Band1 Gain", "0.00", false },
    { "eq_band2_gain", "EQ Band2 Gain", "0.00", false },
    { "eq_band3_gain", "EQ Band3 Gain", "0.00", false },
    { "eq_band1_quality", "EQ Band1 Q", "0.70", false },
    { "eq_band2_quality", "EQ Band2 Q", "0.70", false },
    { "eq_band3_quality", "EQ Band3 Q", "0.70", false },
    { "eq_makeup", "EQ Make-Up", "0.00", false },
    { "eq_static", "EQ Static Mode", "Off", false },
    { "compressor_ratio", "Compressor Ratio", "1.00", false },
    { "compressor_threshold", "Compressor Threshold", "-15.0", false },
    { "compressor_knee", "Compressor Knee", "32", false },
    { "compressor_attack", "Compressor Attack", "20.0", false },
    { "compressor_release", "Compressor Release", "100.0", false },
    { "compressor_static", "Compressor Static Mode", "Off", false },
    { "loudness_gain", "Loudness Boost Gain", "0.0", false },
    { "loudness_lufs", "Loudness Boost Target LUFS", "-18.0", false },
    { "loudness_static", "Loudness Boost Static Mode", "On", false },
} };

/** Index of the first sample whose magnitude exceeds half the peak. */
int onsetOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    // The threshold is half the channel's peak over the whole buffer. For an impulse of 0.5 the
    // threshold is 0.25, so the first sample above it is the delayed impulse itself. On an
    // all-silent channel the threshold is 0, nothing exceeds it, and -1 is returned.
    const float threshold = 0.5f * buffer.getMagnitude (channel, 0, buffer.getNumSamples());
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (channel, i)) > threshold)
            return i;
    return -1;
}
} // namespace

using HostTest = HostFixture;

TEST_F (HostTest, IdentifiesItselfAndListsTheParametersInLayoutOrder)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Quelmira2");
    EXPECT_EQ (description.manufacturerName, "kelvarro");
    EXPECT_EQ (description.version, "2.0.4");
    EXPECT_TRUE (description.category.contains ("Restoration")) << description.category;

    const auto& parameters = plugin->getParameters();
    // This is an ASSERT rather than an EXPECT because the loop below indexes both lists by the
    // same position.
    ASSERT_EQ (parameters.size(), (int) expectedParameters.size());
    for (size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        auto& parameter = *parameters[(int) i];
        SCOPED_TRACE (expected.id);
        // The expected string ID is converted with PluginHost::vst3ParameterID, the same form in
        // which the host reports each parameter's ID.
        EXPECT_EQ (PluginHost::getParameterID (parameter), PluginHost::vst3ParameterID (expected.id));
        EXPECT_EQ (parameter.getName (64), expected.name);
        EXPECT_EQ (parameter.getText (parameter.getDefaultValue(), 64), expected.defaultText);
        // Compares the current value as well as the default, so a parameter that loads away from
        // its default fails here.
        EXPECT_EQ (parameter.getText (parameter.getValue(), 64), expected.defaultText);
        EXPECT_EQ (parameter.isAutomatable(), expected.automatable);
    }
}

TEST_F (HostTest, LoadsFromTheBundleFolderAndOnWindowsFromItsModuleFile)
{
    // The bundle must be a folder; loading is then tried on each path without preparing, and only
    // the name is checked.
    ASSERT_TRUE (bundle().isDirectory()) << bundle().getFullPathName();
    std::vector<juce::File> paths { bundle() };
#if JUCE_WINDOWS
    // What JUCE's own Windows host opens: the DLL inside the bundle.
    paths.push_back (juce::File (QUELMIRA_VST3_MODULE));
#endif
    for (const auto& path : paths)
    {
        SCOPED_TRACE (path.getFullPathName());
        juce::String error;
        auto plugin = PluginHost::load (path, sampleRate, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
        EXPECT_EQ (plugin->getName(), "Quelmira2");
    }
}

TEST_F (HostTest, AcceptsMatchingMonoAndStereoLayoutsOnly)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    struct Case
    {
        juce::AudioChannelSet input, output;
        bool accepted;
    };
    const Case cases[] = {
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false },
        { juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        // The host asks the plug-in for the arrangement; a refused one is not applied.
        plugin->releaseResources();
        // A true return alone is not trusted: the layout read back must equal the one asked for
        // before it counts as accepted.
        const bool applied = plugin->setBusesLayout (layout) && plugin->getBusesLayout() == layout;
        EXPECT_EQ (applied, c.accepted) << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

TEST_F (HostTest, ReportedLatencyEqualsTheMeasuredImpulseDelay)
{
    struct Case
    {
        double rate;
        int latency;
    };
    // Each case pairs a sample rate with the latency the plug-in must report. For example, 96 kHz
    // expects 4096 samples and 24 kHz expects 1024.
    for (const Case c : { Case { 48000.0, 2048 }, Case { 44100.0, 2048 }, Case { 96000.0, 4096 },
                          Case { 24000.0, 1024 }, Case { 192000.0, 8192 }, Case { 32000.0, 2048 } })
    {
        SCOPED_TRACE (c.rate);
        auto plugin = loadPlugin (2, c.rate, 512);
        ASSERT_NE (plugin, nullptr);
        // With bypass on, the output should be the input delayed by the reported latency, so the
        // impulse position measures that delay directly.
        PluginHost::setParameter (*plugin, "bypass", 1.0f);
        EXPECT_EQ (settledLatency (*plugin, c.latency), c.latency);

        // The buffer holds the impulse at sample 100, the whole latency and 2048 more samples, so
        // the delayed impulse always lands inside it.
        juce::AudioBuffer<float> impulse (2, c.latency + 2048);
        impulse.clear();
        impulse.setSample (0, 100, 0.5f);
        impulse.setSample (1, 100, 0.5f);
        const auto output = PluginHost::render (*plugin, impulse, 512);
        // At 48 kHz the impulse must appear at 100 + 2048 = 2148 on both channels.
        EXPECT_EQ (onsetOf (output, 0), 100 + c.latency);
        EXPECT_EQ (onsetOf (output, 1), 100 + c.latency);
    }
}

TEST_F (HostTest, LatencyIsReannouncedWhenTheRateChanges)
{
    auto plugin = loadPlugin (2, 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (settledLatency (*plugin, 2048), 2048);

    // Preparing again at a new rate must make the plug-in announce a new latency; settledLatency
    // waits up to two seconds for it.
    ASSERT_TRUE (PluginHost::prepare (*plugin, 2, 96000.0, 512));
    EXPECT_EQ (settledLatency (*plugin, 4096), 4096);
    ASSERT_TRUE (PluginHost::prepare (*plugin, 2, 24000.0, 512));
    EXPECT_EQ (settledLatency (*plugin, 1024), 1024);
}

TEST_F (HostTest, AnyHostBlockSizeGivesTheSameBypassedOutput)
{
    const auto input = testSignal (2, 12000);
    // Sizes around 64 are included so that blocks just below, at and just above it are all tried,
    // alongside 1 and 4096.
    for (int blockSize : { 1, 63, 64, 65, 512, 4096 })
    {
        SCOPED_TRACE (blockSize);
        // VST3 hosts never exceed the announced maximum (the processor's own
        // handling of larger blocks is covered by the unit tests).
        auto plugin = loadPlugin (2, sampleRate, juce::jmax (blockSize, 512));
        ASSERT_NE (plugin, nullptr);
        PluginHost::setParameter (*plugin, "bypass", 1.0f);
        // This is the latency already present after loading, read without waiting for an update
        // after bypass is switched on.
        const int latency = plugin->getLatencySamples();

        const auto output = PluginHost::render (*plugin, input, blockSize);
        ASSERT_TRUE (allFinite (output));
        // Each output sample from the latency onward must equal the input sample one latency
        // earlier, within 1e-5.
        for (int c = 0; c < 2; ++c)
            for (int i = latency; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (output.getSample (c, i), input.getSample (c, i - latency), 1.0e-5f) << "sample " << i;
    }
}

TEST_F (HostTest, ProcessesMonoAndStereoInEveryBlockSize)
{
    for (int channels : { 1, 2 })
        for (int blockSize : { 1, 63, 64, 65, 512, 4096 })
        {
            SCOPED_TRACE (juce::String (channels) + " channels, block " + juce::String (blockSize));
            auto plugin = loadPlugin (channels, sampleRate, juce::jmax (blockSize, 512));
            ASSERT_NE (plugin, nullptr);
            // This runs with every module at its defaults, so the audio is processed rather than
            // bypassed.
            const auto output = PluginHost::render (*plugin, testSignal (channels, 20000), blockSize);
            EXPECT_TRUE (allFinite (output));
            // The peak is measured only after the latency, the span where the delayed signal must
            // be present and not silent.
            EXPECT_GT (output.getMagnitude (0, plugin->getLatencySamples(), 20000 - plugin->getLatencySamples()), 0.0f);
        }
}

// Quiet speech boosted by 20 dB: a click after silence leaves at or below the
// loudness boost's ceiling, -0.1 dBFS, in every channel.
TEST_F (HostTest, BoostedClickStaysBelowFullScale)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        auto plugin = loadPlugin (channels, sampleRate, 512);
        ASSERT_NE (plugin, nullptr);
        // Turns off the other three modules so that only the loudness boost acts on the click.
        for (const char* off : { "noise_reduction_enabled", "compression_enabled", "eq_enabled" })
            PluginHost::setParameter (*plugin, off, 0.0f);
        PluginHost::setParameter (*plugin, "loudness_gain", 20.0f);

        juce::AudioBuffer<float> input (channels, 48000);
        input.clear();
        // The click is 16 samples on channel 0 only: 0.2 at its start, decaying by exp(-0.3) per
        // sample, with odd samples flipped and halved. Boosted by 20 dB (times 10), its first
        // sample would reach 2.0.
        for (int i = 0; i < 16; ++i)
            input.setSample (0, 24000 + i, 0.2f * std::exp (-0.3f * (float) i) * (i % 2 == 0 ? 1.0f : -0.5f));

        const auto output = PluginHost::render (*plugin, input, 512);
        float peak = 0.0f;
        for (int c = 0; c < channels; ++c)
            peak = std::max (peak, output.getMagnitude (c, 0, output.getNumSamples()));
        // 0.98855309 is 10^(-0.1/20), the -0.1 dBFS ceiling as a linear gain.
        EXPECT_LE (peak, 0.98855309f);
        // A floor of 0.9 shows the click was boosted up to the ceiling rather than muted.
        EXPECT_GT (peak, 0.9f) << "the click comes through boosted";
    }
}

TEST_F (HostTest, NonFiniteAndDenormalInputDoesNotPoisonLaterOutput)
{
    auto plugin = loadPlugin (2, sampleRate, 512);
    ASSERT_NE (plugin, nullptr);
    const int latency = plugin->getLatencySamples();

    auto input = testSignal (2, 48000 * 3);
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1.0e-40f };
    // For 4000 samples from sample 1000, every channel cycles through NaN, +inf, -inf and the
    // denormal 1e-40.
    for (int i = 0; i < 4000; ++i)
        for (int c = 0; c < 2; ++c)
            input.setSample (c, 1000 + i, bad[(size_t) (i % 4)]);

    const auto output = PluginHost::render (*plugin, input, 512);
    // After the bad stretch has passed through the analysis window the output is clean again.
    EXPECT_TRUE (allFinite (output, 1000 + 4000 + 2 * latency + 48000));
}
