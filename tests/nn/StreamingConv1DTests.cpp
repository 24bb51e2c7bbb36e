/*
 * Tests StreamingConv1D<In, Out, K, D>, whose forward takes one input frame per call, keeps past
 * inputs in a history that statePos cycles through, and leaves the result in output. Hand-traced
 * one-channel probes check tap order, pushInput, long dilations, reset, dense K = 1 layers, weight
 * sharing and setter sizes. Three shapes are then matched against golden reference cases.
 */
#include "nn/StreamingConv1D.h"

#include "GoldenFile.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace
{
// A one-input, one-output kernel-3 layer whose taps are easy to tell apart:
// tensor tap t (oldest first) has weight 10^t, bias 0.5.
template <int D>
StreamingConv1D<1, 1, 3, D> makeTapProbe()
{
    // Unfilled history reads as zero, so early outputs only see taps that already hold inputs.
    StreamingConv1D<1, 1, 3, D> conv;
    conv.setWeights (std::vector<float>{1.0f, 10.0f, 100.0f});
    conv.setBias (std::vector<float>{0.5f});
    return conv;
}

template <typename Conv>
float step (Conv& conv, float x)
{
    conv.forward (&x);
    return conv.output (0);
}
} // namespace

TEST (StreamingConv1D, TapsReachBackOldestFirst)
{
    auto conv = makeTapProbe<1>();
    // Tensor tap 2 weights the newest input, tap 0 the one two calls back.
    EXPECT_EQ (step (conv, 1.0f), 0.5f + 100.0f);
    EXPECT_EQ (step (conv, 2.0f), 0.5f + 200.0f + 10.0f);
    EXPECT_EQ (step (conv, 3.0f), 0.5f + 300.0f + 20.0f + 1.0f);
    EXPECT_EQ (step (conv, 0.0f), 0.5f + 30.0f + 2.0f); // the first input is gone
}

TEST (StreamingConv1D, PushInputStoresWithoutComputing)
{
    auto conv = makeTapProbe<1>();
    step (conv, 1.0f);
    const float x = 2.0f;
    // The value enters history as if forwarded; the next step gives the same 321.5 as forwarding
    // 1, 2, 3.
    conv.pushInput (&x);
    EXPECT_EQ (conv.output (0), 100.5f); // unchanged
    EXPECT_EQ (step (conv, 3.0f), 0.5f + 300.0f + 20.0f + 1.0f);
}

TEST (StreamingConv1D, LongDilationWrapsAndReachesExactly)
{
    // statePos starts at 0, becomes 95 after the first call and then drops by one per call, so it
    // is 0 again after 96 calls.
    StreamingConv1D<1, 1, 3, 32> conv;
    conv.setWeights (std::vector<float>{1.0f, 10.0f, 0.0f}); // taps at 64 and 32 calls back
    std::vector<int> positions;
    std::vector<float> outputs;
    for (int call = 0; call < 200; ++call)
    {
        positions.push_back (conv.statePos);
        const float x = call == 5 ? 1.0f : 0.0f;
        conv.forward (&x);
        outputs.push_back (conv.output (0));
    }
    EXPECT_EQ (positions[0], 0);
    EXPECT_EQ (positions[1], 95);
    EXPECT_EQ (positions[95], 1);
    EXPECT_EQ (positions[96], 0);
    EXPECT_EQ (positions[97], 95);
    // The impulse at call 5 appears only at call 37 (weight 10) and call 69 (weight 1); 200 calls
    // wrap the history twice, so a stale echo from call 101 on would fail.
    for (int call = 0; call < 200; ++call)
    {
        const float expected = call == 5 + 32 ? 10.0f : call == 5 + 64 ? 1.0f : 0.0f;
        EXPECT_EQ (outputs[static_cast<std::size_t> (call)], expected) << "call " << call;
    }
}

TEST (StreamingConv1D, ResetForgetsInputsButKeepsOutputAndWeights)
{
    auto conv = makeTapProbe<2>();
    for (float x : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f})
        step (conv, x);
    // After inputs 1 to 5 with D = 2 the taps see 5, 3 and 1, so last is 500 + 30 + 1 + 0.5 =
    // 531.5.
    const float last = conv.output (0);
    conv.reset();
    EXPECT_EQ (conv.statePos, 0);
    EXPECT_EQ (conv.output (0), last);
    EXPECT_EQ (step (conv, 1.0f), 100.5f); // as on a fresh layer
}

