#pragma once

#include "nn/ElementWise.h"
#include "nn/HalfWeights.h"
#include "nn/MatrixVector.h"
#include "nn/SharedTensor.h"
#include "nn/TensorSize.h"

#include <Eigen/Core>

#include <cmath>
#include <span>

/** Gated recurrent unit of H units (256 in the networks) over In inputs,
    advanced one step per call. Gate rows, in every weight and bias tensor:
    0 .. H-1 update gate z, H .. 2H-1 reset gate r, 2H .. 3H-1 candidate n.
    The reset gate multiplies the recurrent candidate term after its bias:
      z  = sigma(W_z x + b_iz + U_z h + b_hz)
      r  = sigma(W_r x + b_ir + U_r h + b_hr)
      n  = tanh(W_n x + b_in + r * (U_n h + b_hn))
      h' = (1 - z) * n + z * h
    hiddenState is both the memory and the output.

    All storage is allocated by the constructor; both products are evaluated
    into member scratch, so forward allocates nothing. One thread at a time.
*/
template <int In, int H = 256>
class GRULayer
{
    static_assert (In > 0 && H > 0);

public:
    static constexpr int inputs = In;
    static constexpr int units = H;
    static constexpr int gateRows = 3 * H;

    using Kernel = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

    GRULayer()
        : inputKernel (Kernel::Zero (In, gateRows)),
          recurrentKernel (Kernel::Zero (H, gateRows)),
          inputBias (Eigen::VectorXf (Eigen::VectorXf::Zero (gateRows))),
          recurrentBias (Eigen::VectorXf (Eigen::VectorXf::Zero (gateRows))),
          inputProjection (Eigen::VectorXf::Zero (gateRows)),
          recurrentProjection (Eigen::VectorXf::Zero (gateRows)),
          hiddenState (Eigen::VectorXf::Zero (H)),
          updateGate (Eigen::VectorXf::Zero (H)),
          resetGate (Eigen::VectorXf::Zero (H)),
          candidate (Eigen::VectorXf::Zero (H)),
          recurrentUpdate (Eigen::VectorXf::Zero (H)),
          recurrentReset (Eigen::VectorXf::Zero (H)),
          recurrentCandidate (Eigen::VectorXf::Zero (H))
    {
        reset();
    }

    /** Audio thread. `input` holds In floats. Replaces hiddenState. */
    void forward (const float* input) noexcept
    {
        // gx = W x + b_i, W is 3H x In
        inputProjection.setZero();
        accumulateWeights (inputKernel.data(), *inputHalves, In, gateRows, input, inputProjection.data());
        inputProjection += *inputBias;
        updateGate = inputProjection.segment (0, H);
        resetGate = inputProjection.segment (H, H);
        candidate = inputProjection.segment (2 * H, H);

        // gh = U h + b_h, U is 3H x H, from the state before this step
        recurrentProjection.setZero();
        accumulateWeights (recurrentKernel.data(), *recurrentHalves, H, gateRows, hiddenState.data(),
                           recurrentProjection.data());
        recurrentProjection += *recurrentBias;
        recurrentUpdate = recurrentProjection.segment (0, H);
        recurrentReset = recurrentProjection.segment (H, H);
        recurrentCandidate = recurrentProjection.segment (2 * H, H);

        for (int j = 0; j < H; ++j)
        {
            // z = sigma(gx_z + gh_z), r = sigma(gx_r + gh_r)
            updateGate (j) = sigmoid (updateGate (j) + recurrentUpdate (j));
            resetGate (j) = sigmoid (resetGate (j) + recurrentReset (j));
            // n = tanh(gx_n + r * gh_n)
            candidate (j) = std::tanh (candidate (j) + resetGate (j) * recurrentCandidate (j));
            // h' = (1 - z) n + z h
            hiddenState (j) = (1.0f - updateGate (j)) * candidate (j) + updateGate (j) * hiddenState (j);
        }
    }

    /** Reads other's weights and biases from now on (network-building thread). */
    void shareWeightsFrom (const GRULayer& other) noexcept
    {
        inputKernel.shareFrom (other.inputKernel);
        recurrentKernel.shareFrom (other.recurrentKernel);
        inputHalves.shareFrom (other.inputHalves);
        recurrentHalves.shareFrom (other.recurrentHalves);
        inputBias.shareFrom (other.inputBias);
        recurrentBias.shareFrom (other.recurrentBias);
    }

    /** Zeroes hiddenState; weights and scratch are left alone. */
    void reset() noexcept { hiddenState.setZero(); }

    /** [3H][In]: value k x In + i weights input i in gate row k. */
    void setInputWeights (std::span<const float> values)
    {
        requireTensorSize (values, static_cast<std::size_t> (gateRows) * In, "GRULayer input weights");
        auto& kernel = inputKernel.edit();
        kernel = Eigen::Map<const Kernel> (values.data(), gateRows, In).transpose();
        inputHalves.edit() = HalfWeights::of (kernel.data(), In, gateRows);
    }

    /** [3H][H]: value k x H + j weights hidden unit j in gate row k. */
    void setRecurrentWeights (std::span<const float> values)
    {
        requireTensorSize (values, static_cast<std::size_t> (gateRows) * H, "GRULayer recurrent weights");
        auto& kernel = recurrentKernel.edit();
        kernel = Eigen::Map<const Kernel> (values.data(), gateRows, H).transpose();
        recurrentHalves.edit() = HalfWeights::of (kernel.data(), H, gateRows);
    }

    /** [3H], value k for gate row k. */
    void setInputBias (std::span<const float> values)
    {
        requireTensorSize (values, gateRows, "GRULayer input bias");
        inputBias.edit() = Eigen::Map<const Eigen::VectorXf> (values.data(), gateRows);
    }

    void setRecurrentBias (std::span<const float> values)
    {
        requireTensorSize (values, gateRows, "GRULayer recurrent bias");
        recurrentBias.edit() = Eigen::Map<const Eigen::VectorXf> (values.data(), gateRows);
    }

    /** Transposed against the tensors: row i holds input i's weights for all
        3H gate rows (row-major), the layout MatrixVector streams. */
    SharedTensor<Kernel> inputKernel;
    SharedTensor<Kernel> recurrentKernel;
    /** Both in half precision, read instead when exact; empty until set. */
    SharedTensor<HalfWeights> inputHalves;
    SharedTensor<HalfWeights> recurrentHalves;
    SharedTensor<Eigen::VectorXf> inputBias;
    SharedTensor<Eigen::VectorXf> recurrentBias;
    /** Scratch: the two products with their biases. */
    Eigen::VectorXf inputProjection;
    Eigen::VectorXf recurrentProjection;
    /** The state h and the layer's output, unit j at index j. */
    Eigen::VectorXf hiddenState;
    /** Scratch: the input-side thirds, turned into z, r and n in place... */
    Eigen::VectorXf updateGate;
    Eigen::VectorXf resetGate;
    Eigen::VectorXf candidate;
    /** ...and the recurrent-side thirds. */
    Eigen::VectorXf recurrentUpdate;
    Eigen::VectorXf recurrentReset;
    Eigen::VectorXf recurrentCandidate;
};
