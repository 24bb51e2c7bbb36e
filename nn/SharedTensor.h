#pragma once

#include <cstddef>
#include <memory>
#include <utility>

/** A layer's weights (or bias), read-only once loaded and shared by every
    layer that was pointed at them with shareFrom: the copies of one network in
    a process all read one set of weights, while each keeps its own history.

    Reading never allocates. edit() and shareFrom() may allocate or free, so
    they belong to the thread that builds the network, never the audio thread.
*/
template <typename T>
class SharedTensor
{
public:
    SharedTensor() : value (std::make_shared<T>()) {}
    explicit SharedTensor (T initial) : value (std::make_shared<T> (std::move (initial))) {}

    const T& operator*() const noexcept { return *value; }
    const T* operator->() const noexcept { return value.get(); }
    decltype (auto) operator[] (std::size_t index) const noexcept { return (*value)[index]; }
    auto size() const noexcept { return value->size(); }
    const float* data() const noexcept { return value->data(); }

    /** For loading: the values this layer alone may change. Values shared with
        another layer are copied first, so the other layer keeps its own. */
    T& edit()
    {
        if (value.use_count() > 1)
            value = std::make_shared<T> (*value);
        return *value;
    }

    /** From now on reads other's values (and edits copy them first). */
    void shareFrom (const SharedTensor& other) noexcept { value = other.value; }

    /** True when both read the very same storage. */
    bool isSharedWith (const SharedTensor& other) const noexcept { return value == other.value; }

private:
    std::shared_ptr<T> value;
};
