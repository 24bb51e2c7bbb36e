#pragma once

#include "models/WeightData.h"
#include "nn/BandConv1D.h"
#include "nn/ResidualBlock.h"
#include "nn/SequenceBuffer.h"
#include "nn/StreamingConv1D.h"

#include <memory>

#include <Eigen/Core>

#include <array>

/** Noise-reduction network: 256 normalised log band magnitudes of one frame in,
    one value in [0, 1] per band out, read as the probability behind the band's
    gain.

        bands (256 x 1)
          -> encoder1  band conv 1 -> 16, k3 s1
          -> encoder2  band conv 16 -> 16, k3 s2, ReLU   (128 positions)
          -> encoder3  band conv 16 -> 32, k3 s1
          -> encoder4  band conv 32 -> 32, k3 s2, ReLU   (64)
          -> encoder5  band conv 32 -> 64, k3 s2, ReLU   (32)
          -> encoder6  band conv 64 -> 16, k1            (32 x 16)
          -> flatten position-major (512)
          -> inputConv 512 -> 256, layer norm, ReLU
          -> block1 .. block12  residual blocks, 8 branches of 32, dilations 1 2 4 x 4
          -> outputConv 256 -> 256, sigmoid -> output

    The encoder sees only the current frame. The blocks' dilated convolutions
    look 2, 4 and 8 frames back, so each output depends on the current frame and
    the 56 before it (57 frames) since the last reset.

    Built with all 424 weight tensors on the thread that prepares the plug-in;
    forward and reset run on the audio thread and allocate nothing.

    The compiled-in weights are the trained set in
    models/weights/noise_reduction_network.f32; its manifest (the .json beside
    it) records the trainer, seed, step and data they came from.
*/
class NoiseReductionNetwork
{
public:
    static constexpr int numBands = 256;
    static constexpr int numTensors = 424;
    /** Frames an output depends on: the current one and 56 before it. */
    static constexpr int receptiveField = 57;

    /** Builds the layers and loads the compiled-in weights. Throws
        std::bad_alloc when memory runs out, and std::invalid_argument or
        std::length_error when the weight data does not fit the layers. */
    NoiseReductionNetwork();

    /** The same, from another weight set in the same order and shapes (a
        hand-made set for tests). */
    explicit NoiseReductionNetwork (const Weights::TensorList& tensors);

    /** A network with a history and scratch of its own that reads source's
        weights (which must outlive it) instead of holding a copy. Network-building
        thread: allocates. */
    static std::unique_ptr<NoiseReductionNetwork> sharingWeightsOf (const NoiseReductionNetwork& source);

    NoiseReductionNetwork (const NoiseReductionNetwork&) = delete;
    NoiseReductionNetwork& operator= (const NoiseReductionNetwork&) = delete;

    /** Audio thread. bands: 256 finite values, band 0 first, each
        (ln m + 14) / 14 with ln m floored at -14. Writes output and advances the
        temporal state by one frame. */
    void forward (const float* bands) noexcept;

    /** Audio thread. Forgets every earlier frame: the following frames give
        exactly what a newly built network gives. Weights and output stay. */
    void reset() noexcept;

    SequenceBuffer<256, 1> inputBands;
    BandConv1D<1, 16, 3, 1, 256, BandActivation::None> encoder1;
    BandConv1D<16, 16, 3, 2, 256, BandActivation::Relu> encoder2;
    BandConv1D<16, 32, 3, 1, 128, BandActivation::None> encoder3;
    BandConv1D<32, 32, 3, 2, 128, BandActivation::Relu> encoder4;
    BandConv1D<32, 64, 3, 2, 64, BandActivation::Relu> encoder5;
    BandConv1D<64, 16, 1, 1, 32, BandActivation::None> encoder6;
    std::array<float, 512> flattened {};
    StreamingConv1D<512, 256, 1> inputConv;
    ResidualBlock<256, 8, 1> block1;
    ResidualBlock<256, 8, 2> block2;
    ResidualBlock<256, 8, 4> block3;
    ResidualBlock<256, 8, 1> block4;
    ResidualBlock<256, 8, 2> block5;
    ResidualBlock<256, 8, 4> block6;
    ResidualBlock<256, 8, 1> block7;
    ResidualBlock<256, 8, 2> block8;
    ResidualBlock<256, 8, 4> block9;
    ResidualBlock<256, 8, 1> block10;
    ResidualBlock<256, 8, 2> block11;
    ResidualBlock<256, 8, 4> block12;
    StreamingConv1D<256, 256, 1> outputConv;
    std::array<float, 256> activated {};
    std::array<float, 256> normalized {};
    /** One value per band in [0, 1]; the caller may use it as scratch until
        the next forward. */
    std::array<float, 256> output {};

private:
    /** Layers built with zero weights, for sharingWeightsOf to point elsewhere. */
    struct Unloaded
    {
    };
    explicit NoiseReductionNetwork (Unloaded) {}
    void loadWeights (const Weights::TensorList& tensors);
    void runEncoder() noexcept;

    /** The encoder runs each layer over all its positions at once, one
        matrix product per layer over the stacked kernels rather than one
        small product per position and tap (the layers' own position outputs
        are left untouched). Each layer's
        input lives here as positions x channels with one zero row before and
        one after, the band edges' zero padding. */
    using PositionMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    /** The three-tap encoder layers' kernels stacked lowest position first
        (3 In x Out: tap 2's rows, then tap 1's, then tap 0's), so that one
        product over three consecutive padded rows gives a whole output
        position; built from the layers' weights, shared like them. */
    std::array<SharedTensor<PositionMatrix>, 5> stackedEncoderKernels;
    PositionMatrix encoderInput1 = PositionMatrix::Zero (256 + 2, 1);
    PositionMatrix encoderInput2 = PositionMatrix::Zero (256 + 2, 16);
    PositionMatrix encoderInput3 = PositionMatrix::Zero (128 + 2, 16);
    PositionMatrix encoderInput4 = PositionMatrix::Zero (128 + 2, 32);
    PositionMatrix encoderInput5 = PositionMatrix::Zero (64 + 2, 32);
    PositionMatrix encoderInput6 = PositionMatrix::Zero (32 + 2, 64);
};
