#include "models/NoiseReductionNetwork.h"
#include "tests/models/HandMadeNoiseWeights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using Frame = std::vector<float>;
using Mask = std::array<float, 256>;

// A layer's weights back in tensor order: [out][in] or [out][in][3], taps
// oldest first (tap t lives in kernel K - 1 - t).
template <typename Conv>
std::vector<float> weightsOf (const Conv& conv)
{
    const int taps = (int) conv.kernels.size();
    const int in = (int) conv.kernels[0].rows();
    const int out = (int) conv.kernels[0].cols();
    std::vector<float> values;
    for (int o = 0; o < out; ++o)
        for (int i = 0; i < in; ++i)
            for (int t = 0; t < taps; ++t)
                values.push_back (conv.kernels[(size_t) (taps - 1 - t)](i, o));
    return values;
}

template <typename Conv>
std::vector<float> biasOf (const Conv& conv)
{
    return { conv.bias.data(), conv.bias.data() + conv.bias.size() };
}

// Every weight and bias of the network, by tensor name.
std::map<std::string, std::vector<float>> parametersOf (const NoiseReductionNetwork& network)
{
    std::map<std::string, std::vector<float>> parameters;
    auto add = [&] (const std::string& name, const auto& conv) {
        parameters[name + ".weights"] = weightsOf (conv);
        parameters[name + ".bias"] = biasOf (conv);
    };
    add ("encoder1", network.encoder1.conv);
    add ("encoder2", network.encoder2.conv);
    add ("encoder3", network.encoder3.conv);
    add ("encoder4", network.encoder4.conv);
    add ("encoder5", network.encoder5.conv);
    add ("encoder6", network.encoder6.conv);
    add ("inputConv", network.inputConv);
    add ("outputConv", network.outputConv);

    auto addBlock = [&] (const std::string& name, const auto& block) {
        for (int b = 0; b < 8; ++b)
        {
            add (name + ".branch" + std::to_string (b) + ".input", block.branches[(size_t) b].inputConv);
            add (name + ".branch" + std::to_string (b) + ".dilated", block.branches[(size_t) b].dilatedConv);
        }
        add (name + ".output", block.outputConv);
    };
    addBlock ("block1", network.block1);
    addBlock ("block2", network.block2);
    addBlock ("block3", network.block3);
    addBlock ("block4", network.block4);
    addBlock ("block5", network.block5);
    addBlock ("block6", network.block6);
    addBlock ("block7", network.block7);
    addBlock ("block8", network.block8);
    addBlock ("block9", network.block9);
    addBlock ("block10", network.block10);
    addBlock ("block11", network.block11);
    addBlock ("block12", network.block12);
    return parameters;
}

std::vector<Frame> randomFrames (int count, unsigned seed)
{
    // Feature range of real input: (ln m + 14) / 14 for magnitudes from the
    // floor to about 0 dBFS lies in [0, 1].
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> feature (0.0f, 1.0f);
    std::vector<Frame> frames ((size_t) count, Frame (256));
    for (auto& frame : frames)
        for (auto& value : frame)
            value = feature (generator);
    return frames;
}

std::vector<Mask> run (NoiseReductionNetwork& network, const std::vector<Frame>& frames)
{
    std::vector<Mask> masks;
    for (const auto& frame : frames)
    {
        network.forward (frame.data());
        masks.push_back (network.output);
    }
    return masks;
}

/** The output convolution's values before the sigmoid, which a trained
    network may saturate to exactly 0 or 1 in single precision. */
std::vector<Mask> runLogits (NoiseReductionNetwork& network, const std::vector<Frame>& frames)
{
    std::vector<Mask> logits;
    for (const auto& frame : frames)
    {
        network.forward (frame.data());
        Mask values;
        std::copy_n (network.outputConv.output.data(), values.size(), values.begin());
        logits.push_back (values);
    }
    return logits;
}

bool sameBits (const Mask& a, const Mask& b)
{
    return std::memcmp (a.data(), b.data(), sizeof (Mask)) == 0;
}

