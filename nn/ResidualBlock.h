#pragma once

#include "nn/ElementWise.h"
#include "nn/MatrixVector.h"
#include "nn/ResidualBranch.h"
#include "nn/StreamingConv1D.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

/** Pre-activation residual block over one C-channel frame, split into
    `Branches` parallel branches of C / Branches channels each:
      u   = ReLU(LN(x))
      a_b = ReLU(LN(inputConv_b(u)))                       LN over the branch width
      y   = x + outputConv(ReLU(LN([dilatedConv_b(a_b)])))  LN over C
    so the output at frame t depends on the inputs at t, t - d and t - 2d.
    The result is left in outputConv.output.

    All storage is allocated by the constructor; forward and reset allocate
    nothing. One thread at a time.
*/
template <int C, int Branches, int Dilation>
class ResidualBlock
{
    static_assert (Branches > 0 && C % Branches == 0, "channels split evenly over the branches");

public:
    static constexpr int channels = C;
    static constexpr int branchCount = Branches;
    static constexpr int branchWidth = C / Branches;
    static constexpr int dilation = Dilation;

    using Branch = ResidualBranch<C, branchWidth, Dilation>;

    /** Which convolution a tensor belongs to (passed as an int). */
    enum WeightKind
    {
        BranchInput = 0,   // branch's inputConv, [g][C] and g biases
        BranchDilated = 1, // branch's dilatedConv, [g][g][3] taps oldest first, g biases
        Output = 2,        // outputConv, [C][C] and C biases; the branch is ignored
    };

    ResidualBlock()
        : branches (new Branch[Branches]),
          concat (C, 0.0f),
          branchInputKernel (Kernel (Kernel::Zero (C, C))),
          branchInputBias (BranchRow (BranchRow::Zero (C))),
          branchInputOutput (BranchRow::Zero (C))
    {
    }

    /** Audio thread. `x` holds C floats and may not alias outputConv.output. */
    void forward (const float* x) noexcept
    {
        // u = ReLU(LN(x))
        layerNorm<C> (normalizedInput.data(), x);
        relu<C> (activatedInput.data(), normalizedInput.data());

        // W_in,b u + b_in,b for every branch in one C x C product: one pass
        // over the weights instead of Branches small ones.
        branchInputOutput = *branchInputBias;
        accumulateWeights (branchInputKernel.data(), *branchInputHalves, C, C, activatedInput.data(),
                           branchInputOutput.data());

        for (int b = 0; b < Branches; ++b)
        {
            Branch& branch = branches[static_cast<std::size_t> (b)];
            // a_b = ReLU(LN(W_in,b u + b_in,b)); the branch's own layer keeps its
            // slice of the result, as if it had run itself.
            branch.inputConv.output = branchInputOutput.segment (b * branchWidth, branchWidth);
            layerNorm<branchWidth> (branch.normalized.data(), branch.inputConv.output.data());
            relu<branchWidth> (branch.activated.data(), branch.normalized.data());

            // concat_b = dilatedConv_b(a_b), over frames t, t - d, t - 2d
            branch.dilatedConv.forward (branch.activated.data());
            const float* result = branch.dilatedConv.output.data();
            std::copy (result, result + branchWidth, concat.begin() + b * branchWidth);
        }

        // y = W_out ReLU(LN(concat)) + b_out + x
        layerNorm<C> (normalizedConcat.data(), concat.data());
        relu<C> (activatedConcat.data(), normalizedConcat.data());
        outputConv.forward (activatedConcat.data());
        outputConv.output += Eigen::Map<const Eigen::Matrix<float, 1, C>> (x);
    }

    /** Clears the history of both convolutions of every branch; afterwards the
        block acts as if the branch activations of all earlier frames were zero.
    */
    void reset() noexcept
    {
        for (int b = 0; b < Branches; ++b)
        {
            branches[static_cast<std::size_t> (b)].inputConv.reset();
            branches[static_cast<std::size_t> (b)].dilatedConv.reset();
        }
    }

