// One thread runs the processor while others move parameters, save and load
// state and read what the editor reads. Meaningful under ThreadSanitizer
// (scripts/sanitize); in a plain build it still checks that nothing breaks.

#include "engine/processor/ParameterLayout.h"
#include "engine/processor/Quelmira2AudioProcessor.h"
#include "ui/compressor/VisualCompressorComponent.h"
#include "ui/noise_reduction/SpectrumVisualizer.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cmath>
#include <thread>

TEST (Concurrency, AudioParametersStateAndEditorReadsRunTogether)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    Quelmira2AudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    processor.vadProcessor.probabilityOverride = 1.0f; // every speech-gated path runs

    std::atomic<bool> running { true };
    std::atomic<int> audioBlocks { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (3);
        while (running || audioBlocks < 200)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, 0.3f * (random.nextFloat() - 0.5f));
            processor.processBlock (buffer, midi);
            ++audioBlocks;
        }
    });

    std::thread automation ([&] {
        juce::Random random (5);
        for (int i = 0; i < 2000; ++i)
        {
            const auto& row = ParameterLayout::rows[(size_t) random.nextInt ((int) ParameterLayout::rows.size())];
            if (std::string_view (row.id) == "bypass")
                continue;
            processor.parameters.getParameter (row.id)->setValueNotifyingHost (random.nextFloat());
        }
    });

    std::thread state ([&] {
        for (int i = 0; i < 100; ++i)
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            processor.setStateInformation (block.getData(), (int) block.getSize());
        }
    });

    // What the editor's timers do: read published values, pop the spectra,
    // press Reset now and then.
    std::thread editor ([&] {
        auto& shared = processor.sharedState;
        std::vector<float> spectrum ((size_t) NoiseReductionState::spectrumBins);
        float sink = 0.0f;
        for (int i = 0; i < 2000; ++i)
        {
            sink += shared.vadProbability + shared.inputLoudness + shared.outputLoudness
                    + shared.limiterState.outputLoudness + shared.compressorState.inputLevel.load()
                    + shared.compressorState.outputLevel.load() + shared.limiterState.currentGain.load()
                    + shared.compressorState.estimatedThreshold + shared.compressorState.estimatedRatio;
            shared.compressorState.curveChanged = false;
            shared.limiterState.newLoudnessValue = false;
            while (shared.noiseReductionState.inputSpectrumFifo.pop (spectrum.data()))
                sink += spectrum[0];
            while (shared.noiseReductionState.outputSpectrumFifo.pop (spectrum.data()))
                sink += spectrum[0];
            if (i % 500 == 0)
                shared.requestReset();
        }
        [[maybe_unused]] volatile float observed = sink;
    });

    automation.join();
    state.join();
    editor.join();
    running = false;
    audio.join();
    EXPECT_GE (audioBlocks.load(), 200);
}

// The two live panels of the editor: the audio thread pushes spectra and
// levels while this thread, the message thread, runs the panels' timer work.
TEST (Concurrency, PanelsReadWhileAudioPublishes)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    Quelmira2AudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    processor.vadProcessor.probabilityOverride = 1.0f; // levels and estimates are published

    auto& shared = processor.sharedState;
    NoiseReduction::SpectrumVisualizer spectrum (&shared.noiseReductionState);
    spectrum.setBounds (0, 0, 228, 192);
    spectrum.addSource (&shared.noiseReductionState.inputSpectrumFifo);
    spectrum.addSource (&shared.noiseReductionState.outputSpectrumFifo);
    VisualCompressorComponent compressor (&shared.compressorState);
    compressor.setBounds (0, 0, 226, 190);

    std::atomic<bool> running { true };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (11);
        while (running)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, 0.3f * (random.nextFloat() - 0.5f));
            processor.processBlock (buffer, midi);
        }
    });

    int frames = 0;
    for (int i = 0; i < 3000; ++i)
    {
        if (spectrum.refresh())
            ++frames;
        compressor.updateFromProcessor();
        if (i % 700 == 0)
            shared.requestReset();
        std::this_thread::yield();
    }
    running = false;
    audio.join();
    EXPECT_GT (frames, 0);
}
