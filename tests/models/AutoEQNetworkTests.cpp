#include "AutoEQNetworkTestSupport.h"
#include "tests/nn/GoldenFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

using namespace autoeq_test;

namespace
{
/** Generated weights as tools/quelmira_tools/networks/make_autoeq_reference.py makes them. */
TensorMaker generatedWeights (int firstSeed)
{
    return [firstSeed] (int index, int count, int fanIn) {
        // Python rounds halves to even, as nearbyint does in the default mode.
        const float scale =
            fanIn > 0 ? 2.0f * (float) std::exp2 (std::nearbyint (-0.5 * std::log2 ((double) fanIn))) : 0.25f;
        return golden::generate ((std::uint32_t) (firstSeed + index), (size_t) count, scale);
    };
}

using Frame = std::map<std::string, std::vector<float>>;

std::vector<Frame> loadReference()
{
    std::ifstream in (std::string (QUELMIRA_SOURCE_DIR) + "/tests/models/golden/autoeq_networks.txt");
    std::vector<Frame> frames;
    std::string word;
    while (in >> word)
    {
        if (word[0] == '#')
            std::getline (in, word);
        else if (word == "frame")
        {
            in >> word;
            frames.emplace_back();
        }
        else if (word == "data")
        {
            std::string name;
            size_t count = 0;
            in >> name >> count;
            std::vector<float> values (count);
            for (auto& v : values)
                in >> v;
            frames.back()[name] = values;
        }
    }
    return frames;
}

::testing::AssertionResult near (const float* actual, const std::vector<float>& expected, const char* what)
{
    for (size_t i = 0; i < expected.size(); ++i)
        if (! (std::abs (actual[i] - expected[i]) <= 2e-5f))
            return ::testing::AssertionFailure()
                   << what << "[" << i << "] = " << actual[i] << ", expected " << expected[i];
    return ::testing::AssertionSuccess();
}

constexpr std::array<float, 4> sideInputs { 0.5174794f, 0.30501002f, 0.775424f, 0.54996735f };
} // namespace

// Three frames in a row (the recurrent states carry over) against a double-
// precision numpy model written out from the layer formulas.
TEST (AutoEQNetworks, MatchReferenceOverThreeFrames)
{
    const auto reference = loadReference();
    ASSERT_EQ (reference.size(), 3u);

    auto curve = std::make_unique<AutoEQCurveNetwork>();
    auto bands = std::make_unique<AutoEQBandNetwork>();
    setCurveWeights (*curve, generatedWeights (1));
    setBandWeights (*bands, generatedWeights (101));

    for (size_t f = 0; f < reference.size(); ++f)
    {
        SCOPED_TRACE ("frame " + std::to_string (f));
        const auto& frame = reference[f];
        curve->forward (frame.at ("input").data(), sideInputs.data());
        EXPECT_TRUE (near (curve->output, frame.at ("output"), "output"));
        EXPECT_TRUE (near (curve->bottleneck, frame.at ("bottleneck"), "bottleneck"));
        bands->forward (curve->bottleneck);
        EXPECT_TRUE (near (bands->output, frame.at ("bands"), "bands"));
    }
}

TEST (AutoEQNetworks, ZeroWeightsGiveTheSigmoidOfTheBiases)
{
    auto curve = std::make_unique<AutoEQCurveNetwork>();
    auto bands = std::make_unique<AutoEQBandNetwork>();
    setCurveWeights (*curve, zeros);
    setBandWeights (*bands, zeros);

    std::vector<float> features (128, 0.7f);
    curve->forward (features.data(), sideInputs.data());
    bands->forward (curve->bottleneck);
    for (int i = 0; i < 128; ++i)
    {
        ASSERT_FLOAT_EQ (curve->output[i], 0.5f);
        ASSERT_FLOAT_EQ (curve->bottleneck[i], 0.5f);
    }
    for (float v : bands->output)
        EXPECT_FLOAT_EQ (v, 0.5f);
    EXPECT_EQ (curve->gru3.hiddenState.norm(), 0.0f);

    const std::array<float, 9> chosen { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f };
    setKnownOutputs (*curve, *bands, 0.25f, chosen);
    curve->forward (features.data(), sideInputs.data());
    bands->forward (curve->bottleneck);
    for (int i = 0; i < 128; ++i)
        ASSERT_NEAR (curve->output[i], 0.25f, 1e-6f);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_NEAR (bands->output[i], chosen[i], 1e-6f);
}

