#include "nn/HalfPrecision.h"
#include "nn/HalfWeights.h"
#include "nn/MatrixVector.h"
#include "nn/ResidualBlock.h"
#include "nn/StreamingConv1D.h"

#include "GoldenFile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
/** A half's value from its definition, in double: exact for every finite half. */
double halfValue (std::uint16_t half)
{
    const int exponent = (half >> 10) & 0x1f;
    const int mantissa = half & 0x3ff;
    const double magnitude = exponent == 0 ? std::ldexp (mantissa, -24) : std::ldexp (1024 + mantissa, exponent - 25);
    return (half & 0x8000) != 0 ? -magnitude : magnitude;
}

/** Values k / 1024 with |k| <= 1024: every one has an exact half. */
std::vector<float> halfExact (std::vector<float> values)
{
    for (auto& v : values)
        v = std::round (v * 1024.0f) / 1024.0f;
    return values;
}

} // namespace

// Every finite half converts to the float of its definition and back to the
// same bits; infinities and NaNs are never made.
TEST (HalfPrecision, EveryFiniteHalfConvertsBothWaysExactly)
{
    for (std::uint32_t bits = 0; bits <= 0xffffu; ++bits)
    {
        const auto half = static_cast<std::uint16_t> (bits);
        if (((half >> 10) & 0x1f) == 0x1f)
            continue;
        const float value = HalfPrecision::toFloat (half);
        ASSERT_EQ ((double) value, halfValue (half)) << std::hex << bits;
        ASSERT_EQ (std::signbit (value), (half & 0x8000) != 0) << std::hex << bits;
        std::uint16_t back = 0;
        ASSERT_TRUE (HalfPrecision::fromFloatExactly (value, back)) << std::hex << bits;
        ASSERT_EQ (back, half) << std::hex << bits;
    }
}

// Floats between halves, beyond the largest, below the smallest subnormal or
// not finite have no exact half and leave the output alone.
TEST (HalfPrecision, FloatsWithoutAnExactHalfAreRefused)
{
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<float, const char*>> refused {
        { 0.1f, "between two halves" },
        { 1.0f + std::ldexp (1.0f, -11), "one bit below a normal half's precision" },
        { 3.0f * std::ldexp (1.0f, -25), "one bit below a subnormal half's precision" },
        { 65505.0f, "beyond 65504" },
        { 65536.0f, "a power of two beyond the range" },
        { std::ldexp (1.0f, -25), "half the smallest subnormal" },
        { std::numeric_limits<float>::denorm_min(), "a float subnormal" },
        { inf, "infinity" },
        { -inf, "minus infinity" },
        { std::numeric_limits<float>::quiet_NaN(), "NaN" },
    };
    for (const auto& [value, what] : refused)
    {
        std::uint16_t half = 0x1234;
        EXPECT_FALSE (HalfPrecision::fromFloatExactly (value, half)) << what;
        EXPECT_EQ (half, 0x1234) << what;
    }
}

// The half product (from the panel layout) is the float product over the same
// values, bit for bit, on every path, for every panel width and tail, and
// writes nothing past y.
TEST (MatrixVector, HalfWeightsGiveTheFloatProductBitForBit)
{
    using HalfProduct = void (*) (const std::uint16_t*, int, int, const float*, float*) noexcept;
    using Product = void (*) (const float*, int, int, const float*, float*) noexcept;
    struct Path
    {
        const char* name;
        HalfProduct half;
        Product single;
        bool available;
    };
    const std::vector<Path> paths {
        { "dispatched", &MatrixVector::accumulateHalf, &MatrixVector::accumulate, true },
        { "portable", &MatrixVector::accumulateHalfPortable, &MatrixVector::accumulatePortable, true },
        { "avx2", &MatrixVector::accumulateHalfAvx2, &MatrixVector::accumulateAvx2, MatrixVector::hasAvx2() },
    };
    const std::vector<std::pair<int, int>> sizes { { 1, 1 },    { 3, 7 },   { 17, 33 },   { 31, 65 },   { 2, 121 },
                                                   { 64, 127 }, { 5, 248 }, { 256, 256 }, { 513, 300 }, { 9, 768 } };
    constexpr int guard = 9;
    for (const auto& [inputs, outputs] : sizes)
    {
        const auto weights = halfExact (golden::generate (7, (std::size_t) (inputs * outputs), 1.0f));
        const auto halves = HalfWeights::of (weights.data(), inputs, outputs);
        ASSERT_TRUE (halves.isExact());
        auto x = golden::generate (8, (std::size_t) inputs, 1.0f);
        for (std::size_t i = 0; i < x.size(); i += 3)
            x[i] = 0.0f;
        auto start = golden::generate (9, (std::size_t) outputs, 1.0f);
        start.resize ((std::size_t) (outputs + guard), 12345.0f);

        for (const auto& path : paths)
        {
            if (! path.available)
                continue;
            auto expected = start, y = start;
            path.single (weights.data(), inputs, outputs, x.data(), expected.data());
            path.half (halves.data(), inputs, outputs, x.data(), y.data());
            for (std::size_t o = 0; o < y.size(); ++o)
                ASSERT_EQ (std::bit_cast<std::uint32_t> (y[o]), std::bit_cast<std::uint32_t> (expected[o]))
                    << path.name << " " << inputs << " x " << outputs << ", output " << o;
        }
    }
}

