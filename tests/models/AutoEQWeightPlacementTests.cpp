#include "models/AutoEQBandNetwork.h"
#include "models/AutoEQCurveNetwork.h"
#include "models/WeightData.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The constructors copy each compiled-in tensor into a layer through a list of
// setters of their own. These tests read every layer back in the tensors'
// layout and compare it, by name, with the weight data: a tensor handed to the
// wrong layer of the same size (gru2 and gru3 share every shape) would load
// without complaint and still pass the parity tests, which load weights
// through the test helpers.

namespace
{
using Values = std::vector<float>;
using Readers = std::map<std::string, std::function<Values()>>;

/** [Out][In][K] with tap 0 the oldest input, as the tensors store it. */
template <int In, int Out, int K, int D>
Values weightsOf (const StreamingConv1D<In, Out, K, D>& layer)
{
    Values v (layer.weightCount);
    for (int o = 0; o < Out; ++o)
        for (int i = 0; i < In; ++i)
            for (int t = 0; t < K; ++t)
                v[((size_t) o * In + (size_t) i) * K + (size_t) t] = layer.kernels[(size_t) (K - 1 - t)](i, o);
    return v;
}

template <int In, int Out, int K, int D>
Values biasOf (const StreamingConv1D<In, Out, K, D>& layer)
{
    return { layer.bias.data(), layer.bias.data() + Out };
}

/** [3H][In]: the kernels hold the transpose. */
template <typename Kernel>
Values gateRowsOf (const Kernel& kernel)
{
    Values v ((size_t) kernel.size());
    for (int k = 0; k < (int) kernel.cols(); ++k)
        for (int i = 0; i < (int) kernel.rows(); ++i)
            v[(size_t) k * (size_t) kernel.rows() + (size_t) i] = kernel (i, k);
    return v;
}

template <typename Layer>
void addConv (Readers& readers, const std::string& name, const Layer& layer)
{
    readers[name + ".weights"] = [&layer] { return weightsOf (layer); };
    readers[name + ".bias"] = [&layer] { return biasOf (layer); };
}

template <typename Gru>
void addGru (Readers& readers, const std::string& name, const Gru& gru)
{
    readers[name + ".inputWeights"] = [&gru] { return gateRowsOf (*gru.inputKernel); };
    readers[name + ".recurrentWeights"] = [&gru] { return gateRowsOf (*gru.recurrentKernel); };
    readers[name + ".inputBias"] = [&gru] {
        return Values (gru.inputBias->data(), gru.inputBias->data() + gru.gateRows);
    };
    readers[name + ".recurrentBias"] = [&gru] {
        return Values (gru.recurrentBias->data(), gru.recurrentBias->data() + gru.gateRows);
    };
}

/** Every tensor of the list equals, bit for bit, what the layer of its name
    holds, and every layer's tensors are in the list. */
void expectEveryTensorInItsLayer (const Weights::TensorList& tensors, const Readers& readers)
{
    std::set<std::string> unseen;
    for (const auto& [name, read] : readers)
        unseen.insert (name);

    for (const auto& tensor : tensors)
    {
        SCOPED_TRACE (tensor.name);
        const auto reader = readers.find (tensor.name);
        ASSERT_NE (reader, readers.end()) << "no layer of this name";
        unseen.erase (tensor.name);

        const auto expected = Weights::decodeTensor (tensor, tensor.numValues);
        const auto actual = reader->second();
        ASSERT_EQ (actual.size(), expected.size());
        size_t mismatches = 0, first = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            if (actual[i] != expected[i] && mismatches++ == 0)
                first = i;
        EXPECT_EQ (mismatches, 0u) << "first at value " << first << ": layer holds " << actual[first] << ", tensor has "
                                   << expected[first];
    }
    for (const auto& name : unseen)
        ADD_FAILURE() << name << " is not among the compiled-in tensors";
}
} // namespace

TEST (AutoEQWeightPlacement, CurveNetworkConstructorFillsEachLayerWithItsOwnTensor)
{
    const auto n = std::make_unique<AutoEQCurveNetwork>();
    Readers readers;
    addConv (readers, "encoderConv1", n->encoderConv1.conv);
    addConv (readers, "encoderConv2", n->encoderConv2.conv);
    addConv (readers, "encoderConv3", n->encoderConv3.conv);
    addConv (readers, "encoderConv4", n->encoderConv4.conv);
    addConv (readers, "bottleneckDense", n->bottleneckDense);
    addConv (readers, "decoderConv1", n->decoderConv1.conv);
    addConv (readers, "decoderConv2", n->decoderConv2.conv);
    addConv (readers, "decoderConv3", n->decoderConv3.conv);
    addConv (readers, "decoderConv4", n->decoderConv4.conv);
    addConv (readers, "decoderConv5", n->decoderConv5.conv);
    addGru (readers, "gru1", n->gru1);
    addGru (readers, "gru2", n->gru2);
    addGru (readers, "gru3", n->gru3);
    expectEveryTensorInItsLayer (Weights::autoEQCurveNetworkTensors(), readers);
}

TEST (AutoEQWeightPlacement, BandNetworkConstructorFillsEachLayerWithItsOwnTensor)
{
    const auto n = std::make_unique<AutoEQBandNetwork>();
    Readers readers;
    addConv (readers, "inputConv", n->inputConv);
    addConv (readers, "hiddenConv", n->hiddenConv);
    addConv (readers, "outputConv", n->outputConv);
    expectEveryTensorInItsLayer (Weights::autoEQBandNetworkTensors(), readers);
}
