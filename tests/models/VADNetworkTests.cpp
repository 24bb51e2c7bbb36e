#include "models/VADNetwork.h"
#include "tests/models/VADTestWeights.h"
#include "tests/nn/GoldenFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using Frames = std::vector<std::vector<float>>;

Frames randomFrames (int count, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> feature (0.0f, 1.5f);
    Frames frames ((size_t) count, std::vector<float> (VADNetwork::numFeatures));
    for (auto& frame : frames)
        for (auto& value : frame)
            value = feature (generator);
    return frames;
}

std::vector<float> run (VADNetwork& network, const Frames& frames)
{
    std::vector<float> outputs;
    for (const auto& frame : frames)
    {
        network.forward (frame.data());
        outputs.push_back (network.output);
    }
    return outputs;
}

bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

// Weights from the shared reference generator, scaled to unit-ish gain, so
// that every layer passes on a signal.
VADTestWeights generatedWeights()
{
    const auto counts = VADTestWeights::counts();
    const auto fanIns = VADTestWeights::fanIns();
    std::vector<std::vector<float>> values;
    for (size_t i = 0; i < counts.size(); ++i)
    {
        const bool bias = fanIns[i] == 1;
        const float scale = bias ? 0.25f : std::exp2 (std::round (-0.5f * std::log2 ((float) fanIns[i])));
        values.push_back (golden::generate ((std::uint32_t) (101 + i), (size_t) counts[i], scale));
    }
    return VADTestWeights (std::move (values));
}
} // namespace

TEST (VADNetwork, CompiledInTensorsFitTheLayersInLoadingOrder)
{
    const auto tensors = Weights::vadNetworkTensors();
    const auto counts = VADTestWeights::counts();
    ASSERT_EQ (tensors.size, VADNetwork::numTensors);

    int total = 0;
    for (int i = 0; i < tensors.size; ++i)
    {
        EXPECT_STREQ (tensors[i].name, VADNetwork::tensorName (i)) << "tensor " << i + 1;
        EXPECT_EQ (tensors[i].numValues, counts[(size_t) i]) << tensors[i].name;
        total += tensors[i].numValues;
    }
    EXPECT_EQ (total, 10605);
    EXPECT_STREQ (VADNetwork::tensorName (12), "outputConv.weights"); // before the blocks
    EXPECT_STREQ (VADNetwork::tensorName (49), "block6.output.bias");
}

// A list that does not fit fails while the network is built, never later.
TEST (VADNetwork, RefusesTensorListsThatDoNotFit)
{
    {
        VADTestWeights weights;
        weights.values.pop_back();
        weights.names.pop_back();
        EXPECT_THROW (VADNetwork { weights.list() }, std::invalid_argument) << "49 tensors";
    }
    {
        VADTestWeights weights;
        std::swap (weights.names[14], weights.names[16]); // block input and dilated swapped
        EXPECT_THROW (VADNetwork { weights.list() }, std::invalid_argument) << "misordered";
    }
    {
        VADTestWeights weights;
        weights.values[16].resize (767);
        EXPECT_THROW (VADNetwork { weights.list() }, std::length_error) << "short tensor";
    }
    {
        VADTestWeights weights;
        EXPECT_NO_THROW (VADNetwork { weights.list() });
    }
}

// With every weight zero the layers pass on zeros (a layer norm of a constant
// vector is zero, not a division by zero), so the output is the logistic of
// the last bias alone, computed in single precision.
TEST (VADNetwork, ZeroWeightsGiveTheLogisticOfTheOutputBias)
{
    struct Case
    {
        float bias, expected;
    };
    const Case cases[] = {
        { 0.0f, 0.5f },    { 2.0f, 1.0f / (1.0f + std::exp (-2.0f)) }, { -3.5f, 1.0f / (1.0f + std::exp (3.5f)) },
        { -200.0f, 0.0f }, // e^200 overflows: exactly 0
        { 200.0f, 1.0f },
    };
    const auto frames = randomFrames (5, 7);
    for (const auto& c : cases)
    {
        VADTestWeights weights;
        weights.values[13] = { c.bias };
        VADNetwork network (weights.list());
        network.reset();
        for (const float output : run (network, frames))
            EXPECT_EQ (output, c.expected) << "bias " << c.bias;
    }
}

TEST (VADNetwork, TwoBuildsAreBitIdentical)
{
    const auto frames = randomFrames (300, 1);
    VADNetwork first, second;
    first.reset();
    second.reset();
    const auto a = run (first, frames);
    EXPECT_TRUE (bitIdentical (a, run (second, frames)));
    for (const float p : a)
        ASSERT_TRUE (p >= 0.0f && p <= 1.0f) << p;
}

// A reset in the middle of a stream makes the network behave exactly as a
// freshly built one.
TEST (VADNetwork, ResetMatchesAFreshNetwork)
{
    auto weights = generatedWeights();
    const auto list = weights.list();
    const auto warmUp = randomFrames (150, 2);
    const auto frames = randomFrames (200, 3);

    VADNetwork fresh (list), used (list);
    fresh.reset();
    run (used, warmUp);
    used.reset();
    EXPECT_TRUE (bitIdentical (run (fresh, frames), run (used, frames)));
}

