#pragma once

#include "engine/stft/STFTAnalyzer.h"
#include "engine/stft/STFTSynthesizer.h"
#include "engine/stft/SampleFifo.h"
#include "engine/stft/SpectralHistory.h"

#include <memory>
#include <type_traits>

/** Base of a module that changes the spectrum of its signal frame by frame.

    Each analysed frame is stored in the history, handed to processSpectrum() to
    be changed in place, resynthesised by overlap-add and queued in the output
    FIFO. Per block, in place on the block's channels:

        analyzer.pushSamples (channels, n);
        readOutput (channels, n);

    With hopSize + overlapSize = N, the output is the input delayed by exactly N
    samples: the FIFO starts with hopSize zeros, and frame j completes output
    samples j * hopSize .. (j + 1) * hopSize - 1. At 50 % overlap an unchanged
    spectrum passes at unit gain.
*/
template <typename SampleType>
class STFTProcessor
{
    static_assert (std::is_same_v<SampleType, float>, "the STFT framework works in single precision");

public:
    STFTProcessor() = default;
    virtual ~STFTProcessor() = default;

    STFTProcessor (const STFTProcessor&) = delete; // the frame callback is bound to this object
    STFTProcessor& operator= (const STFTProcessor&) = delete;

    /** Preparing thread. New history and output FIFO, synthesiser and analyser
        prepared; the stream starts again from silence. maxBlockSize bounds the
        blocks later handed to pushSamples and readOutput. */
    virtual void prepare (int fftSize, float overlap, int numChannelsToUse, int maxBlockSize);

    /** Audio thread, once per frame. Reads and changes the newest frame of
        history; the default leaves it unchanged. */
    virtual void processSpectrum() {}

    /** Audio thread. Takes numSamples of output per channel, oldest first; zeros
        lead the block only when fewer are available (never in steady operation). */
    void readOutput (SampleType* const* channels, int numSamples) noexcept;

    std::unique_ptr<SpectralHistory> history;
    /** Set before prepare by owners whose processSpectrum changes magnitudes
        only: the history then stores no phases, and each frame is rebuilt from
        its analysed bins scaled to the new magnitudes (with a synthesis delay
        of 0; any other delay still needs the stored phases). */
    bool magnitudeOnly = false;
    int historyLength = 1;
    int synthesisDelay = 0;
    int numChannels = -1;
    STFTAnalyzer analyzer;
    STFTSynthesizer synthesizer;
    std::unique_ptr<SampleFifo> outputFifo;

private:
    void processFrame (std::vector<std::vector<float>>& spectra);
};

extern template class STFTProcessor<float>;
