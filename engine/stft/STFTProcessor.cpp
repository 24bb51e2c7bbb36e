#include "engine/stft/STFTProcessor.h"

#include <algorithm>

template <typename SampleType>
void STFTProcessor<SampleType>::prepare (int fftSize, float overlap, int numChannelsToUse, int maxBlockSize)
{
    numChannels = numChannelsToUse;

    history = std::make_unique<SpectralHistory> (historyLength, numChannels);
    history->setNumBins (fftSize / 2 + 1);
    history->storePhase = ! (magnitudeOnly && synthesisDelay == 0);

    // Room for the overlap still to be completed plus one frame or one block,
    // whichever is larger.
    const auto capacity = (int) ((float) fftSize * overlap + (float) std::max (fftSize, maxBlockSize));
    outputFifo = std::make_unique<SampleFifo> (capacity, numChannels);

    synthesizer.prepare (fftSize, overlap, numChannels);

    // hopSize leading zeros: together with the overlapSize zeros that prime the
    // analyser they make the delay exactly one frame.
    const std::vector<float> silence ((size_t) numChannels, 0.0f);
    for (int count = 0; (float) count < (1.0f - overlap) * (float) fftSize; ++count)
        outputFifo->push (silence.data());

    analyzer.setFrameCallback ([this] (std::vector<std::vector<float>>& spectra) { processFrame (spectra); });
    analyzer.prepare (fftSize, overlap, numChannels);
}

template <typename SampleType>
void STFTProcessor<SampleType>::readOutput (SampleType* const* channels, int numSamples) noexcept
{
    outputFifo->read (channels, numSamples);
}

template <typename SampleType>
void STFTProcessor<SampleType>::processFrame (std::vector<std::vector<float>>& spectra)
{
    history->store (spectra);
    processSpectrum();
    if (history->storePhase)
        synthesizer.synthesizeFrame (history->getFrame (synthesisDelay), *outputFifo);
    else
        synthesizer.synthesizeFromBins (history->getFrame (0), spectra, *outputFifo);
}

template class STFTProcessor<float>;
