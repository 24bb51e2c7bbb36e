#pragma once

#include "engine/processor/BlockFifo.h"
#include "engine/processor/EQBand.h"
#include "engine/processor/RelaxedAtomic.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

/** What the automatic equaliser shares with its editor. */
struct AutoEQState
{
    static constexpr int maxBands = 4;

    /** Message thread, once, from the equaliser's constructor: sizes the two
        coefficient banks for numBands bands and marks every band dirty. */
    void prepareCoefficientBanks (int numBands);

    RelaxedAtomic<float> vadProbability { 0.0f };
    RelaxedAtomic<bool> resetRequested { false };
    RelaxedAtomic<bool> displayResetRequested { false };
    BlockFifo correctionCurveFifo;
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    juce::ApplicationProperties* settings = nullptr;
    RelaxedAtomic<float> sampleRate { 48000.0f };
    float displayMaxDb = 5.0f;
    float displayMinDb = -15.0f;
    std::vector<EQBand> bands;
    RelaxedAtomic<int> selectedBand { -1 };
    RelaxedAtomic<bool> bandsChanged { true };
    int numCoefficientBands = 0;
    std::array<RelaxedAtomic<int>, maxBands> readBankIndex {};
    std::array<RelaxedAtomic<int>, maxBands> writeBankIndex {};
    std::array<std::vector<juce::dsp::IIR::Coefficients<float>>, 2> coefficientBanks;
    std::array<RelaxedAtomic<bool>, maxBands> coefficientsDirty {};
    RelaxedAtomic<bool> isLoadingState { false };
};
