#pragma once

#include "nn/HalfWeights.h"
#include "nn/MatrixVector.h"
#include "nn/SharedTensor.h"
#include "nn/TensorSize.h"

#include <Eigen/Core>

#include <algorithm>
#include <array>
#include <span>

/** Causal one-dimensional convolution over a stream of input vectors, one
    vector per call. With K = 1 it is a dense layer on the current input.

    The last S = K x D inputs are kept in a history of 2S rows. Every input is
    written twice, at rows statePos and statePos + S, so rows statePos ..
    statePos + S - 1 always hold the last S inputs newest first without any
    wrap-around: the row at offset m holds the input of m calls ago. statePos
    moves backwards, one row per call.

    All storage is allocated by the constructor; forward, pushInput, reset and
    the setters allocate nothing. One thread at a time: built where its network
    is built, run on the audio thread.
*/
/** Whether StreamingConv1D::setWeights also keeps a half-precision copy for
    the product. A layer whose product is computed elsewhere (a residual block's
    branch inputs run as one joint matrix) has no use for one. */
enum class HalfCopy
{
    kept,
    none
};

template <int In, int Out, int K, int D = 1>
class StreamingConv1D
{
    static_assert (In > 0 && Out > 0 && D > 0);
    static_assert (K == 1 || K == 3, "kernels of 1 or 3 taps");

public:
    static constexpr int span = K * D;
    static constexpr std::size_t weightCount = static_cast<std::size_t> (Out) * In * K;
    static constexpr std::size_t biasCount = Out;

    using History = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    using Kernel = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    using Row = Eigen::Matrix<float, 1, Eigen::Dynamic>;

    StreamingConv1D() : state (History::Zero (2 * span, In)), output (Row::Zero (Out)), bias (Row (Row::Zero (Out)))
    {
        for (auto& kernel : kernels.edit())
            kernel.setZero (In, Out);
        reset();
    }

    /** Audio thread. Stores `input` (In floats) and computes `output`. */
    void forward (const float* input) noexcept
    {
        store (input);

        // y = b + sum_j x[t - j D] W_j, each W_j is In x Out; the bias
        // first, then the taps newest first
        output = *bias;
        for (std::size_t j = 0; j < static_cast<std::size_t> (K); ++j)
            accumulateWeights (kernels[j].data(), halfKernels[j], In, Out,
                               state.row (statePos + static_cast<int> (j) * D).data(), output.data());

        step();
    }

    /** Audio thread. Stores `input` and steps exactly as forward does, without
        computing an output; `output` keeps its previous value.
    */
    void pushInput (const float* input) noexcept
    {
        store (input);
        step();
    }

    /** Forgets every stored input: the layer behaves as if all earlier inputs
        had been zero. Weights, bias and `output` are left as they are.
    */
    void reset() noexcept
    {
        statePos = 0;
        state.setZero();
    }

    /** Tensor [Out][In] for K = 1, [Out][In][3] for K = 3 with taps oldest
        first: tap t multiplies the input (2 - t) x D calls back. Throws
        std::invalid_argument unless exactly weightCount values are given.
    */
    void setWeights (std::span<const float> values, HalfCopy halfCopy = HalfCopy::kept)
    {
        requireTensorSize (values, weightCount, "StreamingConv1D weights");
        auto& kernelsToFill = kernels.edit();
        // Value (o x In + i) x K + t; written row by row of the kernels.
        for (int i = 0; i < In; ++i)
            for (int o = 0; o < Out; ++o)
                for (int t = 0; t < K; ++t)
                    kernelsToFill[static_cast<std::size_t> (K - 1 - t)](i, o) =
                        values[(static_cast<std::size_t> (o) * In + static_cast<std::size_t> (i)) * K
                               + static_cast<std::size_t> (t)];

        auto& halvesToFill = halfKernels.edit();
        for (std::size_t j = 0; j < static_cast<std::size_t> (K); ++j)
            halvesToFill[j] =
                halfCopy == HalfCopy::kept ? HalfWeights::of (kernelsToFill[j].data(), In, Out) : HalfWeights {};
    }

    /** One value per output channel. Throws std::invalid_argument unless
        exactly biasCount values are given.
    */
    void setBias (std::span<const float> values)
    {
        requireTensorSize (values, biasCount, "StreamingConv1D bias");
        auto& biasToFill = bias.edit();
        for (int o = 0; o < Out; ++o)
            biasToFill (o) = values[static_cast<std::size_t> (o)];
    }

    /** Reads other's weights and bias from now on (network-building thread). */
    void shareWeightsFrom (const StreamingConv1D& other) noexcept
    {
        kernels.shareFrom (other.kernels);
        halfKernels.shareFrom (other.halfKernels);
        bias.shareFrom (other.bias);
    }

    /** Row at which the next input is stored, 0 .. S - 1 (always 0 for K = 1). */
    int statePos = 0;
    /** 2S x In history, row-major so each stored input is one contiguous row. */
    History state;
    /** kernels[j] (In x Out, row-major: the Out weights of one input lie
        together, so a zero input skips its row) multiplies the input of j x D
        calls ago.
    */
    SharedTensor<std::array<Kernel, static_cast<std::size_t> (K)>> kernels;
    /** The same in half precision, read instead when exact (set weights
        rounded to half by the training export); empty until setWeights. */
    SharedTensor<std::array<HalfWeights, static_cast<std::size_t> (K)>> halfKernels;
    /** 1 x Out result of the last forward. */
    Row output;
    SharedTensor<Row> bias;

private:
    void store (const float* input) noexcept
    {
        // Rows are contiguous in the row-major history.
        std::copy_n (input, In, state.row (statePos).data());
        std::copy_n (input, In, state.row (statePos + span).data());
    }

    void step() noexcept { statePos = statePos > 0 ? statePos - 1 : span - 1; }
};
