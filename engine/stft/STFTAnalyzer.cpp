#include "engine/stft/STFTAnalyzer.h"

#include "engine/stft/StftWindow.h"

#include <algorithm>

void STFTAnalyzer::prepare (int newFftSize, float newOverlap, int newNumChannels)
{
    if (newNumChannels != numChannels)
    {
        numChannels = newNumChannels;
        inputBuffers.assign ((size_t) numChannels, {});
        spectra.assign ((size_t) numChannels, {});
        sampleScratch.resize ((size_t) numChannels);
    }

    // Old values may stay: every position is written again before the next frame.
    for (auto& buffer : inputBuffers)
        buffer.resize ((size_t) newFftSize);
    for (auto& spectrum : spectra)
        spectrum.resize ((size_t) (2 * newFftSize));

    fftSize = newFftSize;
    overlap = newOverlap;
    hopSize = (int) ((float) fftSize * (1.0f - overlap));
    overlapSize = (int) ((float) fftSize * overlap);
    fft = std::make_unique<RealFft> (StftWindow::orderForSize (fftSize));
    inputGain = 2.0f / StftWindow::makeSqrtHann (window, fftSize);

    // Prime the first frame with zeros so that frames stay hopSize apart from the
    // very first one; at overlap 0 nothing is primed.
    writePosition = 0;
    std::fill (sampleScratch.begin(), sampleScratch.end(), 0.0f);
    for (int count = 0; (float) count < (float) fftSize * overlap; ++count)
        pushSample (sampleScratch.data());
}

void STFTAnalyzer::setFrameCallback (FrameCallback callback)
{
    frameCallback = std::move (callback);
}

void STFTAnalyzer::pushSamples (const float* const* channels, int numSamples) noexcept
{
    if (fftSize <= overlapSize)
        return; // not prepared: there is no frame to fill

    // Runs up to the end of the frame buffer, channel by channel; a full
    // buffer becomes a frame only when the next sample arrives, as in pushSample().
    for (int i = 0; i < numSamples;)
    {
        if (writePosition == fftSize)
            takeFrame();

        const int run = std::min (numSamples - i, fftSize - writePosition);
        for (int c = 0; c < numChannels; ++c)
        {
            const float* source = channels[c] + i;
            float* destination = inputBuffers[(size_t) c].data() + writePosition;
            for (int k = 0; k < run; ++k)
                destination[k] = source[k] * inputGain;
        }
        writePosition += run;
        i += run;
    }
}

void STFTAnalyzer::pushSample (const float* sampleFrame) noexcept
{
    if (writePosition == fftSize)
        takeFrame();

    for (int c = 0; c < numChannels; ++c)
        inputBuffers[(size_t) c][(size_t) writePosition] = sampleFrame[c] * inputGain;
    ++writePosition;
}

void STFTAnalyzer::takeFrame() noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        auto& spectrum = spectra[(size_t) c];
        const auto& input = inputBuffers[(size_t) c];
        // The transform reads the first N values and writes all 2N (N
        // complex bins), so nothing needs clearing first.
        for (int i = 0; i < fftSize; ++i)
            spectrum[(size_t) i] = input[(size_t) i] * window[(size_t) i];
        fft->performRealOnlyForwardTransform (spectrum.data());
    }

    if (frameCallback)
        frameCallback (spectra);

    for (auto& input : inputBuffers)
        std::copy_n (input.begin() + hopSize, overlapSize, input.begin());
    writePosition = overlapSize;
}
