/*
 * Checks the element-wise kernels: layerNorm over fixed-size vectors, relu and leakyRelu on signed
 * zero and NaN, sigmoid saturation, and in-place vector addition and concatenation. The reference
 * test splits each golden input into vectors of the case's "size" and compares them with
 * golden::near. The other tests compare exact values.
 */
#include "nn/ElementWise.h"

#include "GoldenFile.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

TEST (ElementWise, LayerNormOfAConstantIsZero)
{
    std::array<float, 16> x;
    x.fill (1.0f);
    // Output and input share storage. A constant vector's deviations from its mean are all zero,
    // so every result is exactly 0.
    layerNorm<16> (x.data(), x.data()); // in place
    for (float v : x)
        EXPECT_EQ (v, 0.0f);
}

TEST (ElementWise, LayerNormUsesThePopulationVarianceAndEpsilon)
{
    // Alternating +-1: mean 0, population variance 1 -> x / sqrt(1.001).
    std::array<float, 16> x, y;
    for (int i = 0; i < 16; ++i)
        x[static_cast<std::size_t> (i)] = i % 2 == 0 ? 1.0f : -1.0f;
    layerNorm<16> (y.data(), x.data());
    // With epsilon 0.001, each element becomes ±1 / sqrt(1 + 0.001), computed in double and
    // rounded once to float.
    const auto expected = static_cast<float> (1.0 / std::sqrt (1.001));
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ (y[static_cast<std::size_t> (i)], i % 2 == 0 ? expected : -expected) << i;
}

TEST (ElementWise, LayerNormMatchesReference)
{
    const auto cases = golden::load ("layer_norm.txt");
    for (const auto& c : cases)
    {
        const auto& input = c.tensor ("input");
        const auto& expected = c.tensor ("expected");
        std::vector<float> out (input.size());
        const auto n = static_cast<std::size_t> (c.param ("size"));
        // The flat input holds input.size() / n vectors. For example, 64 values of size 16 give
        // four calls.
        for (std::size_t v = 0; v < input.size() / n; ++v)
        {
            // Only 16 and 32 are matched; any other size runs the 256-wide instantiation.
            if (n == 16)
                layerNorm<16> (out.data() + v * n, input.data() + v * n);
            else if (n == 32)
                layerNorm<32> (out.data() + v * n, input.data() + v * n);
            else
                layerNorm<256> (out.data() + v * n, input.data() + v * n);
        }
        EXPECT_TRUE (golden::near (out.data(), expected.data(), out.size(), c.name));
    }
}

TEST (ElementWise, RectifiersTreatSignedZeroAndNaNAsStated)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::array<float, 32> x {}, y {};
    x[0] = -0.0f;
    x[1] = nan;
    x[2] = -3.0f;
    x[3] = 2.5f;
    relu<32> (y.data(), x.data());
    // relu must turn -0 into +0 rather than keep the sign bit, and it must map NaN to 0.
    EXPECT_FALSE (std::signbit (y[0]));
    EXPECT_EQ (y[0], 0.0f);
    EXPECT_EQ (y[1], 0.0f);
    EXPECT_EQ (y[2], 0.0f);
    EXPECT_EQ (y[3], 2.5f);

    EXPECT_EQ (leakyRelu (-2.0f, 0.05f), -2.0f * 0.05f);
    EXPECT_EQ (leakyRelu (2.0f, 0.05f), 2.0f);
    // Unlike relu, leakyRelu keeps -0 as -0 and lets NaN through.
    EXPECT_TRUE (std::signbit (leakyRelu (-0.0f, 0.05f)));
    EXPECT_TRUE (std::isnan (leakyRelu (nan, 0.05f)));
}

TEST (ElementWise, SigmoidsSaturateExactly)
{
    std::array<float, 128> x {}, y {};
    x[1] = 200.0f;
    x[2] = -200.0f; // e^200 overflows to infinity in single precision
    sigmoid<128> (y.data(), x.data());
    // Element 0 keeps input 0, so sigmoid gives exactly 0.5. The vector and scalar forms must
    // agree at all three points.
    EXPECT_EQ (y[0], 0.5f);
    EXPECT_EQ (y[1], 1.0f);
    EXPECT_EQ (y[2], 0.0f);
    EXPECT_EQ (sigmoid (0.0f), 0.5f);
    EXPECT_EQ (sigmoid (200.0f), 1.0f);
    EXPECT_EQ (sigmoid (-200.0f), 0.0f);
}

TEST (ElementWise, AddAndConcatenate)
{
    std::array<float, 256> a, b;
    for (int i = 0; i < 256; ++i)
    {
        a[static_cast<std::size_t> (i)] = static_cast<float> (i);
        b[static_cast<std::size_t> (i)] = 0.5f;
    }
    addVectors<256> (a.data(), a.data(), b.data()); // out may alias a
    // After b is added in place, a[i] is i + 0.5.
    EXPECT_EQ (a[0], 0.5f);
    EXPECT_EQ (a[255], 255.5f);

    std::array<float, 132> joined {};
    std::array<float, 4> side = { 1.0f, 2.0f, 3.0f, 4.0f };
    // The first 128 values of a fill joined[0..127], and the four side values follow at 128..131.
    concatInputs<128, 4> (joined.data(), a.data(), side.data());
    EXPECT_EQ (joined[127], a[127]);
    EXPECT_EQ (joined[128], 1.0f);
    EXPECT_EQ (joined[131], 4.0f);
}
