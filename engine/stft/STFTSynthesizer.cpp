#include "engine/stft/STFTSynthesizer.h"

#include "engine/stft/SampleFifo.h"
#include "engine/stft/StftWindow.h"

#include <algorithm>
#include <cmath>

void STFTSynthesizer::prepare (int newFftSize, float newOverlap, int newNumChannels)
{
    if (newNumChannels != numChannels)
    {
        numChannels = newNumChannels;
        accumulators.assign ((size_t) numChannels, {});
        spectra.assign ((size_t) numChannels, {});
        sampleScratch.resize ((size_t) numChannels);
    }

    // The accumulators would otherwise still hold the overlap tail of the last
    // frame before this preparation, which would then leak into the new stream.
    for (auto& accumulator : accumulators)
        accumulator.assign ((size_t) newFftSize, 0.0f);
    for (auto& spectrum : spectra)
        spectrum.resize ((size_t) (2 * newFftSize));

    fftSize = newFftSize;
    overlap = newOverlap;
    hopSize = (int) ((float) fftSize * (1.0f - overlap));
    overlapSize = (int) ((float) fftSize * overlap);
    fft = std::make_unique<RealFft> (StftWindow::orderForSize (fftSize));
    const float windowSum = StftWindow::makeSqrtHann (window, fftSize);
    synthesisNorm = (2.0f / windowSum) / (2.0f * (1.0f - overlap));
}

void STFTSynthesizer::synthesizeFrame (const SpectralFrame& frame, SampleFifo& fifo) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        const auto& record = frame[(size_t) c];
        auto& spectrum = spectra[(size_t) c];
        for (int k = 0; k <= fftSize / 2; ++k)
        {
            spectrum[(size_t) (2 * k)] = record.magnitude[(size_t) k] * std::cos (record.phase[(size_t) k]);
            spectrum[(size_t) (2 * k + 1)] = record.magnitude[(size_t) k] * std::sin (record.phase[(size_t) k]);
        }
    }
    overlapAdd (fifo);
}

void STFTSynthesizer::synthesizeFromBins (const SpectralFrame& frame, const std::vector<std::vector<float>>& bins,
                                          SampleFifo& fifo) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        const auto& record = frame[(size_t) c];
        const float* analysed = bins[(size_t) c].data();
        auto& spectrum = spectra[(size_t) c];
        for (int k = 0; k <= fftSize / 2; ++k)
        {
            // |z| exactly as the history computed it, so an unchanged
            // magnitude gives back the analysed bin itself.
            const float re = analysed[2 * k];
            const float im = analysed[2 * k + 1];
            const float analysedMagnitude = std::sqrt (re * re + im * im);
            const float magnitude = record.magnitude[(size_t) k];
            if (analysedMagnitude > 0.0f)
            {
                const float scale = magnitude / analysedMagnitude;
                spectrum[(size_t) (2 * k)] = re * scale;
                spectrum[(size_t) (2 * k + 1)] = im * scale;
            }
            else
            {
                spectrum[(size_t) (2 * k)] = magnitude;
                spectrum[(size_t) (2 * k + 1)] = 0.0f;
            }
        }
    }
    overlapAdd (fifo);
}

void STFTSynthesizer::overlapAdd (SampleFifo& fifo) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        auto& spectrum = spectra[(size_t) c];

        // Reads bins 0 .. N / 2 (the rest follows by symmetry) and scales by 1 / N;
        // the N real samples land at the start of the buffer.
        fft->performRealOnlyInverseTransform (spectrum.data());

        auto& accumulator = accumulators[(size_t) c];
        for (int j = 0; j < fftSize; ++j)
            accumulator[(size_t) j] += window[(size_t) j] * spectrum[(size_t) j] / synthesisNorm;
    }

    for (int i = 0; i < hopSize; ++i)
    {
        for (int c = 0; c < numChannels; ++c)
            sampleScratch[(size_t) c] = accumulators[(size_t) c][(size_t) i];
        fifo.push (sampleScratch.data());
    }

    for (auto& accumulator : accumulators)
    {
        std::copy_n (accumulator.begin() + hopSize, overlapSize, accumulator.begin());
        std::fill (accumulator.begin() + overlapSize, accumulator.end(), 0.0f);
    }
}
