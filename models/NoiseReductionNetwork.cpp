#include "models/NoiseReductionNetwork.h"

#include "models/TensorReader.h"

#include "nn/ElementWise.h"
#include "nn/MatrixVector.h"

#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace
{
using Weights::TensorReader;

// A layer's weights, then its bias; the weights vector lives until the bias is set.
template <typename Conv>
void loadConv (TensorReader& reader, const std::string& name, Conv& conv)
{
    const auto weights = reader.next (name + ".weights", Conv::weightCount);
    conv.setWeights (weights);
    const auto bias = reader.next (name + ".bias", Conv::biasCount);
    conv.setBias (bias);
}

template <typename Conv, typename Block>
void loadBlockConv (TensorReader& reader, const std::string& name, Block& block, int branch, int kind)
{
    const auto weights = reader.next (name + ".weights", Conv::weightCount);
    block.setWeights (weights, branch, kind);
    const auto bias = reader.next (name + ".bias", Conv::biasCount);
    block.setBias (bias, branch, kind);
}

// Per branch its 1x1 input convolution and its dilated convolution, then the
// block's output convolution (branch argument 0).
template <typename Block>
void loadBlock (TensorReader& reader, const std::string& name, Block& block)
{
    using Branch = typename Block::Branch;
    for (int b = 0; b < Block::branchCount; ++b)
    {
        const auto branch = name + ".branch" + std::to_string (b);
        loadBlockConv<decltype (Branch::inputConv)> (reader, branch + ".input", block, b, Block::BranchInput);
        loadBlockConv<decltype (Branch::dilatedConv)> (reader, branch + ".dilated", block, b, Block::BranchDilated);
    }
    loadBlockConv<decltype (block.outputConv)> (reader, name + ".output", block, 0, Block::Output);
}

using PositionMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

/*  One band convolution over all positions of a frame. `input` holds the
    layer's P input positions at rows 1 .. P between two zero rows. As in the
    layer itself, K0 weights the highest position of each window of three and
    K2 the lowest:
      stride 1: y_i = b + K2 x_(i-1) + K1 x_i + K0 x_(i+1)        i < P
      stride 2: y_i = b + K2 x_(2i) + K1 x_(2i+1) + K0 x_(2i+2)   i < P / 2
      kernel 1: y_i = b + K0 x_i
    The three input positions of a window are consecutive padded rows, so with
    the kernels stacked [K2; K1; K0] each output position is one product over
    3 In values; then the activation, written to `output` (positions x Out). */
template <bool Relu, typename Layer, typename Output>
void bandLayer (const Layer& layer, const PositionMatrix* stacked, const PositionMatrix& input, Output output) noexcept
{
    constexpr int positions = Layer::inputPositions;
    constexpr int outputs = Layer::outputPositions;
    constexpr int in = Layer::inputChannels;
    constexpr int out = Layer::outputChannels;
    const auto& conv = layer.conv;

    for (int p = 0; p < outputs; ++p)
        output.row (p) = *conv.bias;
    if (stacked == nullptr)
    {
        // Kernel 1: padded row i + 1 holds x_i.
        MatrixVector::accumulateRows ((*conv.kernels)[0].data(), in, out, input.data() + in, in, output.data(),
                                      output.outerStride(), outputs);
    }
    else
    {
        // The window of output i starts at padded row i (stride 1) or 2i + 1 (stride 2).
        constexpr int stride = outputs == positions ? 1 : 2;
        MatrixVector::accumulateRows (stacked->data(), 3 * in, out, input.data() + (stride - 1) * in, stride * in,
                                      output.data(), output.outerStride(), outputs);
    }

    if constexpr (Relu)
        output = output.unaryExpr ([] (float v) { return v > 0.0f ? v : 0.0f; }); // NaN -> 0
}

template <typename Layer>
PositionMatrix stackKernels (const Layer& layer)
{
    constexpr int in = Layer::inputChannels;
    const auto& kernels = *layer.conv.kernels;
    PositionMatrix stacked (3 * in, Layer::outputChannels);
    stacked << kernels[2], kernels[1], kernels[0];
    return stacked;
}
} // namespace

NoiseReductionNetwork::NoiseReductionNetwork() : NoiseReductionNetwork (Weights::noiseReductionNetworkTensors()) {}

NoiseReductionNetwork::NoiseReductionNetwork (const Weights::TensorList& tensors)
{
    loadWeights (tensors);
}

void NoiseReductionNetwork::loadWeights (const Weights::TensorList& tensors)
{
    TensorReader reader ("noise-reduction network", tensors, numTensors);

    loadConv (reader, "encoder1", encoder1.conv);
    loadConv (reader, "encoder2", encoder2.conv);
    loadConv (reader, "encoder3", encoder3.conv);
    loadConv (reader, "encoder4", encoder4.conv);
    loadConv (reader, "encoder5", encoder5.conv);
    loadConv (reader, "encoder6", encoder6.conv);
    loadConv (reader, "inputConv", inputConv);
    loadConv (reader, "outputConv", outputConv);

    loadBlock (reader, "block1", block1);
    loadBlock (reader, "block2", block2);
    loadBlock (reader, "block3", block3);
    loadBlock (reader, "block4", block4);
    loadBlock (reader, "block5", block5);
    loadBlock (reader, "block6", block6);
    loadBlock (reader, "block7", block7);
    loadBlock (reader, "block8", block8);
    loadBlock (reader, "block9", block9);
    loadBlock (reader, "block10", block10);
    loadBlock (reader, "block11", block11);
    loadBlock (reader, "block12", block12);

    reader.finish();

    stackedEncoderKernels[0].edit() = stackKernels (encoder1);
    stackedEncoderKernels[1].edit() = stackKernels (encoder2);
    stackedEncoderKernels[2].edit() = stackKernels (encoder3);
    stackedEncoderKernels[3].edit() = stackKernels (encoder4);
    stackedEncoderKernels[4].edit() = stackKernels (encoder5);
}

