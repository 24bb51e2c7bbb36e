#pragma once

#include "engine/vad/SignalAnalyzer.h"

#include <juce_dsp/juce_dsp.h>

#include <optional>

/** Voice-activity module: runs the analyser on the unprocessed audio of each
    sub-block and leaves the audio unchanged. The processor reads
    analyzer.probability right after every process. */
class VADProcessor : public juce::dsp::ProcessorBase
{
public:
    /** Preparing thread. Restarts the analysis for the processSpec's sample rate and
        channel count and builds a new network (allocates, decodes weights). */
    void prepare (const juce::dsp::ProcessSpec& processSpec) override;

    /** Audio thread. Feeds the block to the analyser; the samples are not
        changed. Allocates nothing. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;

    /** Does nothing: host resets do not touch the speech detector. */
    void reset() noexcept override;

    /** Preparing thread, after prepare: pushes one sample frame of silence (a
        zero per channel) into the analyser, so that its first frames start
        further into the zero priming. The processor calls it
        silentPrimingFrames times. */
    void pushSilentFrame() noexcept;
    static constexpr int silentPrimingFrames = 256;

    VAD::SignalAnalyzer analyzer;
    /** Channel count of the last prepare; 1 before. */
    int numChannels = 1;

    /** Test hook, never set by the plug-in: when it holds a value, process
        still runs the analysis and then reports that probability in place of
        the analyser's. */
    std::optional<float> probabilityOverride;

private:
    static constexpr int maxChannels = 2;
};
