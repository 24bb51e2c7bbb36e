#include "engine/noise_reduction/LogSpectralGain.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>
#include <version>

using namespace NoiseReduction;

namespace
{
// G(xi) = xi / (1 + xi) exp(E1(xi) / 2), straight from the estimator's
// definition with the standard library's exponential integral.
#if defined(__cpp_lib_math_special_functions)
constexpr bool haveStdExpint = true;
double referenceEi (double x)
{
    return std::expint (x);
}
#else
constexpr bool haveStdExpint = false;
double referenceEi (double)
{
    return 0.0;
}
#endif

std::vector<float> gainsForProbability (float p)
{
    std::vector<float> probabilities (numBands, p);
    std::vector<float> bins (numBins, -1.0f);
    probabilitiesToBinGains (probabilities.data(), bins.data());
    return bins;
}
} // namespace

// The integer table is built from the all-positive series; its two ends are
// the published values, every entry agrees with an independent Ei.
TEST (ExponentialIntegral, IntegerTableMatchesKnownValues)
{
    const auto& table = exponentialIntegralTable();
    EXPECT_EQ (table.front(), 191.5047433355014);
    EXPECT_EQ (table.back(), 1.058563689713169e20);

    if (! haveStdExpint)
        GTEST_SKIP() << "no std::expint to compare the other entries with";
    for (int n = 7; n <= 50; ++n)
        // The library's own Ei is good to a few ulp.
        EXPECT_NEAR (table[(size_t) (n - 7)], referenceEi (n), std::abs (referenceEi (n)) * 4e-15) << "Ei(" << n << ")";
}

// Every branch of Ei: continued fraction (below -5 and from 50), power series
// (up to 6.8) and the series about the nearest table integer (6.8 to 50).
TEST (ExponentialIntegral, EveryBranchAgreesWithAnIndependentReference)
{
    if (! haveStdExpint)
        GTEST_SKIP() << "no std::expint";

    const double arguments[] = { -1e4,   -740.0, -720.0, -700.0, -60.0, -5.5, -5.0, -4.0, -1.0, -0.25, -1e-6,
                                 -1e-12, 0.5,    3.0,    6.7,    6.8,   7.0,  7.4,  12.6, 30.0, 49.4,  49.99 };
    for (const double x : arguments)
    {
        const double reference = referenceEi (x);
        // The power series cancels near its ends (down to -5, up to 6.8): a
        // few 1e-13 relative, or 1e-15 absolute where Ei is small.
        EXPECT_NEAR (expIntegralEi (x), reference, std::abs (reference) * 5e-13 + 2e-15) << "Ei(" << x << ")";
    }
    EXPECT_EQ (expIntegralEi (0.0), -std::numeric_limits<double>::max());
}

// The estimator's gain at the SNRs quoted for it, from the function and from
// the interpolated table.
TEST (LsaGain, KnownValuesFromFunctionAndTable)
{
    struct Case
    {
        float snrDb, gain, tolerance;
    };
    const Case cases[] = {
        { -60.0f, 7.49e-4f, 5e-7f }, { -30.0f, 0.0237f, 5e-5f }, { -20.0f, 0.0746f, 5e-5f }, { -10.0f, 0.2262f, 5e-5f },
        { 0.0f, 0.558f, 5e-4f },     { 10.0f, 0.9091f, 5e-5f },  { 20.0f, 0.9901f, 5e-5f },  { 40.0f, 0.9999f, 5e-5f },
    };
    const auto& table = getLsaGainTable();
    for (const auto& c : cases)
    {
        EXPECT_NEAR (lsaGain (c.snrDb), c.gain, c.tolerance) << c.snrDb << " dB";
        EXPECT_NEAR (table.processSample (c.snrDb), c.gain, c.tolerance) << c.snrDb << " dB, table";
    }

    // Out of range the table clamps to its end points.
    EXPECT_EQ (table.processSample (-200.0f), table.processSample (-60.0f));
    EXPECT_EQ (table.processSample (90.0f), table.processSample (40.0f));
}