// A frame's result depends on earlier frames only through the three hidden states.
TEST (AutoEQNetworks, HiddenStatesAreTheOnlyMemoryBetweenFrames)
{
    auto a = std::make_unique<AutoEQCurveNetwork>();
    auto b = std::make_unique<AutoEQCurveNetwork>();
    setCurveWeights (*a, generatedWeights (1));
    setCurveWeights (*b, generatedWeights (1));

    std::vector<float> first (128), second (128);
    for (int i = 0; i < 128; ++i)
    {
        first[(size_t) i] = 0.3f + 0.002f * (float) i;
        second[(size_t) i] = 0.9f - 0.005f * (float) i;
    }

    a->forward (first.data(), sideInputs.data());
    const std::vector<float> fresh (a->output, a->output + 128);
    a->forward (first.data(), sideInputs.data());
    EXPECT_NE (std::vector<float> (a->output, a->output + 128), fresh)
        << "the second frame runs from the first one's state";

    // Different histories, then equal hidden states: equal results.
    b->forward (second.data(), sideInputs.data());
    b->forward (second.data(), sideInputs.data());
    for (auto* network : { a.get(), b.get() })
    {
        network->gru1.hiddenState.setZero();
        network->gru2.hiddenState.setZero();
        network->gru3.hiddenState.setZero();
    }
    a->forward (first.data(), sideInputs.data());
    b->forward (first.data(), sideInputs.data());
    for (int i = 0; i < 128; ++i)
    {
        ASSERT_EQ (a->output[i], fresh[(size_t) i]);
        ASSERT_EQ (b->output[i], fresh[(size_t) i]);
        ASSERT_EQ (a->bottleneck[i], b->bottleneck[i]);
    }
}

TEST (AutoEQNetworks, CompiledInWeightsLoadIdenticallyAndStartFromZeroState)
{
    auto a = std::make_unique<AutoEQCurveNetwork>();
    auto b = std::make_unique<AutoEQCurveNetwork>();
    EXPECT_EQ (a->gru1.hiddenState.norm(), 0.0f);
    EXPECT_EQ (a->gru3.hiddenState.norm(), 0.0f);
    EXPECT_TRUE (*a->gru2.recurrentKernel == *b->gru2.recurrentKernel);
    EXPECT_TRUE (a->bottleneckDense.kernels[0] == b->bottleneckDense.kernels[0]);
    // Exported rounded to half precision: the recurrent layers' matrices, the
    // bulk of the weights, are streamed as halves.
    for (const auto* halves :
         { &*a->gru1.inputHalves, &*a->gru1.recurrentHalves, &*a->gru2.inputHalves, &*a->gru2.recurrentHalves,
           &*a->gru3.inputHalves, &*a->gru3.recurrentHalves, &(*a->bottleneckDense.halfKernels)[0] })
        EXPECT_TRUE (halves->isExact());

    auto bands = std::make_unique<AutoEQBandNetwork>();
    EXPECT_FLOAT_EQ (bands->preluSlope, 0.05f);

    std::vector<float> features (128);
    for (int i = 0; i < 128; ++i)
        features[(size_t) i] = (float) i / 127.0f;
    a->forward (features.data(), sideInputs.data());
    bands->forward (a->bottleneck);
    const std::vector<float> once (bands->output, bands->output + 9);
    for (int i = 0; i < 128; ++i)
    {
        ASSERT_GE (a->output[i], 0.0f);
        ASSERT_LE (a->output[i], 1.0f);
    }
    // The band network keeps nothing between calls.
    std::vector<float> other (128, 0.3f);
    bands->forward (other.data());
    bands->forward (a->bottleneck);
    EXPECT_EQ (std::vector<float> (bands->output, bands->output + 9), once);
}
