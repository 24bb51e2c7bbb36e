#include "nn/BandConv1D.h"
#include "nn/SequenceBuffer.h"

#include "GoldenFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

static_assert (
    ! std::is_copy_constructible_v<SequenceBuffer<4, 2>> && ! std::is_move_constructible_v<SequenceBuffer<4, 2>>);
static_assert (
    ! std::is_copy_constructible_v<BandConv1D<
        1, 1, 3, 1, 4,
        BandActivation::None>> && ! std::is_move_constructible_v<BandConv1D<1, 1, 3, 1, 4, BandActivation::None>>);

namespace
{
// One channel in and out, taps 1, 10, 100 (tensor order, lowest position
// first), so each output reads which neighbours reached it.
template <int Stride, int P, BandActivation Act = BandActivation::None>
void loadTapProbe (BandConv1D<1, 1, 3, Stride, P, Act>& layer, float bias = 0.0f)
{
    layer.conv.setWeights (std::vector<float> { 1.0f, 10.0f, 100.0f });
    layer.conv.setBias (std::vector<float> { bias });
}

template <typename Layer>
std::vector<float> outputsOf (const Layer& layer)
{
    std::vector<float> values;
    for (const auto& position : layer.outputs)
        values.insert (values.end(), position.begin(), position.end());
    return values;
}

template <int P>
void impulse (SequenceBuffer<P, 1>& input, int position)
{
    for (auto& value : input.data)
        value[0] = 0.0f;
    input.data[static_cast<std::size_t> (position)][0] = 1.0f;
}
} // namespace

TEST (SequenceBuffer, PointersAddressTheZeroedPositions)
{
    SequenceBuffer<5, 3> buffer;
    ASSERT_EQ (buffer.pointers.size(), 5u);
    for (std::size_t p = 0; p < 5; ++p)
    {
        EXPECT_EQ (buffer.pointers[p], buffer.data[p].data());
        EXPECT_EQ (buffer.data[p], std::vector<float> (3, 0.0f));
    }
}

TEST (BandConv1D, StrideOnePadsOneZeroPositionAtEachEnd)
{
    BandConv1D<1, 1, 3, 1, 6, BandActivation::None> layer;
    loadTapProbe (layer);
    SequenceBuffer<6, 1> input;

    impulse (input, 0);
    layer.forward (input.pointers.data());
    EXPECT_EQ (outputsOf (layer), (std::vector<float> { 10, 1, 0, 0, 0, 0 }));

    impulse (input, 5);
    layer.forward (input.pointers.data());
    EXPECT_EQ (outputsOf (layer), (std::vector<float> { 0, 0, 0, 0, 100, 10 }));

    impulse (input, 2);
    layer.forward (input.pointers.data());
    EXPECT_EQ (outputsOf (layer), (std::vector<float> { 0, 100, 10, 1, 0, 0 }));
}

TEST (BandConv1D, StrideTwoStartsAtPositionZeroAndPadsOnlyTheTop)
{
    BandConv1D<1, 1, 3, 2, 6, BandActivation::None> layer;
    loadTapProbe (layer);
    SequenceBuffer<6, 1> input;
    // Output i covers positions 2i, 2i + 1, 2i + 2 (taps 0, 1, 2).
    const std::vector<std::vector<float>> expected = { { 1, 0, 0 },  { 10, 0, 0 },  { 100, 1, 0 },
                                                       { 0, 10, 0 }, { 0, 100, 1 }, { 0, 0, 10 } };
    for (int p = 0; p < 6; ++p)
    {
        impulse (input, p);
        layer.forward (input.pointers.data());
        EXPECT_EQ (outputsOf (layer), expected[static_cast<std::size_t> (p)]) << "impulse at " << p;
    }
}

TEST (BandConv1D, PassesDoNotDependOnEarlierFrames)
{
    BandConv1D<1, 1, 3, 1, 6, BandActivation::None> layer;
    loadTapProbe (layer, 0.25f);
    SequenceBuffer<6, 1> input;
    for (std::size_t p = 0; p < 6; ++p)
        input.data[p][0] = static_cast<float> (p) - 2.5f;

    layer.forward (input.pointers.data());
    const auto first = outputsOf (layer);
    SequenceBuffer<6, 1> other;
    impulse (other, 3);
    layer.forward (other.pointers.data());
    layer.forward (input.pointers.data());
    EXPECT_EQ (outputsOf (layer), first);
}