/** Building the compiled-in network costs tens of milliseconds: one per suite. */
class NoiseReductionNetworkTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { shared = std::make_unique<NoiseReductionNetwork>(); }
    static void TearDownTestSuite() { shared.reset(); }

    static std::unique_ptr<NoiseReductionNetwork> shared;
};
std::unique_ptr<NoiseReductionNetwork> NoiseReductionNetworkTest::shared;
} // namespace

// The catalogue: 424 tensors, encoders and dense layers first (outputConv
// before any block), then twelve blocks of 34 (8 branches x input and dilated
// convolution, then the output convolution), with the counts of the shapes.
TEST (NoiseReductionWeights, CatalogueHoldsTheTensorsInLoadingOrder)
{
    const auto tensors = Weights::noiseReductionNetworkTensors();
    ASSERT_EQ (tensors.size, 424);

    const char* head[] = { "encoder1", "encoder2", "encoder3",  "encoder4",
                           "encoder5", "encoder6", "inputConv", "outputConv" };
    const int headCounts[] = { 48, 16, 768, 16, 1536, 32, 3072, 32, 6144, 64, 1024, 16, 131072, 256, 65536, 256 };
    long total = 0;
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (std::string (tensors[i].name), std::string (head[i / 2]) + (i % 2 == 0 ? ".weights" : ".bias"));
        EXPECT_EQ (tensors[i].numValues, headCounts[i]) << tensors[i].name;
        total += tensors[i].numValues;
    }
    EXPECT_EQ (total, 209888);

    for (int block = 1; block <= 12; ++block)
    {
        const int first = 34 * block - 17; // 1-based: block1 17 .. 50, block12 391 .. 424
        const std::string prefix = "block" + std::to_string (block);
        long blockTotal = 0;
        for (int k = 0; k < 34; ++k)
        {
            const auto& tensor = tensors[first - 1 + k];
            const int branch = k / 4;
            std::string expected;
            int count;
            if (k < 32)
            {
                const bool dilated = (k % 4) >= 2;
                expected = prefix + ".branch" + std::to_string (branch) + (dilated ? ".dilated" : ".input");
                count = (k % 2 == 1) ? 32 : (dilated ? 3072 : 8192);
            }
            else
            {
                expected = prefix + ".output";
                count = k == 32 ? 65536 : 256;
            }
            expected += (k % 2 == 0) ? ".weights" : ".bias";
            EXPECT_EQ (tensor.name, expected);
            EXPECT_EQ (tensor.numValues, count) << tensor.name;
            blockTotal += tensor.numValues;
        }
        EXPECT_EQ (blockTotal, 156416) << prefix;
        total += blockTotal;
    }
    EXPECT_EQ (total, 2086880);
}

// Every tensor lands, value for value, in the layer its name gives, with
// kernel-3 taps reversed into the kernels (tap 0 = oldest / lowest band).
TEST_F (NoiseReductionNetworkTest, EveryTensorIsLoadedIntoItsLayer)
{
    const auto parameters = parametersOf (*shared);
    ASSERT_EQ (parameters.size(), 424u);

    for (const auto& tensor : Weights::noiseReductionNetworkTensors())
    {
        const auto found = parameters.find (tensor.name);
        ASSERT_NE (found, parameters.end()) << tensor.name;
        const auto expected = Weights::decodeTensor (tensor, tensor.numValues);
        ASSERT_EQ (found->second.size(), expected.size()) << tensor.name;
        EXPECT_EQ (std::memcmp (found->second.data(), expected.data(), expected.size() * sizeof (float)), 0)
            << tensor.name;
    }
}

TEST_F (NoiseReductionNetworkTest, TwoBuildsHoldBitIdenticalWeights)
{
    NoiseReductionNetwork second;
    EXPECT_EQ (parametersOf (*shared), parametersOf (second));
}

