/*
 * Loads the automatic equaliser's curve network and runs one analysis frame through it. The band
 * levels are encoded along the band axis and flattened, then joined with the side inputs. They
 * pass through three recurrent layers whose hidden states are the only memory between calls, are
 * squeezed into a 128-value sigmoid bottleneck, and are decoded back to 128 bands by repeated
 * two-fold upsampling. sharingWeightsOf builds instances that reuse one network's weights while
 * keeping separate states and buffers.
 */
#include "models/AutoEQCurveNetwork.h"

#include "models/AutoEQWeightLoading.h"
#include "nn/ElementWise.h"

#include <algorithm>

namespace
{
/** Copies every output position p of a band layer to positions 2p and 2p + 1. */
template <typename Layer, typename Sequence>
void upsampleTwice (const Layer& layer, Sequence& destination) noexcept
{
    // Compilation fails unless the destination has exactly twice the layer's positions and the
    // same channel count, so both copies below stay inside the buffers.
    static_assert (Sequence::positions == 2 * Layer::outputPositions && Sequence::channels == Layer::outputChannels);
    for (int p = 0; p < Layer::outputPositions; ++p)
    {
        // Nearest-neighbour upsampling: position p is duplicated into 2p and 2p + 1, so
        // decoderConv1's 16 positions fill all 32 of decoderUpsample1.
        const float* source = layer.outputPointers[(size_t) p];
        std::copy_n (source, Sequence::channels, destination.pointers[(size_t) (2 * p)]);
        std::copy_n (source, Sequence::channels, destination.pointers[(size_t) (2 * p + 1)]);
    }
}
} // namespace

AutoEQCurveNetwork::AutoEQCurveNetwork()
{
    loadWeights();
}

void AutoEQCurveNetwork::loadWeights()
{
    // Loading order: encoder, dense bottleneck, decoder, then the recurrent layers.
    loadAutoEQTensors ("curve network", Weights::autoEQCurveNetworkTensors(), {
        { "encoderConv1.weights", 24, [this] (auto v) { encoderConv1.conv.setWeights (v); } },
        { "encoderConv1.bias", 8, [this] (auto v) { encoderConv1.conv.setBias (v); } },
        { "encoderConv2.weights", 384, [this] (auto v) { encoderConv2.conv.setWeights (v); } },
        { "encoderConv2.bias", 16, [this] (auto v) { encoderConv2.conv.setBias (v); } },
        { "encoderConv3.weights", 1152, [this] (auto v) { encoderConv3.conv.setWeights (v); } },
        { "encoderConv3.bias", 24, [this] (auto v) { encoderConv3.conv.setBias (v); } },
        { "encoderConv4.weights", 96, [this] (auto v) { encoderConv4.conv.setWeights (v); } },
        { "encoderConv4.bias", 4, [this] (auto v) { encoderConv4.conv.setBias (v); } },
        { "bottleneckDense.weights", 32768, [this] (auto v) { bottleneckDense.setWeights (v); } },
        { "bottleneckDense.bias", 128, [this] (auto v) { bottleneckDense.setBias (v); } },
        { "decoderConv1.weights", 1536, [this] (auto v) { decoderConv1.conv.setWeights (v); } },
        { "decoderConv1.bias", 64, [this] (auto v) { decoderConv1.conv.setBias (v); } },
        { "decoderConv2.weights", 6144, [this] (auto v) { decoderConv2.conv.setWeights (v); } },
        { "decoderConv2.bias", 32, [this] (auto v) { decoderConv2.conv.setBias (v); } },
        { "decoderConv3.weights", 2304, [this] (auto v) { decoderConv3.conv.setWeights (v); } },
        { "decoderConv3.bias", 24, [this] (auto v) { decoderConv3.conv.setBias (v); } },
        { "decoderConv4.weights", 1152, [this] (auto v) { decoderConv4.conv.setWeights (v); } },
        { "decoderConv4.bias", 16, [this] (auto v) { decoderConv4.conv.setBias (v); } },
        { "decoderConv5.weights", 16, [this] (auto v) { decoderConv5.conv.setWeights (v); } },
        { "decoderConv5.bias", 1, [this] (auto v) { decoderConv5.conv.setBias (v); } },
        { "gru1.inputWeights", 101376, [this] (auto v) { gru1.setInputWeights (v); } },
        { "gru1.recurrentWeights", 196608, [this] (auto v) { gru1.setRecurrentWeights (v); } },
        { "gru1.inputBias", 768, [this] (auto v) { gru1.setInputBias (v); } },
        { "gru1.recurrentBias", 768, [this] (auto v) { gru1.setRecurrentBias (v); } },
        { "gru2.inputWeights", 196608, [this] (auto v) { gru2.setInputWeights (v); } },
        { "gru2.recurrentWeights", 196608, [this] (auto v) { gru2.setRecurrentWeights (v); } },
        { "gru2.inputBias", 768, [this] (auto v) { gru2.setInputBias (v); } },
        { "gru2.recurrentBias", 768, [this] (auto v) { gru2.setRecurrentBias (v); } },
        { "gru3.inputWeights", 196608, [this] (auto v) { gru3.setInputWeights (v); } },
        { "gru3.recurrentWeights", 196608, [this] (auto v) { gru3.setRecurrentWeights (v); } },
        { "gru3.inputBias", 768, [this] (auto v) { gru3.setInputBias (v); } },
        { "gru3.recurrentBias", 768, [this] (auto v) { gru3.setRecurrentBias (v); } },
    });
}