TEST (LsaGain, MatchesTheEstimatorDefinitionAcrossTheTableRange)
{
    if (! haveStdExpint)
        GTEST_SKIP() << "no std::expint";

    const auto& table = getLsaGainTable();
    for (float snrDb = -60.0f; snrDb <= 40.0f; snrDb += 0.37f)
    {
        const double xi = std::pow (10.0, snrDb / 10.0);
        const double reference = xi / (1.0 + xi) * std::exp (-referenceEi (-xi) / 2.0);
        EXPECT_NEAR (lsaGain (snrDb), reference, reference * 2e-6) << snrDb << " dB";
        // Linear interpolation over 100 / 4095 dB steps.
        EXPECT_NEAR (table.processSample (snrDb), reference, reference * 1e-4) << snrDb << " dB, table";
    }
}

// Against erf inverted by Newton's method in double precision, for the
// float argument as given (near |u| = 1 the float grid of u itself dominates).
TEST (LsaGain, InverseErrorFunctionInvertsErf)
{
    for (float x = -3.5f; x <= 3.5f; x += 0.125f)
    {
        const float u = std::erf (x);
        if (std::abs (u) >= 1.0f)
            continue;
        double reference = x;
        for (int i = 0; i < 50; ++i)
            reference -= (std::erf (reference) - (double) u)
                         / (2.0 / std::sqrt (3.141592653589793) * std::exp (-reference * reference));
        EXPECT_NEAR (erfInv (u), reference, 2e-6 * std::abs (reference) + 1e-7) << "erf " << x;
    }
    EXPECT_EQ (erfInv (1.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ (erfInv (-1.0f), -std::numeric_limits<float>::infinity());
    EXPECT_EQ (erfInv (0.0f), 0.0f);
}

// p = 0.5, 0.25, 0.75, 0.9 describe SNRs of -5, -19.84, 9.84 and 23.19 dB;
// saturated values give 0 and the table's top.
TEST (ProbabilitiesToBinGains, ReferenceGains)
{
    struct Case
    {
        float p, gain, tolerance;
    };
    const Case cases[] = {
        { 0.5f, 0.3706f, 5e-5f }, { 0.25f, 0.0759f, 5e-5f }, { 0.75f, 0.906f, 5e-4f },
        { 0.9f, 0.9952f, 5e-5f }, { 0.0f, 0.0f, 0.0f },      { 0.005f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (gainsForProbability (c.p)[100], c.gain, c.tolerance) << "p = " << c.p;

    EXPECT_EQ (gainsForProbability (1.0f)[100], getLsaGainTable().processSample (40.0f));
    EXPECT_GT (gainsForProbability (0.0065f)[100], 0.0f); // just above -60 dB
    EXPECT_EQ (gainsForProbability (std::numeric_limits<float>::quiet_NaN())[100], 0.0f);
}

// 210 single bins, then 30 bands of two bins from bin 210, then 16 bands of
// four bins from bin 270: every bin carries its own band's gain.
TEST (ProbabilitiesToBinGains, ExpandsBandsToTheirBins)
{
    std::vector<float> probabilities (numBands);
    for (int band = 0; band < numBands; ++band)
        probabilities[(size_t) band] = 0.05f + 0.9f * (float) band / (float) numBands;
    std::vector<float> bandGains (numBands);
    for (int band = 0; band < numBands; ++band)
        bandGains[(size_t) band] = gainsForProbability (probabilities[(size_t) band])[0];

    std::vector<float> bins (numBins, -1.0f);
    probabilitiesToBinGains (probabilities.data(), bins.data());

    std::vector<int> bandOfBin;
    for (int band = 0; band < 210; ++band)
        bandOfBin.push_back (band);
    for (int band = 210; band < 240; ++band)
        bandOfBin.insert (bandOfBin.end(), 2, band);
    for (int band = 240; band < 256; ++band)
        bandOfBin.insert (bandOfBin.end(), 4, band);
    ASSERT_EQ ((int) bandOfBin.size(), numBins);

    for (int bin = 0; bin < numBins; ++bin)
        EXPECT_EQ (bins[(size_t) bin], bandGains[(size_t) bandOfBin[(size_t) bin]]) << "bin " << bin;
}
