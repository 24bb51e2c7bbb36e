#pragma once

#include <cstddef>
#include <vector>

/** Counts heap allocations made by the current thread while armed. The test
    executable replaces the global allocation functions (and, on glibc, malloc
    and friends, which Eigen's aligned storage uses) to feed it. */
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define QUELMIRA_COUNTS_ALLOCATIONS 0 // the sanitizers own malloc
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define QUELMIRA_COUNTS_ALLOCATIONS 0
 #endif
#endif
#ifndef QUELMIRA_COUNTS_ALLOCATIONS
 #define QUELMIRA_COUNTS_ALLOCATIONS 1
#endif

namespace AllocationCounter
{
void arm();
/** Stops counting; returns the sizes of the allocations seen since arm(). */
std::vector<std::size_t> disarm();
} // namespace AllocationCounter