void AutoEQCurveNetwork::loadInput (const float* bands) noexcept
{
    // The values are written into the buffer's existing positions, so encoderConv1 reads them
    // through inputSequence.pointers without any pointer changing.
    for (int b = 0; b < numBands; ++b)
        inputSequence.pointers[(size_t) b][0] = bands[b];
}

void AutoEQCurveNetwork::forward (const float* bands, const float* sideInputs) noexcept
{
    loadInput (bands);

    // Encoder along the band axis: 128x1 -> 128x8 -> 64x16 -> 32x24 -> 32x4.
    encoderConv1.forward (inputSequence.pointers.data());
    encoderConv2.forward (encoderConv1.outputPointers.data());
    encoderConv3.forward (encoderConv2.outputPointers.data());
    encoderConv4.forward (encoderConv3.outputPointers.data());

    // Position-major flattening: element 4p + c is channel c of position p.
    for (int p = 0; p < 32; ++p)
        std::copy_n (encoderConv4.outputPointers[(size_t) p], 4, encoderFlat + 4 * p);
    // recurrentInput is the 128 flattened encoder values together with the 4 side inputs, 132 in
    // all, which is gru1's input width.
    concatInputs<128, 4> (recurrentInput, encoderFlat, sideInputs);

    // Three recurrent layers with skip sums: the only memory between frames.
    gru1.forward (recurrentInput);
    // Each layer reads the state its predecessor has just advanced, so these calls must keep this
    // order; reordering them would feed in last frame's states.
    const float* h1 = gru1.hiddenState.data();
    gru2.forward (h1);
    const float* h2 = gru2.hiddenState.data();
    // skipSum1 = h1 + h2, element by element, feeds gru3; skipSum2 = h2 + h3 then feeds the dense
    // layer, so h1 reaches the bottleneck only through gru3.
    addVectors<256> (skipSum1, h1, h2);
    gru3.forward (skipSum1);
    addVectors<256> (skipSum2, h2, gru3.hiddenState.data());

    // bottleneck = sigmoid(W skipSum2 + b)
    bottleneckDense.forward (skipSum2);
    // The sigmoid keeps each bottleneck value in [0, 1]. The loop below reshapes the 128 values
    // into 16 positions of 8 channels: bottleneck[8 * 3 + 5] becomes channel 5 of position 3.
    sigmoid<128> (bottleneck, bottleneckDense.output.data());

    // Decoder: 16x8 -> 16x64 -> 32x32 -> 64x24 -> 128x16 -> 128x1, doubling positions between stages.
    for (int p = 0; p < 16; ++p)
        std::copy_n (bottleneck + 8 * p, 8, decoderInput.pointers[(size_t) p]);
    decoderConv1.forward (decoderInput.pointers.data());
    // Each upsampling doubles the positions, 16 -> 32 -> 64 -> 128, so decoderConv4 and
    // decoderConv5 run over all 128 bands.
    upsampleTwice (decoderConv1, decoderUpsample1);
    decoderConv2.forward (decoderUpsample1.pointers.data());
    upsampleTwice (decoderConv2, decoderUpsample2);
    decoderConv3.forward (decoderUpsample2.pointers.data());
    upsampleTwice (decoderConv3, decoderUpsample3);
    decoderConv4.forward (decoderUpsample3.pointers.data());
    decoderConv5.forward (decoderConv4.outputPointers.data());

    // decoderConv5 has a single output channel, so channel 0 of position p is band p's raw curve
    // value before the final sigmoid.
    for (int p = 0; p < numBands; ++p)
        curveLinear[p] = decoderConv5.outputPointers[(size_t) p][0];
    sigmoid<128> (output, curveLinear);
}

std::unique_ptr<AutoEQCurveNetwork> AutoEQCurveNetwork::sharingWeightsOf (const AutoEQCurveNetwork& source)
{
    // Unloaded skips the 32-tensor decode. All 13 layers that carry weights are then pointed at
    // source's, while the recurrent states and every buffer stay with this instance.
    std::unique_ptr<AutoEQCurveNetwork> network (new AutoEQCurveNetwork (Unloaded {}));
    network->encoderConv1.shareWeightsFrom (source.encoderConv1);
    network->encoderConv2.shareWeightsFrom (source.encoderConv2);
    network->encoderConv3.shareWeightsFrom (source.encoderConv3);
    network->encoderConv4.shareWeightsFrom (source.encoderConv4);
    network->gru1.shareWeightsFrom (source.gru1);
    network->gru2.shareWeightsFrom (source.gru2);
    network->gru3.shareWeightsFrom (source.gru3);
    network->bottleneckDense.shareWeightsFrom (source.bottleneckDense);
    network->decoderConv1.shareWeightsFrom (source.decoderConv1);
    network->decoderConv2.shareWeightsFrom (source.decoderConv2);
    network->decoderConv3.shareWeightsFrom (source.decoderConv3);
    network->decoderConv4.shareWeightsFrom (source.decoderConv4);
    network->decoderConv5.shareWeightsFrom (source.decoderConv5);
    return network;
}
