#pragma once

#include "engine/equaliser/CoefficientMailbox.h"
#include "engine/processor/BlockFifo.h"
#include "engine/processor/EQBand.h"
#include "engine/processor/RelaxedAtomic.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

/** What the automatic equaliser shares with its editor.

    Coefficients: every band design is published into that band's mailbox in
    `publishedCoefficients` and then the band's `coefficientsDirty` bit is set.
    The EQ curve display clears the bit first and then reads the newest set with
    readCoefficients, so a design that lands during the read sets the bit again.
    The audio thread's filters adopt the same sets at the start of each block.
*/
struct AutoEQState
{
    static constexpr int maxBands = 4;
    /** Blocks of the correction-curve ring, and values per block (one per
        analysis bin up to the largest FFT's 2049). */
    static constexpr int correctionCurveBlocks = 10;
    static constexpr int correctionCurveLength = 2049;

    /** Sizes the correction-curve ring at once. */
    AutoEQState();

    /** Preparing thread, while the editor does not pop: empties the
        correction-curve ring at its size (allocating only the first time). */
    void resetRings();

    /** Message thread, once, from the equaliser's constructor: makes numBands
        bands (at most maxBands) visible to the display and marks every one dirty. */
    void prepareCoefficientBanks (int numBands);

    /** Any thread (the editor's timer). Copies band b's newest coefficient set;
        false, destination untouched, when the band has none yet or a design
        was being published at that moment (the dirty bit is then set again). */
    bool readCoefficients (int band, juce::dsp::IIR::Coefficients<float>& destination) const;

    RelaxedAtomic<float> vadProbability { 0.0f };
    RelaxedAtomic<bool> resetRequested { false };
    RelaxedAtomic<bool> displayResetRequested { false };
    BlockFifo correctionCurveFifo;
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    juce::ApplicationProperties* settings = nullptr;
    RelaxedAtomic<float> sampleRate { 48000.0f };
    float displayMaxDb = 5.0f;
    float displayMinDb = -15.0f;
    /** Sized once by the equaliser's constructor; the fields of each band are atomics. */
    std::vector<EQBand> bands;
    RelaxedAtomic<int> selectedBand { -1 };
    RelaxedAtomic<bool> bandsChanged { true };
    int numCoefficientBands = 0;
    std::array<CoefficientMailbox, maxBands> publishedCoefficients;
    std::array<RelaxedAtomic<bool>, maxBands> coefficientsDirty {};
    RelaxedAtomic<bool> isLoadingState { false };
};
