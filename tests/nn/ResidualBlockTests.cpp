/*
 * Checks ResidualBlock<C, G, D> as a streaming layer. Generated tensors are loaded per branch and
 * kind, frames go in through forward, and results are read from outputConv.output. Most tests run
 * twin blocks on identical or slightly changed inputs to pin down pass-through, reach in frames,
 * reset and setter validation. Two configurations are then matched against golden reference cases.
 * Blocks keep history between forward calls, so frames are always fed in time order.
 */
#include "nn/ResidualBlock.h"

#include "GoldenFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace
{
// Uses 4G + 2 consecutive seeds: per branch the input conv (g x C weights, g biases) and the
// dilated conv (g x g x 3, g), then the C x C output conv. For seed 100 and G = 4 that is seeds
// 100 to 117, so two blocks loaded with one seed match.
template <int C, int G, int D>
void loadGenerated (ResidualBlock<C, G, D>& block, std::uint32_t seed, float scale = 0.25f)
{
    using Block = ResidualBlock<C, G, D>;
    constexpr int g = Block::branchWidth;
    for (int b = 0; b < G; ++b)
    {
        block.setWeights (golden::generate (seed++, g * C, scale), b, Block::BranchInput);
        block.setBias (golden::generate (seed++, g, 0.5f), b, Block::BranchInput);
        block.setWeights (golden::generate (seed++, g * g * 3, scale), b, Block::BranchDilated);
        block.setBias (golden::generate (seed++, g, 0.5f), b, Block::BranchDilated);
    }
    block.setWeights (golden::generate (seed++, C * C, scale), 0, Block::Output);
    block.setBias (golden::generate (seed++, C, 0.5f), 0, Block::Output);
}

template <typename Block>
std::vector<float> resultOf (const Block& block)
{
    const float* y = block.outputConv.output.data();
    return std::vector<float> (y, y + Block::channels);
}

template <int C>
std::vector<float> frame (std::uint32_t seed)
{
    return golden::generate (seed, C, 1.0f);
}
} // namespace

TEST (ResidualBlock, ZeroWeightsPassTheInputThrough)
{
    // All weights and biases start at zero, so the branches add nothing and every output frame
    // must equal its input bit for bit.
    ResidualBlock<32, 4, 2> block;
    for (std::uint32_t t = 0; t < 5; ++t)
    {
        const auto x = frame<32> (t + 1);
        block.forward (x.data());
        EXPECT_EQ (resultOf (block), x);
    }
}

TEST (ResidualBlock, ZeroInputLeavesEachInputConvWithItsBias)
{
    // With an all-zero frame the weighted sums vanish, so each branch's input conv must output
    // exactly its own bias.
    ResidualBlock<32, 4, 2> block;
    loadGenerated (block, 100);
    const std::vector<float> zeros (32, 0.0f);
    block.forward (zeros.data());
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ (block.branches[static_cast<std::size_t> (b)].inputConv.output,
                   *block.branches[static_cast<std::size_t> (b)].inputConv.bias);
}

// With dilation d, a change at frame t reaches frames t, t + d and t + 2d only.
TEST (ResidualBlock, DilationReachesExactlyTwoStepsBack)
{
    constexpr int d = 3;
    ResidualBlock<32, 4, d> a, b;
    loadGenerated (a, 200);
    loadGenerated (b, 200);
    constexpr int changed = 4;
    for (int t = 0; t < 16; ++t)
    {
        const auto x = frame<32> (static_cast<std::uint32_t> (1000 + t));
        auto xb = x;
        if (t == changed)
            xb[5] += 1.0f;
        a.forward (x.data());
        b.forward (xb.data());
        // With d = 3 and the change at frame 4, outputs differ at 4, 7 and 10 only; frame 13, one
        // dilation past the oldest tap, must match again.
        const bool reached = t == changed || t == changed + d || t == changed + 2 * d;
        EXPECT_EQ (resultOf (a) != resultOf (b), reached) << "frame " << t;
    }
}

