#include "tests/engine/processor/ProcessorFixture.h"

#include "ui/Quelmira2AudioProcessorEditor.h"

#include <cmath>

using Processor = ProcessorFixture;

TEST (ProbabilitySmoothing, RisesFastAndFallsSlowly)
{
    struct Case
    {
        float old, p, expected;
    };
    const Case cases[] = {
        { 0.0f, 1.0f, 0.4f }, { 0.4f, 1.0f, 0.64f }, { 0.64f, 1.0f, 0.784f }, { 0.784f, 1.0f, 0.8704f },
        { 1.0f, 0.0f, 0.8f }, { 0.8f, 0.0f, 0.64f }, { 0.3f, 0.3f, 0.3f },    { 0.5f, 0.25f, 0.45f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (Quelmira2AudioProcessor::smoothProbability (c.old, c.p), c.expected, 1.0e-6f)
            << "old " << c.old << " p " << c.p;
}

// The probability is smoothed once per sub-block, so from 0 with a certain
// speech probability its value counts the sub-blocks that ran.
TEST_F (Processor, CutsHostBlocksIntoSubBlocksOfAtMost64)
{
    struct Case
    {
        int maximumBlock, hostBlock, expectedSubBlocks;
    };
    const Case cases[] = {
        { 512, 150, 3 },                                 // 64 + 64 + 22
        { 512, 64, 1 },  { 512, 65, 2 }, { 32, 150, 5 }, // 4 x 32 + 22
        { 32, 100, 4 },                                  // larger than announced: still cut into 32s
        { 0, 3, 3 },                                     // no announced size: one sample at a time
        { 512, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.maximumBlock) + " / " + juce::String (c.hostBlock));
        processor.prepareToPlay (48000.0, c.maximumBlock);
        processor.sharedState.vadProbability = 0.0f;
        processor.vadProcessor.probabilityOverride = 1.0f;
        process (c.hostBlock);

        float expected = 0.0f;
        for (int i = 0; i < c.expectedSubBlocks; ++i)
            expected = Quelmira2AudioProcessor::smoothProbability (expected, 1.0f);
        EXPECT_FLOAT_EQ (processor.sharedState.vadProbability, expected);
    }
}

TEST_F (Processor, PassesAudioThroughSafelyBeforeAnyPreparation)
{
    juce::AudioBuffer<float> buffer (2, 100);
    for (int i = 0; i < 100; ++i)
        buffer.setSample (0, i, (float) i), buffer.setSample (1, i, (float) -i);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 42), 42.0f);
    EXPECT_EQ (buffer.getSample (1, 99), -99.0f);
}

TEST_F (Processor, MetersRunOnlyOnSpeechAndNeverWhileBypassed)
{
    processor.prepareToPlay (48000.0, 64);
    auto& shared = processor.sharedState;
    processor.vadProcessor.probabilityOverride = 1.0f;

    // 0.4, 0.64: gate closed.
    process (128);
    EXPECT_EQ (shared.inputLoudness, -80.0f);
    EXPECT_EQ (shared.outputLoudness, -80.0f);
    EXPECT_EQ (shared.compressorState.outputLoudness, -80.0f);

    // 0.784: the meters run and publish their readings.
    process (64);
    EXPECT_EQ (shared.inputLoudness, processor.inputLoudnessMeter.getShortTermLoudness());
    EXPECT_EQ (shared.limiterState.inputLoudness, processor.inputLoudnessMeter.getShortTermLoudness());
    EXPECT_EQ (shared.outputLoudness, processor.outputLoudnessMeter.getShortTermLoudness());
    EXPECT_EQ (shared.outputLoudnessRange, processor.outputLoudnessMeter.getLoudnessRange());

    // Bypassed: the probability still follows the input, the readings say
    // "no measurement", the ranges keep their values, a new value is flagged.
    setParameter ("bypass", 1.0f);
    shared.inputLoudnessRange = 5.0f;
    shared.outputLoudnessRange = 6.0f;
    shared.limiterState.newLoudnessValue = false;
    process (64);
    EXPECT_GT (shared.vadProbability, 0.85f);
    for (float loudness : { shared.inputLoudness.load(), shared.outputLoudness.load(),
                            shared.limiterState.inputLoudness.load(), shared.limiterState.outputLoudness.load(),
                            shared.compressorState.inputLoudness.load(), shared.compressorState.outputLoudness.load() })
        EXPECT_EQ (loudness, -80.0f);
    EXPECT_EQ (shared.inputLoudnessRange, 5.0f);
    EXPECT_EQ (shared.outputLoudnessRange, 6.0f);
    EXPECT_TRUE (shared.limiterState.newLoudnessValue);
}

