#pragma once

#include <atomic>

/** A value that one thread writes and another reads without ordering needs.

    The module records are read by the editor's timers while the audio thread or a
    parameter listener writes them. Plain fields would be data races; this wrapper
    keeps the field syntax of a plain value but loads and stores it atomically with
    relaxed ordering, which is all a published level or flag needs. It has the same
    width as T and is lock-free for the float, int and bool fields used here.
*/
template <typename T>
class RelaxedAtomic
{
public:
    constexpr RelaxedAtomic (T initial = T {}) noexcept : value (initial) {}
    RelaxedAtomic (const RelaxedAtomic&) = delete;
    RelaxedAtomic& operator= (const RelaxedAtomic&) = delete;

    RelaxedAtomic& operator= (T v) noexcept
    {
        value.store (v, std::memory_order_relaxed);
        return *this;
    }
    operator T() const noexcept { return value.load (std::memory_order_relaxed); }
    T load() const noexcept { return value.load (std::memory_order_relaxed); }
    T exchange (T v) noexcept { return value.exchange (v, std::memory_order_relaxed); }

private:
    static_assert (std::atomic<T>::is_always_lock_free);
    std::atomic<T> value;
};
