// Cost of the automatic equaliser: each network per analysis frame, and the
// whole module per second of 48 kHz stereo in the plug-in's 64-sample
// sub-blocks, in automatic mode (analysis every 4096 samples) and in static
// mode (filters only). "core_pct" is the share of one core that one second
// of audio takes.
#include "bench/engine/BenchAudio.h"
#include "tests/support/ParameterTreeProcessor.h"
#include "engine/equaliser/AutoEQProcessor.h"
#include "engine/processor/ParameterLayout.h"
#include "models/AutoEQBandNetwork.h"
#include "models/AutoEQCurveNetwork.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr int numChannels = 2;

/** The parameter tree with an equaliser record bound to it. */
class EqualiserHost : public ParameterTreeProcessor
{
public:
    EqualiserHost()
    {
        state.parameters = &parameters;
        state.resetRings();
        state.vadProbability = 0.9f;
    }

    AutoEQState state;
};

std::vector<float> bandLevels()
{
    std::vector<float> levels (128);
    for (int b = 0; b < 128; ++b)
        levels[(size_t) b] = 0.6f + 0.3f * std::sin (0.1f * (float) b);
    return levels;
}

constexpr float sideInputs[4] { 0.5174794f, 0.30501002f, 0.775424f, 0.54996735f };

void BM_CurveNetworkFrame (benchmark::State& state)
{
    auto network = std::make_unique<AutoEQCurveNetwork>();
    const auto levels = bandLevels();
    for (auto _ : state)
    {
        network->forward (levels.data(), sideInputs);
        benchmark::DoNotOptimize (network->output[0]);
    }
}
BENCHMARK (BM_CurveNetworkFrame)->Unit (benchmark::kMicrosecond);

void BM_BandNetworkFrame (benchmark::State& state)
{
    auto network = std::make_unique<AutoEQBandNetwork>();
    const auto levels = bandLevels();
    for (auto _ : state)
    {
        network->forward (levels.data());
        benchmark::DoNotOptimize (network->output[0]);
    }
}
BENCHMARK (BM_BandNetworkFrame)->Unit (benchmark::kMicrosecond);

void runModule (benchmark::State& state, bool automatic)
{
    EqualiserHost host;
    AutoEQProcessor module (host.state);
    module.prepare ({ sampleRate, blockSize, numChannels });
    if (! automatic)
    {
        auto* staticParam = host.parameters.getParameter ("eq_static");
        staticParam->setValueNotifyingHost (1.0f);
    }

    static const auto source = BenchAudio::makeSecondOfSpeechLikeNoise (numChannels, sampleRate, 1);
    std::vector<float> curve (2049);
    BenchAudio::runSeconds (state, source, blockSize, [&] (const auto& context) {
        module.process (context);
        // The ring has no reader here; keep it from filling up.
        while (host.state.correctionCurveFifo.pop (curve.data()))
        {
        }
    });
}

void BM_EqualiserAutomaticSecond (benchmark::State& state)
{
    runModule (state, true);
}
BENCHMARK (BM_EqualiserAutomaticSecond)->Unit (benchmark::kMillisecond);

void BM_EqualiserStaticSecond (benchmark::State& state)
{
    runModule (state, false);
}
BENCHMARK (BM_EqualiserStaticSecond)->Unit (benchmark::kMillisecond);
} // namespace
