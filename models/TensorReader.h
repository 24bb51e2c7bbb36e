#pragma once

#include "models/WeightData.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace Weights
{
/** The one way a network takes its compiled-in tensors: in loading order, each
    checked by name and decoded to exactly the count its layer copies.

    Network-building thread only: allocates. Throws std::invalid_argument when
    the list holds another number of tensors or names another tensor at a
    place, and std::length_error (from decodeTensor) when a tensor decodes to
    another count, so a misfit fails at construction, never in processing. */
class TensorReader
{
public:
    /** network names the network in messages, e.g. "voice-activity network". */
    TensorReader (std::string network, const TensorList& list, int expectedCount)
        : networkName (std::move (network)),
          tensors (list)
    {
        if (tensors.size != expectedCount)
            throw std::invalid_argument (networkName + ": " + std::to_string (tensors.size)
                                         + " weight tensors, expected " + std::to_string (expectedCount));
    }

    /** The next tensor, which must be called name, as numValues floats. */
    std::vector<float> next (const std::string& name, std::size_t numValues)
    {
        if (index >= tensors.size)
            throw std::invalid_argument (networkName + ": no tensor left for " + name);
        const auto& tensor = tensors[index++];
        if (name != tensor.name)
            throw std::invalid_argument (networkName + ": tensor " + std::to_string (index) + " is " + tensor.name
                                         + ", expected " + name);
        return decodeTensor (tensor, (int) numValues);
    }

    /** Throws std::logic_error unless every tensor has been taken. */
    void finish() const
    {
        if (index != tensors.size)
            throw std::logic_error (networkName + ": weight tensors left over");
    }

private:
    std::string networkName;
    const TensorList& tensors;
    int index = 0;
};
} // namespace Weights
