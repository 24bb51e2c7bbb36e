#include "engine/vad/SignalAnalyzer.h"

#include "engine/processor/FftSizes.h"
#include "engine/vad/VADFeatures.h"
#include "models/SharedWeights.h"

#include <algorithm>

namespace VAD
{
SignalAnalyzer::SignalAnalyzer()
{
    // Build the band table here, never on the audio thread.
    VADBandWeights::get();
    stftAnalyzer.setFrameCallback ([this] (std::vector<std::vector<float>>& spectra) { analyseFrame (spectra); });
}

int SignalAnalyzer::fftSizeFor (double sampleRate) noexcept
{
    return FftSizes::forSampleRate (sampleRate).voiceActivity;
}

void SignalAnalyzer::prepare (double sampleRate, int numChannels)
{
    const int fftSize = fftSizeFor (sampleRate);
    stftAnalyzer.prepare (fftSize, 0.5f, numChannels);

    // Only bins 0 .. 170 of the newest frame are ever read. Storing just those
    // spares the magnitude and phase of the rest (two thirds of every frame at
    // 48 kHz, far more at the higher rates), which would otherwise cost as much
    // as the transforms.
    history = std::make_unique<SpectralHistory> (10, numChannels);
    history->setNumBins (std::min (fftSize / 2 + 1, VADBandWeights::numBins));
    history->storePhase = false; // the features read magnitudes only

    meanSpectrum.resize (VADBandWeights::numBins);
    features.resize (VADBandWeights::numBands);

    // The old network goes only once the new one stands.
    network = SharedWeights::makeNetwork<VADNetwork>();
    network->reset();
}

void SignalAnalyzer::process (const float* const* channels, int numSamples) noexcept
{
    stftAnalyzer.pushSamples (channels, numSamples);
}

void SignalAnalyzer::analyseFrame (std::vector<std::vector<float>>& spectra) noexcept
{
    history->store (spectra);
    computeMeanMagnitude (history->getFrame (0), meanSpectrum);

    float sum = 0.0f;
    for (const float magnitude : meanSpectrum)
        sum += magnitude;

    // Digital silence: nothing to judge. A NaN sum counts as sound, and its
    // non-finite bands are mapped to 0 by the normalisation below.
    if ((double) sum < 1.0e-12)
        ++silentFrames;
    else
        silentFrames = 0;

    if (silentFrames >= silentFrameLimit)
    {
        silentFrames = silentFrameLimit;
        network->reset();
        probability = 0.0f;
        return;
    }

    computeVADFeatures (meanSpectrum.data(), features.data());
    normalizeVADFeatures (features.data());
    network->forward (features.data());
    probability = network->output;
}
} // namespace VAD