TEST (StreamingConv1D, DenseLayerKeepsNothingBetweenCalls)
{
    // Kernel 1 keeps no history, so the result for a must not depend on b having come between.
    StreamingConv1D<2, 2, 1> dense;
    dense.setWeights (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}); // [out][in]
    const float a[2] = {1.0f, -1.0f}, b[2] = {5.0f, 7.0f};
    dense.forward (a);
    const std::vector<float> first (dense.output.data(), dense.output.data() + 2);
    dense.forward (b);
    dense.forward (a);
    EXPECT_EQ (std::vector<float> (dense.output.data(), dense.output.data() + 2), first);
    // (1 x 1 + 2 x -1, 3 x 1 + 4 x -1) = (-1, -1).
    EXPECT_EQ (first, (std::vector<float>{1.0f - 2.0f, 3.0f - 4.0f}));
}

// A layer reading another's weights keeps its own history, and reloading either
// layer afterwards leaves the other's weights as they were.
TEST (StreamingConv1D, SharedWeightsKeepHistoriesApartAndSurviveAReload)
{
    auto source = makeTapProbe<1>();
    StreamingConv1D<1, 1, 3, 1> reader;
    // The reader takes the bias as well, as its 200.5 below shows, while its own history starts
    // empty.
    reader.shareWeightsFrom (source);
    EXPECT_TRUE (reader.kernels.isSharedWith (source.kernels));

    EXPECT_EQ (step (source, 1.0f), 100.5f);
    EXPECT_EQ (step (reader, 2.0f), 200.5f); // not 210.5: the source's input is not in its history

    source.setWeights (std::vector<float>{0.0f, 0.0f, 0.0f});
    source.setBias (std::vector<float>{0.0f});
    // Reloading the source gives it new tensors; the reader keeps taps 1, 10, 100 and bias 0.5, so
    // with history 2, 3 it yields 320.5.
    EXPECT_FALSE (reader.kernels.isSharedWith (source.kernels));
    EXPECT_EQ (step (reader, 3.0f), 0.5f + 300.0f + 20.0f);
    EXPECT_EQ (step (source, 3.0f), 0.0f);
}

TEST (StreamingConv1D, UnloadedLayerOutputsZeros)
{
    StreamingConv1D<3, 4, 3, 2> conv;
    const float x[3] = {1.0f, 2.0f, 3.0f};
    conv.forward (x);
    EXPECT_TRUE (conv.output.isZero (0.0f));
}

TEST (StreamingConv1D, SettersRefuseTensorsOfTheWrongSize)
{
    // 3 inputs, 4 outputs and kernel 3 need 4 x 3 x 3 = 36 weights and 4 biases.
    StreamingConv1D<3, 4, 3, 2> conv;
    EXPECT_THROW (conv.setWeights (std::vector<float> (35)), std::invalid_argument);
    EXPECT_THROW (conv.setWeights (std::vector<float> (37)), std::invalid_argument);
    EXPECT_THROW (conv.setBias (std::vector<float> (3)), std::invalid_argument);
    EXPECT_THROW (conv.setBias (std::vector<float>{}), std::invalid_argument);
    EXPECT_TRUE (conv.kernels[0].isZero (0.0f)); // nothing was copied
    EXPECT_NO_THROW (conv.setWeights (std::vector<float> (36, 1.0f)));
}

namespace
{
template <int In, int Out, int K, int D>
void checkAgainstReference (const golden::Case& c)
{
    ASSERT_EQ (c.param ("inputs"), In);
    ASSERT_EQ (c.param ("outputs"), Out);
    ASSERT_EQ (c.param ("kernel"), K);
    ASSERT_EQ (c.param ("dilation"), D);
    StreamingConv1D<In, Out, K, D> conv;
    conv.setWeights (c.tensor ("weights"));
    conv.setBias (c.tensor ("bias"));

    const auto& input = c.tensor ("input");
    const auto& expected = c.tensor ("expected");
    // Input holds In floats and expected Out floats per frame; a nonzero reset_at clears history
    // before that frame.
    for (long t = 0; t < c.param ("frames"); ++t)
    {
        if (t > 0 && t == c.param ("reset_at"))
            conv.reset();
        conv.forward (input.data() + t * In);
        EXPECT_TRUE (
            golden::near (conv.output.data(), expected.data() + t * Out, Out, c.name + " frame " + std::to_string (t)));
    }
}
} // namespace

TEST (StreamingConv1D, MatchesReference)
{
    const auto cases = golden::load ("streaming_conv.txt");
    checkAgainstReference<3, 4, 3, 2> (golden::find (cases, "k3_d2"));
    checkAgainstReference<2, 2, 3, 32> (golden::find (cases, "k3_d32"));
    checkAgainstReference<5, 3, 1, 1> (golden::find (cases, "k1"));
}
