#include "engine/vad/VADFeatures.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
float weightOf (int band, int bin)
{
    const auto& table = VADBandWeights::get();
    const int j = bin - table.firstBin[(size_t) band];
    return j >= 0 && j < table.binCount[(size_t) band] ? table.weights[(size_t) band][(size_t) j] : 0.0f;
}
} // namespace

// Bins each triangle covers, first and last, for bins 46.875 Hz apart.
TEST (VADBandWeights, TrianglesCoverTheirBins)
{
    const int covered[48][2] = {
        { 1, 2 },     { 2, 3 },     { 3, 4 },     { 4, 5 },     { 5, 6 },     { 6, 7 },     { 7, 8 },     { 8, 9 },
        { 9, 11 },    { 10, 12 },   { 12, 13 },   { 13, 15 },   { 14, 16 },   { 16, 18 },   { 17, 20 },   { 19, 22 },
        { 21, 24 },   { 23, 26 },   { 25, 28 },   { 27, 30 },   { 29, 32 },   { 31, 35 },   { 33, 37 },   { 36, 40 },
        { 38, 43 },   { 41, 46 },   { 44, 49 },   { 47, 52 },   { 50, 56 },   { 53, 60 },   { 57, 63 },   { 61, 68 },
        { 64, 72 },   { 69, 76 },   { 73, 81 },   { 77, 86 },   { 82, 91 },   { 87, 97 },   { 92, 103 },  { 98, 109 },
        { 104, 115 }, { 110, 122 }, { 116, 129 }, { 123, 136 }, { 130, 144 }, { 137, 152 }, { 145, 161 }, { 153, 170 },
    };

    int nonZero = 0;
    for (int b = 0; b < 48; ++b)
    {
        double sum = 0.0;
        for (int k = 0; k < VADBandWeights::numBins; ++k)
        {
            const float w = weightOf (b, k);
            const bool inside = k >= covered[b][0] && k <= covered[b][1];
            EXPECT_EQ (w > 0.0f, inside) << "band " << b << " bin " << k;
            nonZero += w != 0.0f ? 1 : 0;
            sum += w;
        }
        EXPECT_NEAR (sum, 1.0, 1.0e-6) << "band " << b;
    }
    EXPECT_EQ (nonZero, 330);
}

TEST (VADBandWeights, LowestAndHighestBandsHaveTheirShapes)
{
    struct Case
    {
        int band, bin;
        float weight;
    };
    const Case cases[] = {
        { 0, 1, 0.2328f }, { 0, 2, 0.7672f }, { 47, 153, 0.0013f }, { 47, 162, 0.1072f }, { 47, 170, 0.0081f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (weightOf (c.band, c.bin), c.weight, 0.00005f) << "band " << c.band << " bin " << c.bin;

    // Band 47 peaks at bin 162.
    for (int k = 153; k <= 170; ++k)
        EXPECT_LE (weightOf (47, k), weightOf (47, 162)) << k;
}

TEST (VADFeatures, BandsAreWeightedSumsOfTheirBinsOnly)
{
    // A flat spectrum gives every band its weight sum, 1.
    std::vector<float> spectrum (171, 1.0f);
    std::vector<float> features (48, -1.0f);
    computeVADFeatures (spectrum.data(), features.data());
    for (int b = 0; b < 48; ++b)
        EXPECT_NEAR (features[(size_t) b], 1.0f, 2.0e-6f) << b;

    // Bin 0 and whatever lies past bin 170 never count.
    std::vector<float> outside (200, 0.0f);
    outside[0] = 1000.0f;
    for (size_t k = 171; k < outside.size(); ++k)
        outside[k] = 1000.0f;
    computeVADFeatures (outside.data(), features.data());
    for (int b = 0; b < 48; ++b)
        EXPECT_EQ (features[(size_t) b], 0.0f) << b;

    // One bin reaches exactly the bands that weigh it, with their weights.
    std::vector<float> single (171, 0.0f);
    single[20] = 2.0f;
    computeVADFeatures (single.data(), features.data());
    for (int b = 0; b < 48; ++b)
        EXPECT_EQ (features[(size_t) b], (float) (2.0 * weightOf (b, 20))) << b;
}
