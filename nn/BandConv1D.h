#pragma once

#include "nn/ElementWise.h"
#include "nn/StreamingConv1D.h"

#include <vector>

/** What a BandConv1D applies to each value as it stores an output position. */
enum class BandActivation
{
    None,
    Relu,      // x > 0 ? x : 0, so NaN becomes 0
    LeakyRelu, // x > 0 ? x : 0.05 x, NaN stays NaN
};

/** Convolution across the P positions (bands) of one frame. The positions are
    fed through a StreamingConv1D as if they were successive frames, its
    history cleared at the start of every pass, so nothing carries over from
    one frame to the next. With W_t the tap t of the [Out][In][3] tensor (tap 0
    the lowest position) and x_(-1) = x_P = 0:
      stride 1: y_i = act(b + W_0 x_(i-1) + W_1 x_i + W_2 x_(i+1)), i < P
      stride 2: y_i = act(b + W_0 x_(2i) + W_1 x_(2i+1) + W_2 x_(2i+2)), i < P/2
      kernel 1: y_i = act(b + W x_i)
    Weights and bias are loaded into `conv`.

    `outputPointers` points into the object's own storage, so it can be
    neither copied nor moved. A pass allocates nothing.
*/
template <int In, int Out, int K, int Stride, int P, BandActivation Act>
class BandConv1D
{
    static_assert (Stride == 1 || Stride == 2);
    static_assert (Stride == 1 || (K == 3 && P % 2 == 0), "stride 2 needs kernel 3 and an even position count");

public:
    static constexpr int inputPositions = P;
    static constexpr int outputPositions = Stride == 1 ? P : P / 2;
    static constexpr int inputChannels = In;
    static constexpr int outputChannels = Out;

    BandConv1D()
        : outputs (outputPositions, std::vector<float> (Out, 0.0f))
        , zeroPad (In, 0.0f)
    {
        outputPointers.reserve (outputPositions);
        for (auto& position : outputs)
            outputPointers.push_back (position.data());
    }

    BandConv1D (const BandConv1D&) = delete;
    BandConv1D& operator= (const BandConv1D&) = delete;
    BandConv1D (BandConv1D&&) = delete;
    BandConv1D& operator= (BandConv1D&&) = delete;

    /** Reads other's weights and bias from now on (network-building thread). */
    void shareWeightsFrom (const BandConv1D& other) noexcept { conv.shareWeightsFrom (other.conv); }

    /** Audio thread. `inputs` holds exactly P pointers to In floats each (a
        SequenceBuffer's pointers or the previous layer's outputPointers).
        Rewrites every output position.
    */
    void forward (const float* const* inputs) noexcept
    {
        conv.reset();

        if constexpr (K == 1)
        {
            for (int k = 0; k < P; ++k)
            {
                conv.forward (inputs[k]);
                store (k);
            }
        }
        else
        {
            // Position 0 only enters the history: the first output needs the
            // position after it as well.
            conv.pushInput (inputs[0]);
            for (int k = 1; k < P; ++k)
            {
                if constexpr (Stride == 1)
                {
                    conv.forward (inputs[k]);
                    store (k - 1);
                }
                else if (k % 2 == 1)
                {
                    conv.pushInput (inputs[k]);
                }
                else
                {
                    conv.forward (inputs[k]);
                    store (k / 2 - 1);
                }
            }
            // A zero position after the last one closes the final output.
            conv.forward (zeroPad.data());
            store (outputPositions - 1);
        }
    }

    StreamingConv1D<In, Out, K, 1> conv;
    /** Entry i points to the first float of output position i; never changes. */
    std::vector<float*> outputPointers;
    /** Output positions of Out activated values each, rewritten by every pass. */
    std::vector<std::vector<float>> outputs;
    /** In zeros, fed after the last position; never written. */
    std::vector<float> zeroPad;

private:
    /** Copies conv's output into position i through the activation; conv's
        own output keeps the value before it.
    */
    void store (int i) noexcept
    {
        float* destination = outputPointers[static_cast<std::size_t> (i)];
        const float* source = conv.output.data();
        for (int c = 0; c < Out; ++c)
        {
            if constexpr (Act == BandActivation::None)
                destination[c] = source[c];
            else if constexpr (Act == BandActivation::Relu)
                destination[c] = source[c] > 0.0f ? source[c] : 0.0f;
            else
                destination[c] = leakyRelu (source[c], 0.05f);
        }
    }
};
