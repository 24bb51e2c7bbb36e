#include "engine/equaliser/AutoEQProcessor.h"

AutoEQProcessor::AutoEQProcessor (AutoEQState& s) : state (&s), parametricEQ (s)
{
    auto& parameters = *state->parameters;
    bypassParam = parameters.getRawParameterValue ("bypass");
    enabledParam = parameters.getRawParameterValue ("eq_enabled");
    staticParam = parameters.getRawParameterValue ("eq_static");
}

void AutoEQProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    parametricEQ.prepare (spec);
    latency = 0;
}

void AutoEQProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (state->resetRequested)
    {
        reset();
        state->resetRequested = false;
    }

    const bool enabled = enabledParam->load (std::memory_order_relaxed) > 0.5f;
    const bool bypassed = bypassParam->load (std::memory_order_relaxed) > 0.5f;

    if (enabled && ! bypassed)
        parametricEQ.process (context);
}

void AutoEQProcessor::reset() {}
