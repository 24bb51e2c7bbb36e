#include "engine/equaliser/AutoEQFeatures.h"

#include <algorithm>
#include <cmath>

namespace
{
double mel (double frequency)
{
    return 2595.0 * std::log10 (1.0 + frequency / 700.0);
}
} // namespace

AutoEQFilterBank::AutoEQFilterBank()
{
    constexpr double binSpacing = 48000.0 / 4096.0;
    constexpr int numPoints = numBands + 2;

    // 130 mel points equally spaced from 80 Hz to 8 kHz.
    double points[numPoints];
    const double low = mel (80.0), high = mel (8000.0);
    for (int i = 0; i < numPoints; ++i)
        points[i] = low + i * (high - low) / (numPoints - 1);

    for (int j = 0; j < numBands; ++j)
    {
        auto& filter = filters[j];
        filter.firstBin = -1;
        std::vector<double> raw;
        for (int k = 0; k <= lastBin + 1; ++k)
        {
            // Rising from points[j] to the peak at points[j + 1], falling to points[j + 2].
            const double m = mel (k * binSpacing);
            const double w = std::max (0.0, std::min ((m - points[j]) / (points[j + 1] - points[j]),
                                                      (points[j + 2] - m) / (points[j + 2] - points[j + 1])));
            if (w > 0.0)
            {
                if (filter.firstBin < 0)
                    filter.firstBin = k;
                raw.resize ((size_t) (k - filter.firstBin + 1), 0.0);
                raw.back() = w;
            }
        }

        double sum = 0.0;
        for (double w : raw)
            sum += w;
        for (double& w : raw)
            w /= sum;
        filter.weights = std::move (raw);
    }

    binOwner.assign ((size_t) (lastExpandedBin + 1), 0);
    for (int k = firstBin; k <= lastExpandedBin; ++k)
    {
        double best = -1.0;
        for (int j = 0; j < numBands; ++j)
        {
            const auto& filter = filters[j];
            const int offset = k - filter.firstBin;
            if (offset < 0 || offset >= (int) filter.weights.size())
                continue;
            if (filter.weights[(size_t) offset] > best)
            {
                best = filter.weights[(size_t) offset];
                binOwner[(size_t) k] = j;
            }
        }
    }
}

const AutoEQFilterBank& AutoEQFilterBank::get()
{
    static const AutoEQFilterBank bank;
    return bank;
}

void computeAutoEQFeatures (const float* magnitudes, float* features) noexcept
{
    const auto& bank = AutoEQFilterBank::get();
    for (int j = 0; j < AutoEQFilterBank::numBands; ++j)
    {
        const auto& filter = bank.filters[j];
        float sum = 0.0f;
        for (size_t i = 0; i < filter.weights.size(); ++i)
            sum += (float) (filter.weights[i] * magnitudes[(size_t) filter.firstBin + i]);
        features[j] = sum;
    }
}

void normalizeAutoEQFeatures (float* values) noexcept
{
    for (int j = 0; j < AutoEQFilterBank::numBands; ++j)
    {
        float y = std::log (values[j]);
        if (! std::isfinite (y) || y < -13.0f)
            y = -13.0f;
        values[j] = (y + 13.0f) / 13.0f;
    }
}

void correctionCurveToGains (float* curve) noexcept
{
    for (int j = 0; j < AutoEQFilterBank::numBands; ++j)
        curve[j] = std::pow (10.0f, (1.0f - curve[j]) * -15.0f / 20.0f);
}

void expandBandGainsToBins (const float* gains, float* binCurve) noexcept
{
    const auto& owner = AutoEQFilterBank::get().binOwner;
    for (int k = AutoEQFilterBank::firstBin; k <= AutoEQFilterBank::lastExpandedBin; ++k)
        binCurve[k] = gains[owner[(size_t) k]];
}
