#include "models/WeightData.h"

#include "nn/WeightDecoding.h"

#include <cstring>
#include <stdexcept>

namespace Weights
{
std::string joinPieces (const Tensor& tensor)
{
    std::size_t length = 0;
    for (int i = 0; i < tensor.numPieces; ++i)
        length += std::strlen (tensor.pieces[i]);

    std::string text;
    text.reserve (length);
    for (int i = 0; i < tensor.numPieces; ++i)
        text += tensor.pieces[i];
    return text;
}

std::vector<float> decodeTensor (const Tensor& tensor, int expectedValues)
{
    std::vector<float> values;
    decodeBase64Floats (joinPieces (tensor), values);

    if ((int) values.size() != expectedValues || tensor.numValues != expectedValues)
        throw std::length_error ("weight tensor " + std::string (tensor.name) + " decodes to "
                                 + std::to_string (values.size()) + " values, expected "
                                 + std::to_string (expectedValues));
    return values;
}
} // namespace Weights
