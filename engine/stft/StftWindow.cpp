#include "engine/stft/StftWindow.h"

#include <cmath>

namespace StftWindow
{
float makeSqrtHann (std::vector<float>& window, int fftSize)
{
    window.resize ((size_t) fftSize);

    // Hann window of fftSize + 1 points whose last point is dropped: the square of
    // what remains is the periodic Hann window of length fftSize.
    float sum = 0.0f;
    for (int i = 0; i < fftSize; ++i)
    {
        const float angle = (float) (2 * i) * 3.1415927f / (float) fftSize;
        const float c = std::cos (angle);
        const auto hann = (float) (0.5 - 0.5 * (double) c);
        window[(size_t) i] = std::sqrt (hann);
        sum += window[(size_t) i];
    }
    return sum;
}

int orderForSize (int fftSize) noexcept
{
    return (int) std::log2 ((double) fftSize);
}
} // namespace StftWindow
