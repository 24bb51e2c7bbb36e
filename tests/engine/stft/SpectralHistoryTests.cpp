#include "engine/stft/SpectralHistory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
// One channel, bin 0 = (value, 0), bin 1 = (0, -value).
std::vector<std::vector<float>> spectraWith (float value)
{
    return { { value, 0.0f, 0.0f, -value } };
}
} // namespace

TEST (SpectralHistory, RingAdvancesBeforeStoringAndGetFrameCountsBack)
{
    SpectralHistory history (10, 1);
    history.setNumBins (2);

    for (int k = 1; k <= 23; ++k)
    {
        history.store (spectraWith ((float) k));
        EXPECT_EQ (history.currentIndex, k % 10) << "store " << k;
        EXPECT_EQ (history.getFrame (0)[0].magnitude[0], (float) k);
        EXPECT_FLOAT_EQ (history.getFrame (0)[0].phase[1], (float) (-std::numbers::pi / 2));
        if (k > 9)
        {
            EXPECT_EQ (history.getFrame (9)[0].magnitude[0], (float) (k - 9));
        }
    }
}

TEST (SpectralHistory, SingleFrameHistoryOverwritesItsOnlyFrame)
{
    SpectralHistory history (1, 1);
    history.setNumBins (2);
    history.store (spectraWith (3.0f));
    history.store (spectraWith (5.0f));
    EXPECT_EQ (history.currentIndex, 0);
    EXPECT_EQ (history.getFrame (0)[0].magnitude[0], 5.0f);
}

TEST (SpectralHistory, SetNumBinsKeepsValuesAndZeroesNewBins)
{
    SpectralHistory history (2, 1);
    history.setNumBins (1);
    history.store ({ { 4.0f, 0.0f } });
    history.setNumBins (3);
    const auto& record = history.getFrame (0)[0];
    EXPECT_EQ (record.numBins, 3);
    EXPECT_EQ (record.magnitude, (std::vector<float> { 4.0f, 0.0f, 0.0f }));
}

TEST (SpectralHistory, MeanMagnitudeAveragesChannelsOverTheBinsAsked)
{
    SpectralFrame stereo (2);
    for (int c = 0; c < 2; ++c)
    {
        stereo[(size_t) c].magnitude.resize (513);
        for (int k = 0; k < 513; ++k)
            stereo[(size_t) c].magnitude[(size_t) k] = (float) (k + 1) * (c == 0 ? 1.0f : 3.0f);
    }

    std::vector<float> out (171, -1.0f);
    computeMeanMagnitude (stereo, out);
    ASSERT_EQ (out.size(), 171u);
    for (int k = 0; k < 171; ++k)
        EXPECT_FLOAT_EQ (out[(size_t) k], 2.0f * (float) (k + 1)) << "bin " << k;

    const SpectralFrame mono (stereo.begin(), stereo.begin() + 1);
    computeMeanMagnitude (mono, out);
    for (int k = 0; k < 171; ++k)
        EXPECT_EQ (out[(size_t) k], mono[0].magnitude[(size_t) k]) << "bin " << k;
}