TEST_F (Processor, BypassAtExactlyHalfCountsAsOff)
{
    processor.prepareToPlay (48000.0, 64);
    processor.parameters.getRawParameterValue ("bypass")->store (0.5f);
    processor.vadProcessor.probabilityOverride = 1.0f;
    process (64 * 3);
    EXPECT_EQ (processor.sharedState.inputLoudness, processor.inputLoudnessMeter.getShortTermLoudness());
}

TEST_F (Processor, ModulesClearTheirResetRequestsOnTheNextSubBlock)
{
    processor.prepareToPlay (48000.0, 64);
    processor.sharedState.requestReset();
    process (64);
    EXPECT_FALSE (processor.sharedState.autoEQState.resetRequested);
    EXPECT_FALSE (processor.sharedState.noiseReductionState.resetRequested);
    EXPECT_FALSE (processor.sharedState.compressorState.resetRequested);
    EXPECT_FALSE (processor.sharedState.limiterState.resetRequested);
}

TEST_F (Processor, AnnouncesTheLatencyOnlyWhenItChanges)
{
    struct LatencyCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            announcements += details.latencyChanged ? 1 : 0;
        }
        int announcements = 0;
    } counter;

    EXPECT_EQ (processor.getLatencySamples(), 2048); // before any preparation
    processor.addListener (&counter);
    processor.prepareToPlay (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (counter.announcements, 0);
    processor.prepareToPlay (96000.0, 512);
    EXPECT_EQ (processor.getLatencySamples(), 4096);
    EXPECT_EQ (counter.announcements, 1);
    processor.removeListener (&counter);
}

TEST_F (Processor, AcceptsMatchingMonoOrStereoLayoutsOnly)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set input, output;
        bool accepted;
    };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },          { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },       { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::disabled(), false }, { Set::quadraphonic(), Set::quadraphonic(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

TEST_F (Processor, HasOneNamedProgram)
{
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_TRUE (processor.getProgramName (0).isNotEmpty());
}

TEST (ProcessorLookAndFeel, OneInstanceLivesAsLongAsAnyProcessor)
{
    auto first = std::make_unique<Quelmira2AudioProcessor>();
    auto second = std::make_unique<Quelmira2AudioProcessor>();
    EXPECT_EQ (&first->lookAndFeel.get(), &second->lookAndFeel.get());
    EXPECT_EQ (first->lookAndFeel.getReferenceCount(), 2);
    first.reset();
    EXPECT_EQ (second->lookAndFeel.getReferenceCount(), 1);
    second.reset();

    juce::SharedResourcePointer<KelvarroLookandFeel> probe;
    EXPECT_EQ (probe.getReferenceCount(), 1); // the old instance was released; this one is new
}

TEST (ProcessorEditor, OpensAtItsDefaultSizeAndDiesWithTheProcessor)
{
    auto processor = std::make_unique<Quelmira2AudioProcessor>();
    auto* editor = processor->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1028);
    EXPECT_EQ (editor->getHeight(), 400);
    EXPECT_EQ (&juce::Desktop::getInstance().getDefaultLookAndFeel(), &processor->lookAndFeel.get());
    processor.reset(); // deletes the still-open editor first
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
}

TEST_F (Processor, AutomaticModesHoldStillWithoutSpeechAndMoveWithIt)
{
    setParameter ("loudness_static", 0.0f); // the loudness boost starts static
    processor.prepareToPlay (48000.0, 512);
    auto& shared = processor.sharedState;

    auto runLoudNoise = [this] (double seconds) {
        juce::Random random (11);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < (int) (seconds * 48000.0 / 512.0); ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (
                        c, i, 0.5f * (random.nextFloat() - 0.5f) * (1.0f + std::sin (0.001f * (float) (b * 512 + i))));
            processor.processBlock (buffer, midi);
        }
    };

    processor.vadProcessor.probabilityOverride = 0.0f;
    runLoudNoise (4.0);
    EXPECT_EQ (shared.inputLoudness, -80.0f);
    EXPECT_EQ (shared.outputLoudness, -80.0f);
    EXPECT_EQ (shared.compressorState.estimatedThreshold, -15.0f);
    EXPECT_EQ (shared.compressorState.estimatedRatio, 1.0f);
    EXPECT_EQ (shared.limiterState.currentGain.load(), 0.0f);

    processor.vadProcessor.probabilityOverride = 1.0f;
    runLoudNoise (4.0);
    EXPECT_GT (shared.inputLoudness, -80.0f);
    EXPECT_GT (shared.outputLoudness, -80.0f);
    const bool compressorMoved =
        shared.compressorState.estimatedThreshold != -15.0f || shared.compressorState.estimatedRatio != 1.0f;
    EXPECT_TRUE (compressorMoved);
    EXPECT_NE (shared.limiterState.currentGain.load(), 0.0f);
}
