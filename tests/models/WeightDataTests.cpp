#include "models/WeightData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
struct NetworkWeights
{
    const char* file;
    Weights::TensorList (*tensors)() noexcept;
    int numTensors;
    int numValues;
    int numPieces; // -1 where the count is not fixed elsewhere
};

const NetworkWeights networks[] = {
    { "autoeq_curve_network", Weights::autoEQCurveNetworkTensors, 32, 1134917, 12130 },
    { "autoeq_band_network", Weights::autoEQBandNetworkTensors, 6, 101129, -1 },
    { "vad_network", Weights::vadNetworkTensors, 50, 10605, -1 },
    { "noise_reduction_network", Weights::noiseReductionNetworkTensors, 424, 2086880, 22492 },
};

std::vector<char> readFile (const std::string& path)
{
    std::ifstream stream (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };
}
} // namespace

// Every compiled-in tensor decodes to exactly the values of the weight file it
// was generated from, bit for bit, and is laid out in full 500-character pieces.
TEST (WeightData, CompiledTensorsDecodeToTheWeightFilesBitForBit)
{
    for (const auto& network : networks)
    {
        SCOPED_TRACE (network.file);
        const auto file = readFile (std::string (QUELMIRA_SOURCE_DIR) + "/models/weights/" + network.file + ".f32");
        ASSERT_EQ (file.size(), (size_t) network.numValues * sizeof (float));

        const auto tensors = network.tensors();
        ASSERT_EQ (tensors.size, network.numTensors);

        size_t offset = 0;
        int numPieces = 0;
        for (const auto& tensor : tensors)
        {
            const auto values = Weights::decodeTensor (tensor, tensor.numValues);
            ASSERT_LE (offset + values.size() * sizeof (float), file.size()) << tensor.name;
            EXPECT_EQ (std::memcmp (values.data(), file.data() + offset, values.size() * sizeof (float)), 0)
                << tensor.name;
            offset += values.size() * sizeof (float);

            for (int i = 0; i < tensor.numPieces; ++i)
            {
                const auto length = std::strlen (tensor.pieces[i]);
                if (i + 1 < tensor.numPieces)
                    ASSERT_EQ (length, 500u) << tensor.name << " piece " << i;
                else
                    ASSERT_TRUE (length >= 1 && length <= 500) << tensor.name << " last piece";
            }
            numPieces += tensor.numPieces;
        }
        EXPECT_EQ (offset, file.size());
        if (network.numPieces >= 0)
        {
            EXPECT_EQ (numPieces, network.numPieces);
        }
    }
}

TEST (WeightData, DecodingRefusesACountOtherThanTheLayerExpects)
{
    const auto& bias = Weights::vadNetworkTensors()[1]; // encoder1 bias, 4 values
    ASSERT_EQ (bias.numValues, 4);
    EXPECT_EQ (Weights::decodeTensor (bias, 4).size(), 4u);
    EXPECT_THROW (Weights::decodeTensor (bias, 5), std::length_error);
    EXPECT_THROW (Weights::decodeTensor (bias, 3), std::length_error);

    // A text cut short (here: one piece instead of all) is refused as well.
    const auto& weights = Weights::noiseReductionNetworkTensors()[12]; // the 512 -> 256 dense layer
    ASSERT_GT (weights.numPieces, 1);
    const Weights::Tensor truncated { weights.name, weights.pieces, 1, weights.numValues };
    EXPECT_THROW (Weights::decodeTensor (truncated, weights.numValues), std::length_error);
}