// A matrix is read in half only while every column converts exactly; a column
// replaced by exact values (a residual block's branches are set one by one)
// brings the halves back.
TEST (HalfWeights, UsedOnlyWhileEveryColumnIsExact)
{
    constexpr int rows = 4, columns = 6;
    auto values = halfExact (golden::generate (1, rows * columns, 1.0f));
    auto weights = HalfWeights::of (values.data(), rows, columns);
    EXPECT_TRUE (weights.isExact());

    values[2 * columns + 3] = 0.1f;
    weights.copyColumns (values.data(), 3, 1);
    EXPECT_FALSE (weights.isExact());
    weights.copyColumns (values.data(), 0, 3);
    EXPECT_FALSE (weights.isExact()) << "other columns leave column 3 inexact";

    values[2 * columns + 3] = 0.125f;
    weights.copyColumns (values.data(), 2, 2);
    EXPECT_TRUE (weights.isExact());
    EXPECT_EQ (HalfPrecision::toFloat (weights.data()[MatrixVector::halfPanelIndex (rows, columns, 2, 3)]), 0.125f);

    EXPECT_FALSE (HalfWeights().isExact()) << "no matrix: the floats are read";
}

// Setting new weights replaces the halves or gives them up, never leaving the
// old ones in use: after any sequence of sets a layer computes what a new
// layer given only the last set computes.
TEST (HalfWeights, LayersFollowTheirLastWeightSet)
{
    using Conv = StreamingConv1D<24, 16, 3, 2>;
    const auto exactA = halfExact (golden::generate (11, Conv::weightCount, 1.0f));
    const auto exactB = halfExact (golden::generate (12, Conv::weightCount, 1.0f));
    auto inexact = exactB;
    inexact[5] = 0.1f;
    const auto bias = golden::generate (13, Conv::biasCount, 0.25f);
    const auto input = golden::generate (14, 24 * 7, 1.0f);

    struct Case
    {
        const char* name;
        std::vector<const std::vector<float>*> sets;
        bool halves;
    };
    const std::vector<Case> cases { { "exact, then other exact", { &exactA, &exactB }, true },
                                    { "exact, then inexact", { &exactA, &inexact }, false },
                                    { "inexact, then exact", { &inexact, &exactA }, true } };
    for (const auto& c : cases)
    {
        auto layer = std::make_unique<Conv>();
        for (const auto* set : c.sets)
            layer->setWeights (*set);
        layer->setBias (bias);
        auto fresh = std::make_unique<Conv>();
        fresh->setWeights (*c.sets.back());
        fresh->setBias (bias);
        EXPECT_EQ ((*layer->halfKernels)[0].isExact(), c.halves) << c.name;

        auto shared = std::make_unique<Conv>();
        shared->shareWeightsFrom (*layer);
        for (int t = 0; t < 7; ++t)
        {
            layer->forward (input.data() + 24 * t);
            fresh->forward (input.data() + 24 * t);
            shared->forward (input.data() + 24 * t);
            for (int o = 0; o < 16; ++o)
            {
                ASSERT_EQ (layer->output (o), fresh->output (o)) << c.name << ", frame " << t << ", output " << o;
                ASSERT_EQ (shared->output (o), fresh->output (o)) << c.name << " (shared), frame " << t;
            }
        }
    }
}

// A residual block's joint branch-input matrix is assembled branch by branch:
// read in half only while every branch is exact, and a branch set again
// replaces its columns of the halves, so the block computes what a block
// given only the final weights computes.
TEST (HalfWeights, ResidualBlockJoinsItsBranchesHalves)
{
    using Block = ResidualBlock<32, 4, 2>;
    constexpr int g = Block::branchWidth;
    const auto setAll = [] (Block& block, const std::vector<std::vector<float>>& inputWeights) {
        for (int b = 0; b < Block::branchCount; ++b)
        {
            block.setWeights (inputWeights[(std::size_t) b], b, Block::BranchInput);
            block.setBias (golden::generate (30 + (std::uint32_t) b, g, 0.25f), b, Block::BranchInput);
            block.setWeights (golden::generate (40 + (std::uint32_t) b, g * g * 3, 0.5f), b, Block::BranchDilated);
        }
        block.setWeights (golden::generate (50, 32 * 32, 0.2f), 0, Block::Output);
    };
    std::vector<std::vector<float>> first, last;
    for (int b = 0; b < Block::branchCount; ++b)
    {
        first.push_back (halfExact (golden::generate (20 + (std::uint32_t) b, g * 32, 1.0f)));
        last.push_back (first.back());
    }
    last[2] = halfExact (golden::generate (29, g * 32, 1.0f));

    auto block = std::make_unique<Block>();
    setAll (*block, first);
    EXPECT_TRUE (block->branchInputHalves->isExact());

    auto inexact = last[2];
    inexact[7] = 0.1f;
    block->setWeights (inexact, 2, Block::BranchInput);
    EXPECT_FALSE (block->branchInputHalves->isExact());
    block->setWeights (last[2], 2, Block::BranchInput);
    EXPECT_TRUE (block->branchInputHalves->isExact());

    auto fresh = std::make_unique<Block>();
    setAll (*fresh, last);
    const auto input = golden::generate (60, 32 * 6, 1.0f);
    for (int t = 0; t < 6; ++t)
    {
        block->forward (input.data() + 32 * t);
        fresh->forward (input.data() + 32 * t);
        for (int o = 0; o < 32; ++o)
            ASSERT_EQ (block->outputConv.output (o), fresh->outputConv.output (o)) << "frame " << t << ", output " << o;
    }
}