TEST (BandConv1D, ZeroInputGivesTheActivatedBias)
{
    SequenceBuffer<8, 2> input;
    BandConv1D<2, 3, 3, 2, 8, BandActivation::LeakyRelu> leaky;
    leaky.conv.setBias (std::vector<float> { -2.0f, 0.0f, 3.0f });
    leaky.forward (input.pointers.data());
    for (const auto& position : leaky.outputs)
        EXPECT_EQ (position, (std::vector<float> { -2.0f * 0.05f, 0.0f, 3.0f }));

    BandConv1D<2, 3, 1, 1, 8, BandActivation::Relu> relu;
    relu.conv.setBias (std::vector<float> { -2.0f, 0.0f, 3.0f });
    relu.forward (input.pointers.data());
    for (const auto& position : relu.outputs)
        EXPECT_EQ (position, (std::vector<float> { 0.0f, 0.0f, 3.0f }));
}

TEST (BandConv1D, ActivationAppliesOnlyToTheStoredValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SequenceBuffer<4, 1> input;
    input.data[3][0] = nan;

    BandConv1D<1, 1, 3, 1, 4, BandActivation::Relu> relu;
    loadTapProbe (relu);
    relu.forward (input.pointers.data());
    EXPECT_EQ (relu.outputs[3][0], 0.0f);            // NaN stored as 0
    EXPECT_TRUE (std::isnan (relu.conv.output (0))); // the convolution's own value is left alone

    BandConv1D<1, 1, 3, 1, 4, BandActivation::LeakyRelu> leaky;
    loadTapProbe (leaky, -2.0f);
    leaky.forward (input.pointers.data());
    EXPECT_TRUE (std::isnan (leaky.outputs[3][0]));
    EXPECT_EQ (leaky.outputs[0][0], -2.0f * 0.05f);
}

TEST (BandConv1D, KernelOneMapsEachPositionAlone)
{
    BandConv1D<2, 1, 1, 1, 4, BandActivation::None> layer;
    layer.conv.setWeights (std::vector<float> { 1.0f, 10.0f });
    layer.conv.setBias (std::vector<float> { 0.5f });
    SequenceBuffer<4, 2> input;
    for (std::size_t p = 0; p < 4; ++p)
        input.data[p] = { static_cast<float> (p), 1.0f };
    layer.forward (input.pointers.data());
    EXPECT_EQ (outputsOf (layer), (std::vector<float> { 10.5f, 11.5f, 12.5f, 13.5f }));
}

namespace
{
template <int In, int Out, int K, int Stride, int P, BandActivation Act>
void checkAgainstReference (const golden::Case& c)
{
    using Layer = BandConv1D<In, Out, K, Stride, P, Act>;
    ASSERT_EQ (c.param ("inputs"), In);
    ASSERT_EQ (c.param ("outputs"), Out);
    ASSERT_EQ (c.param ("kernel"), K);
    ASSERT_EQ (c.param ("stride"), Stride);
    ASSERT_EQ (c.param ("positions"), P);
    ASSERT_EQ (c.param ("activation"), static_cast<long> (Act));

    Layer layer;
    layer.conv.setWeights (c.tensor ("weights"));
    layer.conv.setBias (c.tensor ("bias"));
    SequenceBuffer<P, In> input;
    const auto& values = c.tensor ("input");
    for (std::size_t p = 0; p < static_cast<std::size_t> (P); ++p)
        std::copy_n (values.data() + p * In, In, input.data[p].data());

    // Feed it twice: the second pass must not see the first.
    layer.forward (input.pointers.data());
    layer.forward (input.pointers.data());
    const auto actual = outputsOf (layer);
    ASSERT_EQ (actual.size(), c.tensor ("expected").size());
    EXPECT_TRUE (golden::near (actual.data(), c.tensor ("expected").data(), actual.size(), c.name));
}
} // namespace

TEST (BandConv1D, MatchesReference)
{
    const auto cases = golden::load ("band_conv.txt");
    checkAgainstReference<1, 8, 3, 1, 128, BandActivation::LeakyRelu> (golden::find (cases, "s1_leaky"));
    checkAgainstReference<8, 16, 3, 2, 128, BandActivation::LeakyRelu> (golden::find (cases, "s2_leaky"));
    checkAgainstReference<16, 16, 3, 2, 32, BandActivation::Relu> (golden::find (cases, "s2_relu"));
    checkAgainstReference<16, 32, 3, 1, 16, BandActivation::None> (golden::find (cases, "s1_none"));
    checkAgainstReference<24, 4, 1, 1, 32, BandActivation::LeakyRelu> (golden::find (cases, "k1_leaky"));
}