// The six dilated blocks look back 2 x (1 + 2 + ... + 32) = 126 frames.
TEST (VADNetwork, OutputDependsOnTheCurrentAnd126EarlierFrames)
{
    auto weights = generatedWeights();
    const auto list = weights.list();
    const auto frames = randomFrames (200, 4);
    const int last = 199;

    auto lastOutputWith = [&] (int changedFrame) {
        auto changed = frames;
        if (changedFrame >= 0)
            for (auto& value : changed[(size_t) changedFrame])
                value = 3.0f - value;
        VADNetwork network (list);
        network.reset();
        run (network, changed);
        return network.outputConv.output (0); // the logit: never saturated
    };

    const float reference = lastOutputWith (-1);
    EXPECT_EQ (lastOutputWith (last - 127), reference) << "beyond the receptive field";
    EXPECT_EQ (lastOutputWith (last - 200 + 1), reference) << "first frame";
    EXPECT_NE (lastOutputWith (last - 126), reference) << "oldest frame within reach";
    EXPECT_NE (lastOutputWith (last), reference) << "current frame";
}

TEST (VADNetwork, EqualFeaturesPassEveryLayerNormFinitely)
{
    auto weights = generatedWeights();
    VADNetwork network (weights.list());
    network.reset();
    for (const float value : { 0.0f, 1.0f, 3.0f })
    {
        const std::vector<float> frame (VADNetwork::numFeatures, value);
        network.forward (frame.data());
        EXPECT_TRUE (std::isfinite (network.outputConv.output (0))) << value;
    }
}

TEST (NormalizeVADFeatures, MapsTheLogToZeroAtItsFloorAndOneAtOne)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float input, expected, tolerance;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f },
        { -1.0f, 0.0f, 0.0f },
        { nan, 0.0f, 0.0f },
        { inf, 0.0f, 0.0f },
        { -inf, 0.0f, 0.0f },
        { std::numeric_limits<float>::denorm_min(), 0.0f, 0.0f },
        { 8.0e-7f, 0.0f, 0.0f }, // below e^-14
        { 1.0f, 1.0f, 0.0f },
        { std::exp (7.0f), 1.5f, 1.0e-6f },
        { std::exp (28.0f), 3.0f, 1.0e-6f },
        { std::numeric_limits<float>::max(), (std::log (std::numeric_limits<float>::max()) + 14.0f) / 14.0f, 1.0e-6f },
    };

    std::vector<float> features (VADNetwork::numFeatures, 1.0f);
    for (size_t i = 0; i < std::size (cases); ++i)
        features[i] = cases[i].input;
    normalizeVADFeatures (features.data());

    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_NEAR (features[i], cases[i].expected, cases[i].tolerance) << "input " << cases[i].input;
    for (size_t i = std::size (cases); i < features.size(); ++i)
        EXPECT_EQ (features[i], 1.0f) << "all 48 values are scaled";
}

namespace
{
// The case of tests/models/golden/vad_network.txt: "gen <name> <seed> <scale>
// <count>" lines for the 50 tensors and the features, "data logits" with the
// expected logits, "param reset_at" where the stream restarts.
struct VADReference
{
    std::vector<std::vector<float>> tensors;
    std::vector<float> features, logits;
    int resetAt = -1;
};

VADReference loadReference()
{
    const std::string path = std::string (QUELMIRA_SOURCE_DIR) + "/tests/models/golden/vad_network.txt";
    std::ifstream in (path);
    if (! in)
        throw std::runtime_error ("cannot open " + path);

    VADReference reference;
    std::string word, name;
    while (in >> word)
    {
        if (word == "gen")
        {
            std::uint32_t seed = 0;
            double scale = 0.0;
            size_t count = 0;
            in >> name >> seed >> scale >> count;
            auto values = golden::generate (seed, count, (float) scale);
            (name == "features" ? reference.features : reference.tensors.emplace_back()) = std::move (values);
        }
        else if (word == "data")
        {
            size_t count = 0;
            in >> name >> count;
            reference.logits.resize (count);
            for (auto& value : reference.logits)
                in >> value;
        }
        else if (word == "param")
        {
            long value = 0;
            in >> name >> value;
            if (name == "reset_at")
                reference.resetAt = (int) value;
        }
        else
        {
            std::getline (in, word); // comments, case, end
        }
    }
    return reference;
}
} // namespace

// Against an independent PyTorch assembly of the same layers, in double
// precision: catches a wrong tensor order, tap order, flattening order,
// stride, padding or dilation anywhere in the network.
TEST (VADNetwork, MatchesTheReferenceNetwork)
{
    auto reference = loadReference();
    ASSERT_EQ (reference.tensors.size(), 50u);
    ASSERT_EQ (reference.features.size(), reference.logits.size() * VADNetwork::numFeatures);

    VADTestWeights weights (reference.tensors);
    VADNetwork network (weights.list());
    network.reset();

    for (size_t frame = 0; frame < reference.logits.size(); ++frame)
    {
        if ((int) frame == reference.resetAt)
            network.reset();
        network.forward (reference.features.data() + frame * VADNetwork::numFeatures);

        const float logit = network.outputConv.output (0);
        const float expected = reference.logits[frame];
        ASSERT_NEAR (logit, expected, 1.0e-4f * std::max (1.0f, std::abs (expected))) << "frame " << frame;
        EXPECT_EQ (network.output, 1.0f / (1.0f + std::exp (-logit))) << "frame " << frame;
    }
}
