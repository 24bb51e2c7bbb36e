#pragma once

#include "nn/BandConv1D.h"
#include "nn/GRULayer.h"
#include "nn/SequenceBuffer.h"
#include "nn/StreamingConv1D.h"

#include <memory>

/** First automatic-equaliser network: 128 band levels of one analysis frame
    and four side inputs in, a 128-band correction curve (`output`) and a
    128-value code for the band network (`bottleneck`) out, both in [0, 1].

    bands 128 x 1 -> band-axis encoder (128x8, 64x16, 32x24, 32x4) -> 128 + 4
    side inputs -> gru1 -> gru2 -> (h1 + h2) -> gru3 -> (h2 + h3) -> dense 128,
    sigmoid = bottleneck -> 16 x 8 -> band-axis decoder with two-fold upsampling
    (16x64, 32x32, 64x24, 128x16, 128x1) -> sigmoid = output.

    Only the three recurrent hidden states carry over from frame to frame; the
    owner zeroes them to restart. Built with all weights on the thread that
    creates the plug-in; forward runs on the audio thread and allocates nothing.
    Neither copyable nor movable (the layers hold pointers into themselves).
*/
class AutoEQCurveNetwork
{
public:
    static constexpr int numBands = 128;
    static constexpr int numSideInputs = 4;

    /** Builds every layer and loads the 32 compiled-in tensors. Throws
        std::length_error or std::invalid_argument when a tensor does not fit. */
    AutoEQCurveNetwork();

    /** A network with a history and scratch of its own that reads source's
        weights (which must outlive it) instead of holding a copy. Network-building
        thread: allocates. */
    static std::unique_ptr<AutoEQCurveNetwork> sharingWeightsOf (const AutoEQCurveNetwork& source);

    /** Audio thread. bands: 128 values, sideInputs: 4 values, both read only.
        Writes bottleneck and output; advances the recurrent states. */
    void forward (const float* bands, const float* sideInputs) noexcept;

    /** Audio thread. Band b becomes the single channel of inputSequence position b. */
    void loadInput (const float* bands) noexcept;

    SequenceBuffer<128, 1> inputSequence;
    BandConv1D<1, 8, 3, 1, 128, BandActivation::LeakyRelu> encoderConv1;
    BandConv1D<8, 16, 3, 2, 128, BandActivation::LeakyRelu> encoderConv2;
    BandConv1D<16, 24, 3, 2, 64, BandActivation::LeakyRelu> encoderConv3;
    BandConv1D<24, 4, 1, 1, 32, BandActivation::LeakyRelu> encoderConv4;
    alignas (32) float encoderFlat[128];
    alignas (32) float recurrentInput[132];
    GRULayer<132> gru1;
    GRULayer<256> gru2;
    alignas (32) float skipSum1[256];
    GRULayer<256> gru3;
    alignas (32) float skipSum2[256];
    StreamingConv1D<256, 128, 1> bottleneckDense;
    alignas (32) float bottleneck[128];
    SequenceBuffer<16, 8> decoderInput;
    BandConv1D<8, 64, 3, 1, 16, BandActivation::LeakyRelu> decoderConv1;
    SequenceBuffer<32, 64> decoderUpsample1;
    BandConv1D<64, 32, 3, 1, 32, BandActivation::LeakyRelu> decoderConv2;
    SequenceBuffer<64, 32> decoderUpsample2;
    BandConv1D<32, 24, 3, 1, 64, BandActivation::LeakyRelu> decoderConv3;
    SequenceBuffer<128, 24> decoderUpsample3;
    BandConv1D<24, 16, 3, 1, 128, BandActivation::LeakyRelu> decoderConv4;
    BandConv1D<16, 1, 1, 1, 128, BandActivation::None> decoderConv5;
    alignas (32) float curveLinear[128];
    alignas (32) float output[128];

private:
    /** Layers built with zero weights, for sharingWeightsOf to point elsewhere. */
    struct Unloaded {};
    explicit AutoEQCurveNetwork (Unloaded) {}
    void loadWeights();
};