// The compiled-in weights are exported rounded to half precision, so every
// matrix the network streams per frame is read in half (half the memory
// traffic). A weight set exported without the rounding would still compute
// correctly, only slower: this is where that shows.
TEST_F (NoiseReductionNetworkTest, CompiledInMatricesAreStreamedInHalfPrecision)
{
    const auto& n = *shared;
    EXPECT_TRUE ((*n.inputConv.halfKernels)[0].isExact());
    EXPECT_TRUE ((*n.outputConv.halfKernels)[0].isExact());
    const auto checkBlock = [] (const auto& block, const std::string& name) {
        EXPECT_TRUE (block.branchInputHalves->isExact()) << name;
        EXPECT_TRUE ((*block.outputConv.halfKernels)[0].isExact()) << name;
        for (int b = 0; b < block.branchCount; ++b)
            for (std::size_t tap = 0; tap < 3; ++tap)
                EXPECT_TRUE ((*block.branches[(std::size_t) b].dilatedConv.halfKernels)[tap].isExact())
                    << name << " branch " << b << " tap " << tap;
    };
    // The blocks differ in type (their dilations), so they are visited as a pack.
    const auto checkBlocks = [&] (const auto&... blocks) {
        int index = 0;
        (checkBlock (blocks, "block" + std::to_string (++index)), ...);
    };
    checkBlocks (n.block1, n.block2, n.block3, n.block4, n.block5, n.block6, n.block7, n.block8, n.block9, n.block10,
                 n.block11, n.block12);

    const auto copy = NoiseReductionNetwork::sharingWeightsOf (n);
    EXPECT_TRUE (copy->block12.branchInputHalves.isSharedWith (n.block12.branchInputHalves));
    EXPECT_TRUE (copy->outputConv.halfKernels.isSharedWith (n.outputConv.halfKernels));
}

TEST (NoiseReductionWeights, MisfittingWeightSetIsRefusedAtConstruction)
{
    {
        HandMadeNoiseWeights weights;
        weights["block7.branch3.dilated.bias"].pop_back();
        EXPECT_THROW (NoiseReductionNetwork network (weights.list()), std::length_error);
    }
    {
        HandMadeNoiseWeights weights;
        std::swap (weights.names[20], weights.names[21]);
        EXPECT_THROW (NoiseReductionNetwork network (weights.list()), std::invalid_argument);
    }
    {
        HandMadeNoiseWeights weights;
        auto list = weights.list();
        list.size -= 1;
        EXPECT_THROW (NoiseReductionNetwork network (list), std::invalid_argument);
    }
}

// After reset the network gives exactly what a freshly built one gives; a
// reset on a new network, or a second reset, changes nothing.
TEST_F (NoiseReductionNetworkTest, ResetGivesTheResultsOfANewNetwork)
{
    const auto warmUp = randomFrames (23, 1);
    const auto frames = randomFrames (12, 2);

    NoiseReductionNetwork fresh;
    const auto expected = run (fresh, frames);

    run (*shared, warmUp);
    shared->reset();
    const auto afterReset = run (*shared, frames);

    run (*shared, warmUp);
    shared->reset();
    shared->reset();
    const auto afterTwoResets = run (*shared, frames);

    NoiseReductionNetwork resetAtOnce;
    resetAtOnce.reset();
    const auto fromResetNew = run (resetAtOnce, frames);

    for (size_t t = 0; t < frames.size(); ++t)
    {
        EXPECT_TRUE (sameBits (afterReset[t], expected[t])) << "frame " << t;
        EXPECT_TRUE (sameBits (afterTwoResets[t], expected[t])) << "frame " << t;
        EXPECT_TRUE (sameBits (fromResetNew[t], expected[t])) << "frame " << t;
    }
}

