#include "ui/ImageResize.h"

#include <vector>

namespace
{
struct Tap
{
    int index;
    float weight;
};

/** For each of `outSize` output positions along one direction, the source positions (of
    `inSize`) that contribute and their weights, which sum to 1. */
std::vector<std::vector<Tap>> makeTaps (int inSize, int outSize)
{
    std::vector<std::vector<Tap>> taps ((size_t) outSize);
    const double ratio = (double) inSize / (double) outSize;

    for (int i = 0; i < outSize; ++i)
    {
        auto& row = taps[(size_t) i];

        if (outSize < inSize)
        {
            // Area average: the output pixel covers [start, end) of the source.
            const double start = i * ratio, end = (i + 1) * ratio;
            for (int s = (int) start; s < inSize && s < end; ++s)
            {
                const double overlap = juce::jmin (end, (double) s + 1.0) - juce::jmax (start, (double) s);
                if (overlap > 0.0)
                    row.push_back ({ s, (float) (overlap / ratio) });
            }
        }
        else
        {
            // Linear interpolation between the centres of the two nearest source pixels.
            const double centre = juce::jlimit (0.0, (double) (inSize - 1), (i + 0.5) * ratio - 0.5);
            const int left = (int) centre;
            const int right = juce::jmin (left + 1, inSize - 1);
            const float t = (float) (centre - left);
            row.push_back ({ left, 1.0f - t });
            if (right != left && t > 0.0f)
                row.push_back ({ right, t });
        }
    }
    return taps;
}
} // namespace

juce::Image resizeImageHighQuality (const juce::Image& source, int width, int height)
{
    if (! source.isValid() || width < 1 || height < 1)
        return {};

    const auto argb = source.convertedToFormat (juce::Image::ARGB);
    const int inWidth = argb.getWidth(), inHeight = argb.getHeight();
    const auto columnTaps = makeTaps (inWidth, width);
    const auto rowTaps = makeTaps (inHeight, height);

    // Horizontal pass into floats (premultiplied a, r, g, b), width x inHeight.
    std::vector<float> horizontal ((size_t) width * (size_t) inHeight * 4, 0.0f);
    {
        const juce::Image::BitmapData in (argb, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < inHeight; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                float* out = &horizontal[((size_t) y * (size_t) width + (size_t) x) * 4];
                for (const auto& tap : columnTaps[(size_t) x])
                {
                    const auto* p = reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (tap.index, y));
                    out[0] += tap.weight * p->getAlpha();
                    out[1] += tap.weight * p->getRed();
                    out[2] += tap.weight * p->getGreen();
                    out[3] += tap.weight * p->getBlue();
                }
            }
        }
    }

    juce::Image result (juce::Image::ARGB, width, height, false);
    {
        const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                float sum[4] = {};
                for (const auto& tap : rowTaps[(size_t) y])
                    for (int c = 0; c < 4; ++c)
                        sum[c] += tap.weight * horizontal[((size_t) tap.index * (size_t) width + (size_t) x) * 4 + (size_t) c];

                const auto toByte = [] (float v, int limit) { return (juce::uint8) juce::jlimit (0, limit, juce::roundToInt (v)); };
                const auto a = toByte (sum[0], 255);
                // Rounding must not leave a premultiplied colour above its alpha.
                auto* p = reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y));
                p->setARGB (a, toByte (sum[1], a), toByte (sum[2], a), toByte (sum[3], a));
            }
        }
    }

    return source.getFormat() == juce::Image::RGB ? result.convertedToFormat (juce::Image::RGB) : result;
}
