#pragma once

#include "engine/processor/BlockFifo.h"
#include "engine/processor/RelaxedAtomic.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** What the noise reduction shares with its editor: four spectrum rings and
    the energies of the last frame. */
struct NoiseReductionState
{
    /** Bins published per spectrum: everything up to about 7.8 kHz at 48 kHz. */
    static constexpr int spectrumBins = 334;
    /** Blocks of each spectrum ring and of the gain ring. */
    static constexpr int spectrumRingBlocks = 2;
    static constexpr int gainRingBlocks = 5;

    /** Sizes the rings at once, so that an editor opened before the first
        preparation pops from rings of the length it expects. */
    NoiseReductionState();

    /** Preparing thread, while the editor does not pop: empties the four
        rings at their sizes (allocating only the first time). */
    void resetRings();

    BlockFifo inputSpectrumFifo;
    BlockFifo outputSpectrumFifo;
    BlockFifo removedSpectrumFifo;
    BlockFifo gainFifo;
    std::atomic<float> inputEnergy { 0.0f };
    std::atomic<float> outputEnergy { 0.0f };
    RelaxedAtomic<bool> resetRequested { false };
    RelaxedAtomic<bool> displayResetRequested { false };
    float displaySmoothing = 0.12f;
    RelaxedAtomic<float> sampleRate { 48000.0f };
    RelaxedAtomic<float> fftSize { 2048.0f };
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    juce::ApplicationProperties* settings = nullptr;
    RelaxedAtomic<bool> isLoadingState { false };
};
