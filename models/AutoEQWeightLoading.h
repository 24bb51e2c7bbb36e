#pragma once

#include "models/TensorReader.h"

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
inline void loadAutoEQTensors (const char* network, const Weights::TensorList& tensors,
                               const std::vector<AutoEQTensorSlot>& slots)
{
    Weights::TensorReader reader (network, tensors, (int) slots.size());
    for (const auto& slot : slots)
        slot.set (reader.next (slot.name, (std::size_t) slot.values));
    reader.finish();
}
