#pragma once

#include "nn/StreamingConv1D.h"

#include <array>
#include <cstddef>

/** One of the parallel branches of a ResidualBlock: a pointwise projection of
    the block's C channels down to G channels, then a dilated causal
    convolution over time. The dilated convolution's history is the block's
    only state from frame to frame. ResidualBlock drives it.
*/
template <int C, int G, int Dilation>
struct ResidualBranch
{
    /** C -> G, kernel 1: no history. */
    StreamingConv1D<C, G, 1, 1> inputConv;
    /** G -> G, kernel 3: sees the frames t, t - d and t - 2d. */
    StreamingConv1D<G, G, 3, Dilation> dilatedConv;
    /** Layer normalisation of inputConv's output, then its ReLU (the input of
        dilatedConv). Written by every pass before being read.
    */
    std::array<float, static_cast<std::size_t> (G)> normalized;
    std::array<float, static_cast<std::size_t> (G)> activated;
};
