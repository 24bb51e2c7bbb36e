#pragma once

#include <vector>

/** Output FIFO of the STFT processor: multichannel sample frames written by the
    synthesiser, read back block by block in the order they were written. Used on
    one thread only. */
class SampleFifo
{
public:
    /** Preparing thread. capacity slots of numChannels zeros; empty. */
    SampleFifo (int capacity, int numChannels);

    /** Audio thread. Appends one sample frame (numChannels values). There is no
        capacity test: the owner sizes the FIFO so that it never overflows while
        blocks stay within the prepared maximum size. */
    void push (const float* sampleFrame) noexcept;

    /** Audio thread. Fills numSamples positions of every channel. When fewer
        samples are available, the first positions get zeros and the available
        samples fill the end, oldest first; everything read is consumed. */
    void read (float* const* channels, int numSamples) noexcept;

    int getCapacity() const noexcept { return (int) slots.size(); }
    int getNumAvailable() const noexcept { return numAvailable; }

    int writeIndex = 0;
    int numChannels;
    std::vector<std::vector<float>> slots;
    int numAvailable = 0;
};
