#pragma once

#include "nn/StreamingConv1D.h"

#include <memory>

/** Second automatic-equaliser network: the curve network's 128-value
    bottleneck in, nine values in [0, 1] out: gain, frequency and Q of the low
    shelf, the peak and the high shelf, in that order.

    dense 128 -> 256, leaky rectifier (slope `preluSlope`) -> dense 256 -> 256,
    sigmoid -> dense 256 -> 9, sigmoid.

    Keeps nothing from one call to the next. Built with its weights on the
    thread that creates the plug-in; forward runs on the audio thread and
    allocates nothing.
*/
class AutoEQBandNetwork
{
public:
    static constexpr int numInputs = 128;
    static constexpr int numOutputs = 9;

    /** Builds the three layers and loads the six compiled-in tensors. Throws
        std::length_error or std::invalid_argument when a tensor does not fit. */
    AutoEQBandNetwork();

    /** A network with a history and scratch of its own that reads source's
        weights (which must outlive it) instead of holding a copy. Network-building
        thread: allocates. */
    static std::unique_ptr<AutoEQBandNetwork> sharingWeightsOf (const AutoEQBandNetwork& source);

    AutoEQBandNetwork (const AutoEQBandNetwork&) = delete;
    AutoEQBandNetwork& operator= (const AutoEQBandNetwork&) = delete;

    /** Audio thread. bottleneck: 128 values, read only. Writes output. */
    void forward (const float* bottleneck) noexcept;

    StreamingConv1D<128, 256, 1> inputConv;
    alignas (32) float inputActivated[256];
    float preluSlope = 0.05f;
    StreamingConv1D<256, 256, 1> hiddenConv;
    alignas (32) float hiddenActivated[256];
    StreamingConv1D<256, 9, 1> outputConv;
    float output[9];

private:
    /** Layers built with zero weights, for sharingWeightsOf to point elsewhere. */
    struct Unloaded {};
    explicit AutoEQBandNetwork (Unloaded) {}
};