    /** Loads a weight tensor into the convolution that `kind` and `branch`
        name. A kind other than 0, 1 or 2 loads nothing. Throws
        std::out_of_range for a branch outside 0 .. Branches - 1 (kinds 0 and 1)
        and std::invalid_argument for a tensor of the wrong size.
    */
    void setWeights (std::span<const float> values, int branch, int kind)
    {
        if (kind == Output)
            outputConv.setWeights (values);
        else if (kind == BranchInput)
        {
            // The branches' inputs run as one joint product over the matrix below,
            // so the branch layer keeps only its float weights.
            auto& conv = branchAt (branch).inputConv;
            conv.setWeights (values, HalfCopy::none);
            branchInputKernel.edit().middleCols (branch * branchWidth, branchWidth) = conv.kernels[0];
            auto& halves = branchInputHalves.edit();
            if (! halves.holdsMatrix())
                halves = HalfWeights (C, C);
            halves.copyColumns (branchInputKernel.data(), branch * branchWidth, branchWidth);
        }
        else if (kind == BranchDilated)
            branchAt (branch).dilatedConv.setWeights (values);
    }

    /** As setWeights, for the bias of that convolution. */
    void setBias (std::span<const float> values, int branch, int kind)
    {
        if (kind == Output)
            outputConv.setBias (values);
        else if (kind == BranchInput)
        {
            auto& conv = branchAt (branch).inputConv;
            conv.setBias (values);
            branchInputBias.edit().segment (branch * branchWidth, branchWidth) = *conv.bias;
        }
        else if (kind == BranchDilated)
            branchAt (branch).dilatedConv.setBias (values);
    }

    /** Reads other's weights and biases from now on (network-building thread). */
    void shareWeightsFrom (const ResidualBlock& other) noexcept
    {
        for (std::size_t b = 0; b < static_cast<std::size_t> (Branches); ++b)
        {
            branches[b].inputConv.shareWeightsFrom (other.branches[b].inputConv);
            branches[b].dilatedConv.shareWeightsFrom (other.branches[b].dilatedConv);
        }
        branchInputKernel.shareFrom (other.branchInputKernel);
        branchInputHalves.shareFrom (other.branchInputHalves);
        branchInputBias.shareFrom (other.branchInputBias);
        outputConv.shareWeightsFrom (other.outputConv);
    }

    /** Single-branch blocks take no branch argument. */
    void setWeights (std::span<const float> values, int kind) requires (Branches == 1) { setWeights (values, 0, kind); }

    void setBias (std::span<const float> values, int kind) requires (Branches == 1) { setBias (values, 0, kind); }

    /** The G branches in one heap array, branch 0 first. */
    std::unique_ptr<Branch[]> branches;
    /** Branch b's result at b x g .. b x g + g - 1. */
    std::vector<float> concat;
    /** The branches' input weights side by side (C x C, row-major like
        StreamingConv1D's kernels: branch b's g columns start at column b x g),
        their biases, and the result of the joint product. The setters keep them
        equal to the branch layers' own weights and biases. */
    using Kernel = typename StreamingConv1D<C, C, 1, 1>::Kernel;
    using BranchRow = Eigen::Matrix<float, 1, Eigen::Dynamic>;
    SharedTensor<Kernel> branchInputKernel;
    /** branchInputKernel in half precision, used when exact; empty until a
        branch's input weights are set. */
    SharedTensor<HalfWeights> branchInputHalves;
    SharedTensor<BranchRow> branchInputBias;
    BranchRow branchInputOutput;
    /** C -> C, kernel 1; its output is the block's result. */
    StreamingConv1D<C, C, 1, 1> outputConv;
    /** Scratch for the normalisations and ReLUs of the input and of concat;
        written by every pass before being read.
    */
    std::array<float, static_cast<std::size_t> (C)> normalizedInput;
    std::array<float, static_cast<std::size_t> (C)> activatedInput;
    std::array<float, static_cast<std::size_t> (C)> normalizedConcat;
    std::array<float, static_cast<std::size_t> (C)> activatedConcat;

private:
    Branch& branchAt (int branch)
    {
        if (branch < 0 || branch >= Branches)
            throw std::out_of_range ("ResidualBlock branch " + std::to_string (branch) + " of "
                                     + std::to_string (Branches));
        return branches[static_cast<std::size_t> (branch)];
    }
};
