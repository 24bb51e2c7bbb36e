#pragma once

#include <juce_dsp/juce_dsp.h>

#include <optional>

namespace VAD
{
/** Speech detector: spectral band features into the voice-activity network.
    UNFINISHED: no analysis yet; the probability stays 0. */
class SignalAnalyzer
{
public:
    /** Speech probability of the newest analysed frame, 0..1. */
    float probability = 0.0f;
};
} // namespace VAD

/** Voice-activity module: runs the analyser on the unprocessed audio and leaves
    the audio unchanged. */
class VADProcessor : public juce::dsp::ProcessorBase
{
public:
    /** Preparing thread. */
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    /** Audio thread. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    /** Audio thread. */
    void reset() override;

    /** Preparing thread, after prepare: feeds one silent sample frame to the
        analyser so the first real frames see a primed history. */
    void pushSilentFrame() noexcept;

    VAD::SignalAnalyzer analyzer;
    int numChannels = 1;

    /** Test hook, never set by the plug-in: when it holds a value, process
        reports that probability in place of the analyser's. */
    std::optional<float> probabilityOverride;
};
