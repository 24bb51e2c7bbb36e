#include "engine/equaliser/AutoEQProcessor.h"

#include "engine/processor/FftSizes.h"

#include <array>

using Param = ParameterLayout::Param;

AutoEQProcessor::AutoEQProcessor (AutoEQState& s)
    : state (&s),
      parametricEQ (s),
      analyzer (s),
      staticParameter (*s.parameters, Param::eqStatic),
      enabledParameter (*s.parameters, Param::eqEnabled),
      bypassSource (ParameterHandle (*s.parameters, Param::bypass).raw())
{
}

float AutoEQProcessor::frequencyFactorFor (double sampleRate) noexcept
{
    // The analysis filters assume 48 kHz bin spacing; 44.1 and 88.2 kHz bins lie closer.
    const auto rate = (float) sampleRate;
    return rate == 44100.0f || rate == 88200.0f ? 0.91875f : 1.0f;
}

void AutoEQProcessor::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    parametricEQ.prepare (processSpec);
    state->resetRings(); // before the analyser sizes its blocks from the ring

    analysedChannels = juce::jmin ((int) processSpec.numChannels, maxAnalysedChannels);
    analyzer.prepare (FftSizes::forSampleRate (processSpec.sampleRate).autoEQ, analysedChannels,
                      frequencyFactorFor (processSpec.sampleRate));
    latency = 0;
}

void AutoEQProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (state->resetRequested)
    {
        reset();
        state->resetRequested = false;
    }

    const bool enabled = enabledParameter.isOn();
    const bool automatic = staticParameter.isOff();
    const auto& block = context.getOutputBlock();

    if (enabled && automatic && analysedChannels > 0 && (int) block.getNumChannels() >= analysedChannels)
    {
        std::array<const float*, maxAnalysedChannels> channels {};
        for (int c = 0; c < analysedChannels; ++c)
            channels[(size_t) c] = block.getChannelPointer ((size_t) c);
        analyzer.stftAnalyzer.pushSamples (channels.data(), (int) block.getNumSamples());

        if (analyzer.hasNewEstimates)
        {
            analyzer.hasNewEstimates = false;
            takeEstimates();
        }
    }

    const bool bypassed = bypassSource->load (std::memory_order_relaxed) > 0.5f;
    if (enabled && ! bypassed)
        parametricEQ.process (context);
}

void AutoEQProcessor::takeEstimates() noexcept
{
    auto& eqBands = parametricEQ.bands;
    auto& shownBands = state->bands;
    const auto& estimates = analyzer.bandEstimates;

    for (size_t b = 1; b <= 3; ++b)
    {
        eqBands[b].gain = estimates[b - 1].gain;
        shownBands[b].gain = estimates[b - 1].gain;
    }
    for (size_t b = 1; b <= 3; ++b)
    {
        eqBands[b].frequency = estimates[b - 1].frequency;
        shownBands[b].frequency = estimates[b - 1].frequency;
    }
    for (size_t b = 1; b <= 3; ++b)
    {
        eqBands[b].quality = estimates[b - 1].quality;
        shownBands[b].quality = estimates[b - 1].quality;
        state->bandsChanged = true;
        parametricEQ.updateBand ((int) b);
    }

    // Within the make-up parameter's range.
    const auto& makeUpRange = ParameterLayout::row (Param::eqMakeUp);
    parametricEQ.setMakeUpGainDecibels (juce::jlimit (makeUpRange.start, makeUpRange.end, analyzer.makeUpDb));
}

void AutoEQProcessor::reset() noexcept
{
    analyzer.restart();
}
