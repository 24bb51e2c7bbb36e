#pragma once

#include "engine/compressor/Compressor.h"
#include "engine/processor/CompressorState.h"
#include "engine/processor/ParameterHandle.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

/** The compressor module: runs the Compressor and, in automatic mode, estimates
    its threshold and ratio from the level statistics of the incoming speech.

    Every `decimation` samples of speech (128 at 48 kHz) the smoothed input
    level enters a ring of the last 2500 levels, whose mean less 7 dB becomes
    the threshold, and a 1 dB histogram of the last 4095 levels, whose spread
    between the most common level and the loudest well-populated one sets the
    ratio target (1 to 3). No allocation after construction.
*/
class CompressorProcessor : public juce::dsp::ProcessorBase
{
public:
    static constexpr int levelHistorySize = 2500;
    static constexpr int histogramBins = 80;
    static constexpr int binHistorySize = 4096;

    /** Thread that creates the processor. Builds the compressor, which follows its parameters. */
    explicit CompressorProcessor (CompressorState& state);

    /** Preparing thread. Keeps the statistics. */
    void prepare (const juce::dsp::ProcessSpec& processSpec) override;
    /** Audio thread. Honours reset requests, estimates on speech, compresses. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    /** Audio thread. Forgets the statistics; in automatic mode returns to -15 dB and 1:1. */
    void reset() noexcept override;

    /** Audio thread. One estimation step from the current smoothed level. */
    void updateEstimate() noexcept;

    const Compressor& getCompressor() const noexcept { return compressor; }
    float getSmoothedLevelDb() const noexcept { return smoothedLevelDb; }
    float getRatioEstimate() const noexcept { return ratioEstimate; }
    int getDecimation() const noexcept { return decimation; }

    /** Thread that creates the processor. The flag this module's bypass follows
        in place of the "bypass" parameter (the plug-in's fade to the dry signal). */
    void setBypassSource (std::atomic<float>* source) noexcept { bypassSource = source; }

private:
    CompressorState* state;
    Compressor compressor;

    std::array<float, levelHistorySize> levelHistory {};
    int levelHistoryWrite = 0;
    int levelHistoryCount = 0;
    std::array<float, histogramBins> levelHistogram {}; // bin i counts levels that round to -i dB
    std::array<float, binHistorySize> binHistory {};
    int binHistoryWrite = 0;
    int binHistoryLength = binHistorySize;
    float ratioEstimate = 1.0f;

    std::atomic<float>* bypassSource = nullptr;
    ParameterHandle enabledParameter;
    ParameterHandle staticParameter;

    int sampleCounter = 0;
    int decimation = 128;
    float levelSmoothingMs = 30.0f;
    float levelSmoothingCoefficient = 1.0f;
    float smoothedLevelDb = -80.0f;
};
