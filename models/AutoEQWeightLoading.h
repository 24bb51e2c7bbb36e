#pragma once

#include "models/WeightData.h"

#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

/** One compiled-in tensor as a network expects it: its name, its value count
    and the setter that copies it into a layer. */
struct AutoEQTensorSlot
{
    const char* name;
    int values;
    std::function<void (std::span<const float>)> set;
};

/** Network-building thread. Decodes every tensor of the list into its slot, in
    order, one tensor at a time. Throws std::invalid_argument when the list does
    not name the expected tensors in the expected order, and std::length_error
    when a tensor decodes to another count, so a misfit fails at construction. */
inline void loadAutoEQTensors (const char* network, const Weights::TensorList& tensors, const std::vector<AutoEQTensorSlot>& slots)
{
    if (tensors.size != (int) slots.size())
        throw std::invalid_argument (std::string (network) + ": " + std::to_string (tensors.size) + " weight tensors, expected "
                                     + std::to_string (slots.size()));

    for (int i = 0; i < tensors.size; ++i)
    {
        const auto& slot = slots[(size_t) i];
        if (std::string (tensors[i].name) != slot.name)
            throw std::invalid_argument (std::string (network) + ": tensor " + std::to_string (i + 1) + " is " + tensors[i].name
                                         + ", expected " + slot.name);
        slot.set (Weights::decodeTensor (tensors[i], slot.values));
    }
}
