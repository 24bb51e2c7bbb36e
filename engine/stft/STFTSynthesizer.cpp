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
    fft = std::make_unique<juce::dsp::FFT> (StftWindow::orderForSize (fftSize));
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
