#include "engine/vad/VADProcessor.h"

void VADProcessor::prepare (const juce::dsp::ProcessSpec& spec) { numChannels = (int) spec.numChannels; }

void VADProcessor::process (const juce::dsp::ProcessContextReplacing<float>&) {}

void VADProcessor::reset() {}

void VADProcessor::pushSilentFrame() noexcept {}