void NoiseReductionNetwork::forward (const float* bands) noexcept
{
    for (int i = 0; i < numBands; ++i)
    {
        inputBands.data[(std::size_t) i][0] = bands[i];
        encoderInput1 (i + 1, 0) = bands[i];
    }

    // Band axis, current frame only; writes flattened.
    runEncoder();

    // x = ReLU(LN(W flattened + b))
    inputConv.forward (flattened.data());
    layerNorm<256> (normalized.data(), inputConv.output.data());
    relu<256> (activated.data(), normalized.data());

    // Time axis: each block feeds the next from its output convolution.
    block1.forward (activated.data());
    block2.forward (block1.outputConv.output.data());
    block3.forward (block2.outputConv.output.data());
    block4.forward (block3.outputConv.output.data());
    block5.forward (block4.outputConv.output.data());
    block6.forward (block5.outputConv.output.data());
    block7.forward (block6.outputConv.output.data());
    block8.forward (block7.outputConv.output.data());
    block9.forward (block8.outputConv.output.data());
    block10.forward (block9.outputConv.output.data());
    block11.forward (block10.outputConv.output.data());
    block12.forward (block11.outputConv.output.data());

    // output = 1 / (1 + e^-(W y + b))
    outputConv.forward (block12.outputConv.output.data());
    sigmoid<256> (output.data(), outputConv.output.data());
}

void NoiseReductionNetwork::runEncoder() noexcept
{
    const auto stacked = [this] (std::size_t layer) { return &*stackedEncoderKernels[layer]; };
    bandLayer<false> (encoder1, stacked (0), encoderInput1, encoderInput2.middleRows (1, 256));
    bandLayer<true> (encoder2, stacked (1), encoderInput2, encoderInput3.middleRows (1, 128));
    bandLayer<false> (encoder3, stacked (2), encoderInput3, encoderInput4.middleRows (1, 128));
    bandLayer<true> (encoder4, stacked (3), encoderInput4, encoderInput5.middleRows (1, 64));
    bandLayer<true> (encoder5, stacked (4), encoderInput5, encoderInput6.middleRows (1, 32));

    // flattened[16 p + c] = channel c of position p: the row-major 32 x 16 result.
    bandLayer<false> (encoder6, nullptr, encoderInput6,
                      Eigen::Map<Eigen::Matrix<float, 32, 16, Eigen::RowMajor>> (flattened.data()));
}

void NoiseReductionNetwork::reset() noexcept
{
    // Only the blocks' dilated convolutions remember earlier frames; the
    // kernel-1 layers are cleared as well so that a reset network is in every
    // stored value the network that the constructor left.
    inputConv.reset();
    block1.reset();
    block2.reset();
    block3.reset();
    block4.reset();
    block5.reset();
    block6.reset();
    block7.reset();
    block8.reset();
    block9.reset();
    block10.reset();
    block11.reset();
    block12.reset();
    outputConv.reset();
}

std::unique_ptr<NoiseReductionNetwork> NoiseReductionNetwork::sharingWeightsOf (const NoiseReductionNetwork& source)
{
    std::unique_ptr<NoiseReductionNetwork> network (new NoiseReductionNetwork (Unloaded {}));
    network->encoder1.shareWeightsFrom (source.encoder1);
    network->encoder2.shareWeightsFrom (source.encoder2);
    network->encoder3.shareWeightsFrom (source.encoder3);
    network->encoder4.shareWeightsFrom (source.encoder4);
    network->encoder5.shareWeightsFrom (source.encoder5);
    network->encoder6.shareWeightsFrom (source.encoder6);
    for (std::size_t layer = 0; layer < network->stackedEncoderKernels.size(); ++layer)
        network->stackedEncoderKernels[layer].shareFrom (source.stackedEncoderKernels[layer]);
    network->inputConv.shareWeightsFrom (source.inputConv);
    network->block1.shareWeightsFrom (source.block1);
    network->block2.shareWeightsFrom (source.block2);
    network->block3.shareWeightsFrom (source.block3);
    network->block4.shareWeightsFrom (source.block4);
    network->block5.shareWeightsFrom (source.block5);
    network->block6.shareWeightsFrom (source.block6);
    network->block7.shareWeightsFrom (source.block7);
    network->block8.shareWeightsFrom (source.block8);
    network->block9.shareWeightsFrom (source.block9);
    network->block10.shareWeightsFrom (source.block10);
    network->block11.shareWeightsFrom (source.block11);
    network->block12.shareWeightsFrom (source.block12);
    network->outputConv.shareWeightsFrom (source.outputConv);
    return network;
}
