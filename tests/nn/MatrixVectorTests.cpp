#include "nn/MatrixVector.h"

#include "GoldenFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using Product = void (*) (const float*, int, int, const float*, float*) noexcept;

struct Path
{
    const char* name;
    Product product;
    bool available;
};

// Every path this machine can run; the dispatching entry point is one of them.
std::vector<Path> paths()
{
    return { { "dispatched", &MatrixVector::accumulate, true },
             { "portable", &MatrixVector::accumulatePortable, true },
             { "avx2", &MatrixVector::accumulateAvx2, MatrixVector::hasAvx2() } };
}

struct Problem
{
    int inputs, outputs;
    std::vector<float> weights, x, y;
};

// Every third input zero, as after a ReLU; y starts at a bias.
Problem makeProblem (int inputs, int outputs)
{
    Problem p { inputs, outputs, golden::generate (7, static_cast<std::size_t> (inputs) * outputs, 0.5f),
                golden::generate (8, static_cast<std::size_t> (inputs), 1.0f),
                golden::generate (9, static_cast<std::size_t> (outputs), 1.0f) };
    for (std::size_t i = 0; i < p.x.size(); i += 3)
        p.x[i] = 0.0f;
    return p;
}

// y plus sentinels past its end, which no path may touch.
constexpr int guard = 9;
constexpr float sentinel = 12345.0f;

std::vector<float> run (const Path& path, const Problem& p)
{
    std::vector<float> y (p.y);
    y.resize (p.y.size() + guard, sentinel);
    path.product (p.weights.data(), p.inputs, p.outputs, p.x.data(), y.data());
    return y;
}
} // namespace

// Sizes around the AVX2 kernel's widths (8, 16, 32, 64 outputs per pass, 256
// inputs per block): every tail, one output, and an input count past one block.
// The portable path, the AVX2 kernel (where the processor has it) and the
// dispatching entry point all agree with a double-precision sum.
TEST (MatrixVector, EveryPathMatchesADoubleReferenceOnOddSizes)
{
    const std::vector<std::pair<int, int>> sizes { { 1, 1 },   { 3, 7 },    { 5, 9 },     { 17, 33 },  { 31, 65 },
                                                   { 2, 121 }, { 64, 127 }, { 256, 256 }, { 300, 77 }, { 513, 13 } };
    for (const auto& [inputs, outputs] : sizes)
    {
        const auto p = makeProblem (inputs, outputs);
        std::vector<double> expected (p.y.begin(), p.y.end()), magnitude (p.y.size());
        for (int i = 0; i < inputs; ++i)
            for (int o = 0; o < outputs; ++o)
            {
                const double term = (double) p.x[(std::size_t) i] * p.weights[(std::size_t) (i * outputs + o)];
                expected[(std::size_t) o] += term;
                magnitude[(std::size_t) o] += std::abs (term);
            }

        for (const auto& path : paths())
        {
            if (! path.available)
                continue;
            const auto y = run (path, p);
            const std::string where =
                std::string (path.name) + " " + std::to_string (inputs) + " x " + std::to_string (outputs);
            for (int o = 0; o < outputs; ++o)
                ASSERT_NEAR (y[(std::size_t) o], expected[(std::size_t) o], 1e-6 * (1.0 + magnitude[(std::size_t) o]))
                    << where << ", output " << o;
            for (int g = 0; g < guard; ++g)
                ASSERT_EQ (y[(std::size_t) (outputs + g)], sentinel) << where << ": wrote past the outputs";
        }
    }
}

// Each output is summed onto y in ascending input order, which the layers rely
// on for "bias first, then the taps in turn": 1e8 + 1 rounds back to 1e8, so
// only that order gives exactly 0 here.
TEST (MatrixVector, SumsOntoTheOutputInAscendingInputOrder)
{
    const std::vector<float> weights { 1.0f, 1.0f, -1.0e8f };
    const std::vector<float> x { 1.0f, 1.0f, 1.0f };
    for (const auto& path : paths())
    {
        if (! path.available)
            continue;
        float y = 1.0e8f;
        path.product (weights.data(), 3, 1, x.data(), &y);
        EXPECT_EQ (y, 0.0f) << path.name;
    }
}

// A zero input's row is not read (an infinite weight there changes nothing);
// a NaN input is not zero and reaches every output.
TEST (MatrixVector, ZeroInputsAreSkippedNaNInputsAreNot)
{
    constexpr int outputs = 19;
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> weights (3 * outputs, 0.5f);
    for (int o = 0; o < outputs; ++o)
        weights[(std::size_t) (outputs + o)] = inf; // row of input 1
    for (const auto& path : paths())
    {
        if (! path.available)
            continue;
        std::vector<float> y (outputs, 1.0f);
        const std::vector<float> skipped { 2.0f, 0.0f, 4.0f };
        path.product (weights.data(), 3, outputs, skipped.data(), y.data());
        for (float v : y)
            ASSERT_EQ (v, 1.0f + 1.0f + 2.0f) << path.name;

        const std::vector<float> poisoned { 2.0f, 0.0f, std::numeric_limits<float>::quiet_NaN() };
        path.product (weights.data(), 3, outputs, poisoned.data(), y.data());
        for (float v : y)
            ASSERT_TRUE (std::isnan (v)) << path.name;
    }
}

// The row form is the single product once per row, on every path: rows read at
// their strides (every other input row here) and written at theirs, the gaps
// between them left alone.
TEST (MatrixVector, RowsAreTheProductOncePerRow)
{
    using Rows = void (*) (const float*, int, int, const float*, std::ptrdiff_t, float*, std::ptrdiff_t, int) noexcept;
    struct RowPath
    {
        const char* name;
        Product single;
        Rows rows;
        bool available;
    };
    const std::vector<RowPath> rowPaths {
        { "dispatched", &MatrixVector::accumulate, &MatrixVector::accumulateRows, true },
        { "portable", &MatrixVector::accumulatePortable, &MatrixVector::accumulateRowsPortable, true },
        { "avx2", &MatrixVector::accumulateAvx2, &MatrixVector::accumulateRowsAvx2, MatrixVector::hasAvx2() }
    };

    constexpr int inputs = 19, outputs = 24, rows = 5;
    constexpr std::ptrdiff_t xStride = 2 * inputs, yStride = outputs + 3;
    const auto weights = golden::generate (3, inputs * outputs, 0.5f);
    auto x = golden::generate (4, rows * xStride, 1.0f);
    for (std::size_t i = 0; i < x.size(); i += 4)
        x[i] = 0.0f;
    const auto start = golden::generate (5, rows * yStride, 1.0f);

    for (const auto& path : rowPaths)
    {
        if (! path.available)
            continue;
        auto expected = start;
        for (int r = 0; r < rows; ++r)
            path.single (weights.data(), inputs, outputs, x.data() + r * xStride, expected.data() + r * yStride);
        auto y = start;
        path.rows (weights.data(), inputs, outputs, x.data(), xStride, y.data(), yStride, rows);
        EXPECT_EQ (y, expected) << path.name;
    }
}