TEST (ResidualBlock, ResetActsLikeAFreshBlock)
{
    ResidualBlock<16, 1, 4> used, fresh;
    loadGenerated (used, 300);
    loadGenerated (fresh, 300);
    // Nine frames exceed the 2 x 4 = 8 frames dilation 4 reaches back, so every tap holds old data
    // when reset runs, and the ten frames after it span the full reach.
    for (std::uint32_t t = 0; t < 9; ++t)
        used.forward (frame<16> (50 + t).data());
    used.reset();
    for (std::uint32_t t = 0; t < 10; ++t)
    {
        const auto x = frame<16> (70 + t);
        used.forward (x.data());
        fresh.forward (x.data());
        EXPECT_EQ (resultOf (used), resultOf (fresh)) << "frame " << t;
    }
}

TEST (ResidualBlock, OutputKindIgnoresTheBranchAndUnknownKindsLoadNothing)
{
    using Block = ResidualBlock<32, 4, 1>;
    Block viaBranch0, viaBranch3;
    const auto weights = golden::generate (9, 32 * 32, 0.25f);
    const auto bias = golden::generate (10, 32, 0.5f);
    // For the Output kind the branch is not read, so branch 3 must load the same output conv as
    // branch 0.
    viaBranch0.setWeights (weights, 0, Block::Output);
    viaBranch0.setBias (bias, 0, Block::Output);
    viaBranch3.setWeights (weights, 3, Block::Output);
    viaBranch3.setBias (bias, 99, Block::Output); // not read for the output kind
    EXPECT_EQ (viaBranch0.outputConv.kernels[0], viaBranch3.outputConv.kernels[0]);
    EXPECT_EQ (*viaBranch0.outputConv.bias, *viaBranch3.outputConv.bias);

    // Kinds 3 and -1 copy nothing: the output conv and every branch's input conv keep their zero
    // weights.
    Block untouched;
    untouched.setWeights (weights, 0, 3);
    untouched.setBias (bias, 0, -1);
    EXPECT_TRUE (untouched.outputConv.kernels[0].isZero (0.0f));
    for (int b = 0; b < 4; ++b)
        EXPECT_TRUE (untouched.branches[static_cast<std::size_t> (b)].inputConv.kernels[0].isZero (0.0f));
}

// Loading must never read or write outside the tensors and branches it was
// given; a bad tensor list fails while the network is being built.
TEST (ResidualBlock, SettersRefuseBadBranchesAndSizes)
{
    using Block = ResidualBlock<32, 4, 2>;
    Block block;
    const std::vector<float> inputWeights (8 * 32), dilatedWeights (8 * 8 * 3), bias (8);
    // For G = 4 branches run 0 to 3; -1, 4 and 1000 throw std::out_of_range for both branch kinds.
    for (int branch : {-1, 4, 1000})
    {
        EXPECT_THROW (block.setWeights (inputWeights, branch, Block::BranchInput), std::out_of_range) << branch;
        EXPECT_THROW (block.setBias (bias, branch, Block::BranchInput), std::out_of_range) << branch;
        EXPECT_THROW (block.setWeights (dilatedWeights, branch, Block::BranchDilated), std::out_of_range) << branch;
        EXPECT_THROW (block.setBias (bias, branch, Block::BranchDilated), std::out_of_range) << branch;
    }
    // Valid branches with wrong lengths: the two weight lists swapped, 9 biases for 8, output
    // weights one short of 32 x 32, and 8 output biases for 32.
    EXPECT_THROW (block.setWeights (dilatedWeights, 0, Block::BranchInput), std::invalid_argument);
    EXPECT_THROW (block.setWeights (inputWeights, 0, Block::BranchDilated), std::invalid_argument);
    EXPECT_THROW (block.setBias (std::vector<float> (9), 3, Block::BranchInput), std::invalid_argument);
    EXPECT_THROW (block.setWeights (std::vector<float> (32 * 32 - 1), 0, Block::Output), std::invalid_argument);
    EXPECT_THROW (block.setBias (bias, 0, Block::Output), std::invalid_argument);
    EXPECT_NO_THROW (block.setWeights (inputWeights, 3, Block::BranchInput));

    ResidualBlock<16, 1, 8> single; // the single-branch form takes no branch
    EXPECT_NO_THROW (single.setWeights (std::vector<float> (16 * 16 * 3), decltype (single)::BranchDilated));
    EXPECT_THROW (single.setBias (std::vector<float> (15), decltype (single)::Output), std::invalid_argument);
}

