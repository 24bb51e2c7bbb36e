/*
 * Builds the automatic equaliser's band network from compiled-in tensors and runs it one frame at
 * a time. forward maps the curve network's 128-value bottleneck through three dense layers to nine
 * sigmoid outputs, keeping no state between calls. sharingWeightsOf gives a further instance that
 * reads an existing network's weights while holding its own scratch arrays.
 */
#include "models/AutoEQBandNetwork.h"

#include "models/AutoEQWeightLoading.h"
#include "nn/ElementWise.h"

AutoEQBandNetwork::AutoEQBandNetwork()
{
    // Each slot's count is the product of the layer's input and output widths, such as 256 * 128
    // for the 128 -> 256 layer; a tensor of any other size makes construction throw.
    loadAutoEQTensors ("band network", Weights::autoEQBandNetworkTensors(), {
        { "inputConv.weights", 256 * 128, [this] (auto v) { inputConv.setWeights (v); } },
        { "inputConv.bias", 256, [this] (auto v) { inputConv.setBias (v); } },
        { "hiddenConv.weights", 256 * 256, [this] (auto v) { hiddenConv.setWeights (v); } },
        { "hiddenConv.bias", 256, [this] (auto v) { hiddenConv.setBias (v); } },
        { "outputConv.weights", 9 * 256, [this] (auto v) { outputConv.setWeights (v); } },
        { "outputConv.bias", 9, [this] (auto v) { outputConv.setBias (v); } },
    });
}

void AutoEQBandNetwork::forward (const float* bottleneck) noexcept
{
    // y = W x + b, then x > 0 ? x : slope x
    inputConv.forward (bottleneck);
    for (int k = 0; k < 256; ++k)
    {
        const float v = inputConv.output (k);
        // Negative values are scaled rather than zeroed: with the default slope 0.05, -2 becomes
        // -0.1, while 3 passes through unchanged.
        inputActivated[k] = v > 0.0f ? v : v * preluSlope;
    }

    hiddenConv.forward (inputActivated);
    sigmoid<256> (hiddenActivated, hiddenConv.output.data());

    outputConv.forward (hiddenActivated);
    sigmoid<numOutputs> (output, outputConv.output.data());
}

std::unique_ptr<AutoEQBandNetwork> AutoEQBandNetwork::sharingWeightsOf (const AutoEQBandNetwork& source)
{
    // The Unloaded constructor skips tensor decoding, so these layers are usable only after each
    // is pointed at source's weights below.
    std::unique_ptr<AutoEQBandNetwork> network (new AutoEQBandNetwork (Unloaded {}));
    network->inputConv.shareWeightsFrom (source.inputConv);
    network->hiddenConv.shareWeightsFrom (source.hiddenConv);
    network->outputConv.shareWeightsFrom (source.outputConv);
    return network;
}
