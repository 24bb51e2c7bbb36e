#include "models/VADNetwork.h"

#include "nn/ElementWise.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// Loading order, spelled as the weight manifest spells it.
const std::vector<std::string>& tensorNames()
{
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> list;
        for (const char* layer :
             {"encoder1", "encoder2", "encoder3", "encoder4", "encoder5", "inputConv", "outputConv"})
            for (const char* kind : {"weights", "bias"})
                list.push_back (std::string (layer) + "." + kind);
        for (int block = 1; block <= 6; ++block)
            for (const char* conv : {"branchInput", "branchDilated", "output"})
                for (const char* kind : {"weights", "bias"})
                    list.push_back ("block" + std::to_string (block) + "." + conv + "." + kind);
        return list;
    }();
    return names;
}
} // namespace

VADNetwork::VADNetwork()
    : VADNetwork (Weights::vadNetworkTensors())
{
}

VADNetwork::VADNetwork (const Weights::TensorList& tensors)
{
    load (tensors);
}

const char* VADNetwork::tensorName (int index)
{
    return index >= 0 && index < numTensors ? tensorNames()[(size_t) index].c_str() : "";
}

void VADNetwork::load (const Weights::TensorList& tensors)
{
    if (tensors.size != numTensors)
        throw std::invalid_argument ("voice-activity network: " + std::to_string (tensors.size) +
                                     " weight tensors, expected " + std::to_string (numTensors));

    // One tensor at a time: decoded into a fresh vector, copied by the setter,
    // released before the next.
    int next = 0;
    auto take = [&] (std::size_t count)
    {
        const auto& tensor = tensors[next];
        const char* expected = tensorName (next);
        if (std::strcmp (tensor.name, expected) != 0)
            throw std::invalid_argument ("voice-activity network: tensor " + std::to_string (next + 1) + " is " +
                                         tensor.name + ", expected " + expected);
        ++next;
        return Weights::decodeTensor (tensor, (int) count);
    };

    auto loadConv = [&] (auto& conv)
    {
        conv.setWeights (take (conv.weightCount));
        conv.setBias (take (conv.biasCount));
    };

    loadConv (encoder1.conv);
    loadConv (encoder2.conv);
    loadConv (encoder3.conv);
    loadConv (encoder4.conv);
    loadConv (encoder5.conv);
    loadConv (inputConv);
    // The output layer's tensors come before the blocks'.
    loadConv (outputConv);

    auto loadBlock = [&] (auto& block)
    {
        using Block = std::remove_reference_t<decltype (block)>;
        using Branch = typename Block::Branch;
        block.setWeights (take (decltype (Branch::inputConv)::weightCount), Block::BranchInput);
        block.setBias (take (decltype (Branch::inputConv)::biasCount), Block::BranchInput);
        block.setWeights (take (decltype (Branch::dilatedConv)::weightCount), Block::BranchDilated);
        block.setBias (take (decltype (Branch::dilatedConv)::biasCount), Block::BranchDilated);
        block.setWeights (take (block.outputConv.weightCount), Block::Output);
        block.setBias (take (block.outputConv.biasCount), Block::Output);
    };

    loadBlock (block1);
    loadBlock (block2);
    loadBlock (block3);
    loadBlock (block4);
    loadBlock (block5);
    loadBlock (block6);
}

void VADNetwork::forward (const float* features) noexcept
{
    for (int i = 0; i < numFeatures; ++i)
        inputBands.data[(size_t) i][0] = features[i];

    // Across the bands of this frame: 48 x 1 -> 48 x 4 -> 24 x 8 -> 12 x 16 -> 6 x 32 -> 6 x 4
    encoder1.forward (inputBands.pointers.data());
    encoder2.forward (encoder1.outputPointers.data());
    encoder3.forward (encoder2.outputPointers.data());
    encoder4.forward (encoder3.outputPointers.data());
    encoder5.forward (encoder4.outputPointers.data());

    // Position-major: element 4p + c is channel c of position p.
    for (int p = 0; p < 6; ++p)
        for (int c = 0; c < 4; ++c)
            flattened[4 * p + c] = encoder5.outputs[(size_t) p][(size_t) c];

    // a = ReLU(LN(W x + b))
    inputConv.forward (flattened);
    layerNorm<16> (normalized, inputConv.output.data());
    relu<16> (activated, normalized);

    // Over time: each block sees frames t, t - d and t - 2d.
    block1.forward (activated);
    block2.forward (block1.outputConv.output.data());
    block3.forward (block2.outputConv.output.data());
    block4.forward (block3.outputConv.output.data());
    block5.forward (block4.outputConv.output.data());
    block6.forward (block5.outputConv.output.data());

    // p = 1 / (1 + e^-(w y + b)), in single precision
    outputConv.forward (block6.outputConv.output.data());
    sigmoid<1> (&output, outputConv.output.data());
}

void VADNetwork::reset() noexcept
{
    inputConv.reset();
    block1.reset();
    block2.reset();
    block3.reset();
    block4.reset();
    block5.reset();
    block6.reset();
    outputConv.reset();
}

void normalizeVADFeatures (float* features) noexcept
{
    constexpr float floor = -14.0f;
    for (int i = 0; i < VADNetwork::numFeatures; ++i)
    {
        // v = ln x, floored at -14; NaN and both infinities count as the floor
        float v = std::log (features[i]);
        if (v < floor || !std::isfinite (v))
            v = floor;
        features[i] = (v - floor) / 14.0f;
    }
}

std::unique_ptr<VADNetwork> VADNetwork::sharingWeightsOf (const VADNetwork& source)
{
    std::unique_ptr<VADNetwork> network (new VADNetwork (Unloaded {}));
    network->encoder1.shareWeightsFrom (source.encoder1);
    network->encoder2.shareWeightsFrom (source.encoder2);
    network->encoder3.shareWeightsFrom (source.encoder3);
    network->encoder4.shareWeightsFrom (source.encoder4);
    network->encoder5.shareWeightsFrom (source.encoder5);
    network->inputConv.shareWeightsFrom (source.inputConv);
    network->block1.shareWeightsFrom (source.block1);
    network->block2.shareWeightsFrom (source.block2);
    network->block3.shareWeightsFrom (source.block3);
    network->block4.shareWeightsFrom (source.block4);
    network->block5.shareWeightsFrom (source.block5);
    network->block6.shareWeightsFrom (source.block6);
    network->outputConv.shareWeightsFrom (source.outputConv);
    return network;
}
