#pragma once

#include "models/WeightData.h"
#include "nn/BandConv1D.h"
#include "nn/ResidualBlock.h"
#include "nn/SequenceBuffer.h"
#include "nn/StreamingConv1D.h"

#include <memory>

/** Voice-activity network: the 48 log band energies of one analysis frame in,
    one speech probability out.

        48 bands -> encoder1..4 (band convolutions, 48 -> 24 -> 12 -> 6 positions)
                 -> encoder5 (1x1, 4 channels) -> flatten 24
                 -> dense 24 -> 16, layer norm, ReLU
                 -> six residual blocks, dilations 1, 2, 4, 8, 16, 32
                 -> dense 16 -> 1 -> logistic

    The encoders work across the bands of the current frame and keep nothing;
    only the blocks' dilated convolutions look back over earlier frames, so a
    result depends on the current frame and the 126 before it.

    Built, with every weight installed, on the thread that prepares the
    voice-activity module. forward and reset run on the audio thread and
    allocate nothing.
*/
class VADNetwork
{
public:
    static constexpr int numFeatures = 48;
    static constexpr int numTensors = 50;

    /** Builds every layer and installs the 50 compiled-in weight tensors. */
    VADNetwork();

    /** Builds every layer and installs the 50 tensors of the given list, which
        must name them in the compiled-in order. Throws std::invalid_argument
        for a list of another length or order and std::length_error for a
        tensor of another size, so a misfit fails here and never in forward. */
    explicit VADNetwork (const Weights::TensorList& tensors);

    /** A network with a history and scratch of its own that reads source's
        weights (which must outlive it) instead of holding a copy. Network-building
        thread: allocates. */
    static std::unique_ptr<VADNetwork> sharingWeightsOf (const VADNetwork& source);

    VADNetwork (const VADNetwork&) = delete;
    VADNetwork& operator= (const VADNetwork&) = delete;

    /** Audio thread. features: 48 normalised band values (normalizeVADFeatures),
        read only. Leaves the speech probability in output and advances the
        blocks' history by one frame. */
    void forward (const float* features) noexcept;

    /** Audio thread. Forgets all earlier frames: the next forward behaves as on
        a freshly built network. Weights and output stay. */
    void reset() noexcept;

    /** Names of the 50 tensors in loading order, as the weight manifest gives them. */
    static const char* tensorName (int index);

    SequenceBuffer<48, 1> inputBands;
    BandConv1D<1, 4, 3, 1, 48, BandActivation::None> encoder1;
    BandConv1D<4, 8, 3, 2, 48, BandActivation::Relu> encoder2;
    BandConv1D<8, 16, 3, 2, 24, BandActivation::Relu> encoder3;
    BandConv1D<16, 32, 3, 2, 12, BandActivation::Relu> encoder4;
    BandConv1D<32, 4, 1, 1, 6, BandActivation::Relu> encoder5;
    float flattened[24];
    StreamingConv1D<24, 16, 1> inputConv;
    ResidualBlock<16, 1, 1> block1;
    ResidualBlock<16, 1, 2> block2;
    ResidualBlock<16, 1, 4> block3;
    ResidualBlock<16, 1, 8> block4;
    ResidualBlock<16, 1, 16> block5;
    ResidualBlock<16, 1, 32> block6;
    StreamingConv1D<16, 1, 1> outputConv;
    float activated[16];
    float normalized[16];

    /** Speech probability of the last forward, 0..1. */
    float output = 0.0f;

private:
    /** Layers built with zero weights, for sharingWeightsOf to point elsewhere. */
    struct Unloaded {};
    explicit VADNetwork (Unloaded) {}
    void load (const Weights::TensorList& tensors);
};

/** Log scaling of the band energies before they enter the network, in place on
    48 values: x := (max(ln x, -14) + 14) / 14. Zero, negative, NaN and infinite
    values (and anything below e^-14) become 0, so the network only ever sees
    finite values. Any thread; allocates nothing. */
void normalizeVADFeatures (float* features) noexcept;
