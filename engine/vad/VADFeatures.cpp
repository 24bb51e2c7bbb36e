#include "engine/vad/VADFeatures.h"

#include <cmath>

namespace
{
double melOf (double frequency)
{
    return 2595.0 * std::log10 (1.0 + frequency / 700.0);
}

VADBandWeights makeBandWeights()
{
    constexpr int numEdges = VADBandWeights::numBands + 2;
    constexpr double binSpacing = 48000.0 / 1024.0;

    double edges[numEdges];
    const double lowest = melOf (40.0);
    const double highest = melOf (8000.0);
    for (int i = 0; i < numEdges; ++i)
        edges[i] = lowest + i * (highest - lowest) / (numEdges - 1);

    VADBandWeights table;
    for (int b = 0; b < VADBandWeights::numBands; ++b)
    {
        const double lower = edges[b], centre = edges[b + 1], upper = edges[b + 2];

        // Triangle: rising over (lower, centre], falling over (centre, upper).
        double raw[VADBandWeights::numBins] {};
        double sum = 0.0;
        int first = -1, last = -1;
        for (int k = 0; k < VADBandWeights::numBins; ++k)
        {
            const double m = melOf (k * binSpacing);
            double w = 0.0;
            if (m > lower && m <= centre)
                w = (m - lower) / (centre - lower);
            else if (m > centre && m < upper)
                w = (upper - m) / (upper - centre);

            if (w > 0.0)
            {
                raw[k] = w;
                sum += w;
                if (first < 0)
                    first = k;
                last = k;
            }
        }

        table.firstBin[(size_t) b] = first;
        table.binCount[(size_t) b] = last - first + 1;
        for (int k = first; k <= last; ++k)
            table.weights[(size_t) b][(size_t) (k - first)] = (float) (raw[k] / sum);
    }
    return table;
}
} // namespace

const VADBandWeights& VADBandWeights::get() noexcept
{
    static const VADBandWeights table = makeBandWeights();
    return table;
}

void computeVADFeatures (const float* meanSpectrum, float* features) noexcept
{
    const auto& table = VADBandWeights::get();
    for (int b = 0; b < VADBandWeights::numBands; ++b)
    {
        const float* bins = meanSpectrum + table.firstBin[(size_t) b];
        const auto& weights = table.weights[(size_t) b];

        float sum = 0.0f;
        for (int j = 0; j < table.binCount[(size_t) b]; ++j)
            sum = (float) ((double) sum + (double) bins[j] * (double) weights[(size_t) j]);
        features[b] = sum;
    }
}
