// Cost of the equaliser curve on the message thread: one timer tick after the
// engine has redesigned every band (automatic estimates arrive this way), an
// idle tick, and one paint, at the display's width at 100 and 150 %.
#include "engine/equaliser/ParametricEQ.h"
#include "tests/support/ParameterTreeProcessor.h"
#include "ui/equaliser/GainCurveComponent.h"

#include <benchmark/benchmark.h>

namespace
{
/** The record, told where the parameter tree is before the equaliser reads it. */
AutoEQState& boundTo (AutoEQState& state, juce::AudioProcessorValueTreeState& parameters)
{
    state.parameters = &parameters;
    return state;
}

struct CurveBench
{
    explicit CurveBench (int width)
    {
        equaliser.prepare ({ 48000.0, 64, 2 });
        curve.setSize (width, width * 192 / 228);
        curve.updateFromProcessor();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    ParameterTreeProcessor host;
    AutoEQState state;
    ParametricEQ equaliser { boundTo (state, host.parameters) };
    GainCurveComponent curve { state };
};

void updateAfterNewBands (benchmark::State& s)
{
    CurveBench bench ((int) s.range (0));
    float gain = 0.5f;
    for (auto _ : s)
    {
        s.PauseTiming();
        gain = gain > 1.5f ? 0.5f : gain + 0.01f;
        for (int b = 1; b <= 3; ++b)
        {
            bench.equaliser.bands[(size_t) b].gain = gain;
            bench.equaliser.updateBand (b);
        }
        s.ResumeTiming();
        bench.curve.updateFromProcessor();
    }
}
BENCHMARK (updateAfterNewBands)->Arg (228)->Arg (342)->Unit (benchmark::kMicrosecond);

void idleUpdate (benchmark::State& s)
{
    CurveBench bench ((int) s.range (0));
    for (auto _ : s)
        bench.curve.updateFromProcessor();
}
BENCHMARK (idleUpdate)->Arg (228)->Unit (benchmark::kMicrosecond);

void paintCurve (benchmark::State& s)
{
    CurveBench bench ((int) s.range (0));
    juce::Image image (juce::Image::ARGB, bench.curve.getWidth(), bench.curve.getHeight(), true);
    for (auto _ : s)
    {
        juce::Graphics g (image);
        bench.curve.paint (g);
    }
}
BENCHMARK (paintCurve)->Arg (228)->Arg (342)->Unit (benchmark::kMicrosecond);
} // namespace
