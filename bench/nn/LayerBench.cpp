// Per-frame cost of the layer instances the networks run on the audio
// thread. "audio_s" is how many seconds of 48 kHz audio one second of
// compute covers at the instance's frame rate (noise reduction: hop 1024;
// automatic EQ: 4096-sample frames without overlap).

#include "nn/BandConv1D.h"
#include "nn/GRULayer.h"
#include "nn/ResidualBlock.h"
#include "nn/SequenceBuffer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

namespace
{
constexpr double noiseFramesPerSecond = 48000.0 / 1024.0;
constexpr double autoEQFramesPerSecond = 48000.0 / 4096.0;

std::vector<float> randomValues (std::size_t count, std::uint32_t seed, float scale)
{
    std::vector<float> values (count);
    for (auto& v : values)
    {
        seed = 1664525u * seed + 1013904223u;
        v = (static_cast<float> (seed >> 8) * 0x1p-23f - 1.0f) * scale;
    }
    return values;
}

void reportRealtime (benchmark::State& state, double framesPerSecond)
{
    state.counters["audio_s"] =
        benchmark::Counter (static_cast<double> (state.iterations()) / framesPerSecond, benchmark::Counter::kIsRate);
}

template <typename Conv>
void loadRandom (Conv& conv, std::uint32_t seed)
{
    conv.setWeights (randomValues (Conv::weightCount, seed, 0.1f));
    conv.setBias (randomValues (Conv::biasCount, seed + 1, 0.1f));
}

template <typename Block>
void loadRandomBlock (Block& block, std::uint32_t seed)
{
    // Through the block's setters, which keep its joint input product in step.
    for (int b = 0; b < Block::branchCount; ++b)
    {
        using Input = decltype (Block::Branch::inputConv);
        using Dilated = decltype (Block::Branch::dilatedConv);
        block.setWeights (randomValues (Input::weightCount, seed += 2, 0.1f), b, Block::BranchInput);
        block.setBias (randomValues (Input::biasCount, seed + 1, 0.1f), b, Block::BranchInput);
        block.setWeights (randomValues (Dilated::weightCount, seed += 2, 0.1f), b, Block::BranchDilated);
        block.setBias (randomValues (Dilated::biasCount, seed + 1, 0.1f), b, Block::BranchDilated);
    }
    loadRandom (block.outputConv, seed + 2);
}
} // namespace

// One noise-reduction residual block: 256 channels, 8 branches of 32.
static void BM_ResidualBlock256 (benchmark::State& state)
{
    using Block = ResidualBlock<256, 8, 2>;
    auto block = std::make_unique<Block>();
    loadRandomBlock (*block, 10);
    const auto x = randomValues (256, 7, 1.0f);
    for (auto _ : state)
    {
        block->forward (x.data());
        benchmark::DoNotOptimize (block->outputConv.output.data());
    }
    reportRealtime (state, noiseFramesPerSecond);
}
BENCHMARK (BM_ResidualBlock256);

// The noise-reduction network's whole stack: twelve such blocks, dilations
// 1, 2, 4 repeated, each fed the previous block's result.
static void BM_NoiseResidualStack (benchmark::State& state)
{
    using Stack = std::tuple<ResidualBlock<256, 8, 1>, ResidualBlock<256, 8, 2>, ResidualBlock<256, 8, 4>,
                             ResidualBlock<256, 8, 1>, ResidualBlock<256, 8, 2>, ResidualBlock<256, 8, 4>,
                             ResidualBlock<256, 8, 1>, ResidualBlock<256, 8, 2>, ResidualBlock<256, 8, 4>,
                             ResidualBlock<256, 8, 1>, ResidualBlock<256, 8, 2>, ResidualBlock<256, 8, 4>>;
    auto stack = std::make_unique<Stack>();
    std::uint32_t seed = 1;
    std::apply ([&] (auto&... block) { (loadRandomBlock (block, seed += 100), ...); }, *stack);
    const auto x = randomValues (256, 7, 1.0f);
    for (auto _ : state)
    {
        const float* in = x.data();
        std::apply ([&] (auto&... block) { ((block.forward (in), in = block.outputConv.output.data()), ...); }, *stack);
        benchmark::DoNotOptimize (in);
    }
    reportRealtime (state, noiseFramesPerSecond);
}
BENCHMARK (BM_NoiseResidualStack);

