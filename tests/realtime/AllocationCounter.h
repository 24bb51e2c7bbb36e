#pragma once

#include <cstddef>
#include <vector>

/** Counts heap allocations made by the current thread while armed. The test
    executable replaces the global allocation functions (and, on glibc, malloc
    and friends, which Eigen's aligned storage uses) to feed it. */
namespace AllocationCounter
{
void arm();
/** Stops counting; returns the sizes of the allocations seen since arm(). */
std::vector<std::size_t> disarm();
} // namespace AllocationCounter