// A change of frame 0 reaches the outputs of frames 0 .. 56 and no later one.
TEST_F (NoiseReductionNetworkTest, OneFrameReachesTheNext56Frames)
{
    auto frames = randomFrames (64, 3);
    shared->reset();
    const auto reference = runLogits (*shared, frames);

    // Every band of the frame moves, so that the change is not lost in one
    // band that the weights happen to ignore at the edge of the reach.
    for (auto& band : frames[0])
        band = 1.0f - band;
    shared->reset();
    const auto changed = runLogits (*shared, frames);

    for (int t = 0; t < NoiseReductionNetwork::receptiveField; ++t)
        EXPECT_FALSE (sameBits (changed[(size_t) t], reference[(size_t) t])) << "frame " << t;
    for (int t = NoiseReductionNetwork::receptiveField; t < 64; ++t)
        EXPECT_TRUE (sameBits (changed[(size_t) t], reference[(size_t) t])) << "frame " << t;
}

// The network runs its encoder over whole frames at once; the layers' own
// position-by-position pass gives the same values but for summation order.
TEST_F (NoiseReductionNetworkTest, EncoderMatchesTheLayersOwnPass)
{
    for (const auto& frame : randomFrames (3, 6))
    {
        shared->forward (frame.data()); // also fills inputBands

        auto& n = *shared;
        n.encoder1.forward (n.inputBands.pointers.data());
        n.encoder2.forward (n.encoder1.outputPointers.data());
        n.encoder3.forward (n.encoder2.outputPointers.data());
        n.encoder4.forward (n.encoder3.outputPointers.data());
        n.encoder5.forward (n.encoder4.outputPointers.data());
        n.encoder6.forward (n.encoder5.outputPointers.data());

        float largest = 0.0f;
        for (int p = 0; p < 32; ++p)
            for (int c = 0; c < 16; ++c)
            {
                const float expected = n.encoder6.outputs[(size_t) p][(size_t) c];
                largest = std::max (largest, std::abs (expected));
                EXPECT_NEAR (n.flattened[(size_t) (16 * p + c)], expected, 1e-5f * std::abs (expected) + 1e-6f)
                    << "position " << p << ", channel " << c;
            }
        EXPECT_GT (largest, 0.01f); // the encoder does reach its last layer
    }
}

// The same frame twice: identical encoder result, different mask (the
// blocks' history differs). Every mask is finite and within [0, 1], also for
// the extreme features the stage can hand over.
TEST_F (NoiseReductionNetworkTest, MaskIsAProbabilityAndDependsOnHistory)
{
    shared->reset();
    const auto frame = randomFrames (1, 4)[0];
    shared->forward (frame.data());
    const auto firstFlattened = shared->flattened;
    const auto firstMask = shared->output;
    shared->forward (frame.data());
    EXPECT_EQ (shared->flattened, firstFlattened);
    EXPECT_FALSE (sameBits (shared->output, firstMask));

    const float maximumFeature = (std::log (std::numeric_limits<float>::max()) + 14.0f) / 14.0f;
    for (const float feature : { 0.0f, 0.5f, 1.0f, maximumFeature })
    {
        const Frame constant (256, feature);
        for (int t = 0; t < 10; ++t)
        {
            shared->forward (constant.data());
            for (const float value : shared->output)
            {
                ASSERT_TRUE (std::isfinite (value)) << feature;
                ASSERT_GE (value, 0.0f) << feature;
                ASSERT_LE (value, 1.0f) << feature;
            }
        }
    }
}

// With every weight zero each layer gives its bias, so the mask is the
// sigmoid of the output bias, band by band, whatever the input.
TEST (NoiseReductionWeights, HandMadeSetGivesTheChosenMask)
{
    HandMadeNoiseWeights weights;
    auto& bias = weights["outputConv.bias"];
    for (int band = 0; band < 256; ++band)
        bias[(size_t) band] = (float) (band - 128) / 16.0f;

    NoiseReductionNetwork network (weights.list());
    for (const auto& frame : randomFrames (3, 5))
    {
        network.forward (frame.data());
        for (int band = 0; band < 256; ++band)
            EXPECT_FLOAT_EQ (network.output[(size_t) band], 1.0f / (1.0f + std::exp (-bias[(size_t) band]))) << band;
    }
}