// One 256-unit recurrent layer of the automatic-EQ curve network, per input width.
template <int In>
static void BM_GRU256 (benchmark::State& state)
{
    auto layer = std::make_unique<GRULayer<In>>();
    layer->setInputWeights (randomValues (768u * In, 1, 0.06f));
    layer->setRecurrentWeights (randomValues (768u * 256u, 2, 0.06f));
    layer->setInputBias (randomValues (768, 3, 0.1f));
    layer->setRecurrentBias (randomValues (768, 4, 0.1f));
    const auto x = randomValues (In, 5, 1.0f);
    for (auto _ : state)
    {
        layer->forward (x.data());
        benchmark::DoNotOptimize (layer->hiddenState.data());
    }
    reportRealtime (state, autoEQFramesPerSecond);
}
BENCHMARK (BM_GRU256<132>);
BENCHMARK (BM_GRU256<256>);

namespace
{
constexpr auto Leaky = BandActivation::LeakyRelu;

// The automatic-EQ curve network's band convolutions at their sizes: the
// 128-band encoder down to 32 x 4, and the decoder from 16 x 8 back up to
// 128 bands, doubling the positions between its layers.
struct AutoEQBandStack
{
    SequenceBuffer<128, 1> inputSequence;
    BandConv1D<1, 8, 3, 1, 128, Leaky> encoderConv1;
    BandConv1D<8, 16, 3, 2, 128, Leaky> encoderConv2;
    BandConv1D<16, 24, 3, 2, 64, Leaky> encoderConv3;
    BandConv1D<24, 4, 1, 1, 32, Leaky> encoderConv4;
    SequenceBuffer<16, 8> decoderInput;
    BandConv1D<8, 64, 3, 1, 16, Leaky> decoderConv1;
    SequenceBuffer<32, 64> decoderUpsample1;
    BandConv1D<64, 32, 3, 1, 32, Leaky> decoderConv2;
    SequenceBuffer<64, 32> decoderUpsample2;
    BandConv1D<32, 24, 3, 1, 64, Leaky> decoderConv3;
    SequenceBuffer<128, 24> decoderUpsample3;
    BandConv1D<24, 16, 3, 1, 128, Leaky> decoderConv4;
    BandConv1D<16, 1, 1, 1, 128, BandActivation::None> decoderConv5;

    AutoEQBandStack()
    {
        std::uint32_t seed = 1;
        loadRandom (encoderConv1.conv, seed += 2);
        loadRandom (encoderConv2.conv, seed += 2);
        loadRandom (encoderConv3.conv, seed += 2);
        loadRandom (encoderConv4.conv, seed += 2);
        loadRandom (decoderConv1.conv, seed += 2);
        loadRandom (decoderConv2.conv, seed += 2);
        loadRandom (decoderConv3.conv, seed += 2);
        loadRandom (decoderConv4.conv, seed += 2);
        loadRandom (decoderConv5.conv, seed += 2);
    }

    template <typename Layer, typename Buffer>
    static void upsample (const Layer& layer, Buffer& buffer)
    {
        for (std::size_t p = 0; p < layer.outputs.size(); ++p)
        {
            buffer.data[2 * p] = layer.outputs[p];
            buffer.data[2 * p + 1] = layer.outputs[p];
        }
    }

    void forward (const float* bands, const float* code)
    {
        for (std::size_t b = 0; b < 128; ++b)
            inputSequence.data[b][0] = bands[b];
        encoderConv1.forward (inputSequence.pointers.data());
        encoderConv2.forward (encoderConv1.outputPointers.data());
        encoderConv3.forward (encoderConv2.outputPointers.data());
        encoderConv4.forward (encoderConv3.outputPointers.data());

        for (std::size_t p = 0; p < 16; ++p)
            for (std::size_t c = 0; c < 8; ++c)
                decoderInput.data[p][c] = code[8 * p + c];
        decoderConv1.forward (decoderInput.pointers.data());
        upsample (decoderConv1, decoderUpsample1);
        decoderConv2.forward (decoderUpsample1.pointers.data());
        upsample (decoderConv2, decoderUpsample2);
        decoderConv3.forward (decoderUpsample2.pointers.data());
        upsample (decoderConv3, decoderUpsample3);
        decoderConv4.forward (decoderUpsample3.pointers.data());
        decoderConv5.forward (decoderConv4.outputPointers.data());
    }
};
} // namespace

static void BM_AutoEQBandConvStack (benchmark::State& state)
{
    auto stack = std::make_unique<AutoEQBandStack>();
    const auto bands = randomValues (128, 11, 1.0f);
    const auto code = randomValues (128, 12, 1.0f);
    for (auto _ : state)
    {
        stack->forward (bands.data(), code.data());
        benchmark::DoNotOptimize (stack->decoderConv5.outputs[0].data());
    }
    reportRealtime (state, autoEQFramesPerSecond);
}
BENCHMARK (BM_AutoEQBandConvStack);