// A stack of blocks reaches 2 x (sum of dilations) frames ahead, never further.
template <int C, int G, int... Dilations>
void checkStackReach (int reach)
{
    auto stackA = std::make_unique<std::tuple<ResidualBlock<C, G, Dilations>...>>();
    auto stackB = std::make_unique<std::tuple<ResidualBlock<C, G, Dilations>...>>();
    std::uint32_t seed = 1;
    // The comma fold runs left to right, so block k gets seed 1 + 1000 k; a block uses at most 4 x
    // 8 + 2 = 34 seeds, so blocks never overlap, and resetting seed to 1 gives stack B equal
    // weights.
    std::apply ([&] (auto&... block) { (loadGenerated (block, seed += 1000, 0.125f), ...); }, *stackA);
    seed = 1;
    std::apply ([&] (auto&... block) { (loadGenerated (block, seed += 1000, 0.125f), ...); }, *stackB);

    auto run = [] (auto& stack, const float* x)
    {
        const float* in = x;
        // Each block reads the previous block's output frame; run returns a copy of the last one.
        std::apply ([&] (auto&... block) { ((block.forward (in), in = block.outputConv.output.data()), ...); }, stack);
        return std::vector<float> (in, in + C);
    };
    // Only frame 0 differs; earlier frames are unchecked, frame reach must differ and frames reach
    // + 1 to reach + 3 must match.
    for (int t = 0; t < reach + 4; ++t)
    {
        const auto x = frame<C> (static_cast<std::uint32_t> (5000 + t));
        auto xb = x;
        if (t == 0)
            xb[1] += 1.0f;
        const bool differs = run (*stackA, x.data()) != run (*stackB, xb.data());
        if (t == reach)
        {
            EXPECT_TRUE (differs) << "frame " << t;
        }
        else if (t > reach)
        {
            EXPECT_FALSE (differs) << "frame " << t;
        }
    }
}

TEST (ResidualBlock, NoiseStackReaches56FramesAndVoiceStack126)
{
    // Dilations 1, 2, 4 repeated four times sum to 28, giving 56; 1 + 2 + 4 + 8 + 16 + 32 = 63
    // gives 126.
    checkStackReach<256, 8, 1, 2, 4, 1, 2, 4, 1, 2, 4, 1, 2, 4> (56);
    checkStackReach<16, 1, 1, 2, 4, 8, 16, 32> (126);
}

namespace
{
template <int C, int G, int D>
void checkAgainstReference (const golden::Case& c)
{
    using Block = ResidualBlock<C, G, D>;
    // Input and expected are stored frame after frame, C floats each, so frame t starts at t x C;
    // branch tensors carry a _b suffix.
    ASSERT_EQ (c.param ("channels"), C);
    ASSERT_EQ (c.param ("branches"), G);
    ASSERT_EQ (c.param ("dilation"), D);
    auto block = std::make_unique<Block>();
    for (int b = 0; b < G; ++b)
    {
        const auto suffix = "_" + std::to_string (b);
        block->setWeights (c.tensor ("in_weights" + suffix), b, Block::BranchInput);
        block->setBias (c.tensor ("in_bias" + suffix), b, Block::BranchInput);
        block->setWeights (c.tensor ("dilated_weights" + suffix), b, Block::BranchDilated);
        block->setBias (c.tensor ("dilated_bias" + suffix), b, Block::BranchDilated);
    }
    block->setWeights (c.tensor ("out_weights"), 0, Block::Output);
    block->setBias (c.tensor ("out_bias"), 0, Block::Output);

    const auto& input = c.tensor ("input");
    const auto& expected = c.tensor ("expected");
    for (long t = 0; t < c.param ("frames"); ++t)
    {
        // A reset_at of 0 never resets, since frame 0 is skipped; otherwise history is cleared
        // just before that frame.
        if (t > 0 && t == c.param ("reset_at"))
            block->reset();
        block->forward (input.data() + t * C);
        EXPECT_TRUE (golden::near (block->outputConv.output.data(), expected.data() + t * C, C,
                                   c.name + " frame " + std::to_string (t)));
    }
}
} // namespace

TEST (ResidualBlock, MatchesReference)
{
    const auto cases = golden::load ("residual_block.txt");
    checkAgainstReference<256, 8, 2> (golden::find (cases, "c256_g8_d2"));
    checkAgainstReference<16, 1, 4> (golden::find (cases, "c16_g1_d4"));
}
