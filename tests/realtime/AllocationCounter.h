#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

/** Counts heap allocations made by the current thread while armed. The test
    executable replaces the global allocation functions (and, on glibc, malloc
    and friends, which Eigen's aligned storage uses) to feed it. */
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define QUELMIRA_COUNTS_ALLOCATIONS 0 // the sanitizers own malloc
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(realtime_sanitizer)
  #define QUELMIRA_COUNTS_ALLOCATIONS 0
 #endif
#endif
#ifndef QUELMIRA_COUNTS_ALLOCATIONS
 #define QUELMIRA_COUNTS_ALLOCATIONS 1
#endif

/** Under RealtimeSanitizer nothing is counted, but the allocation tests still
    drive the audio paths: the sanitizer fails the run at any allocation, lock
    or blocking call beneath the processor's nonblocking entry points. */
#if defined(__has_feature)
 #if __has_feature(realtime_sanitizer)
  #define QUELMIRA_REALTIME_SANITIZER 1
 #endif
#endif
#ifndef QUELMIRA_REALTIME_SANITIZER
 #define QUELMIRA_REALTIME_SANITIZER 0
#endif

/** glibc lets the executable replace malloc itself (forwarding to its
    __libc_* entry points) and name the callers of an allocation. Elsewhere only
    the C++ allocation functions are counted and no call stacks are recorded. */
#if QUELMIRA_COUNTS_ALLOCATIONS && defined(__GLIBC__)
 #define QUELMIRA_COUNTS_MALLOC 1
#else
 #define QUELMIRA_COUNTS_MALLOC 0
#endif

namespace AllocationCounter
{
void arm();
/** Stops counting; returns the sizes of the allocations seen since arm(). */
std::vector<std::size_t> disarm();

/** One allocation with the return addresses of its callers, innermost first
    (on glibc; elsewhere the stack is empty). */
struct Allocation
{
    static constexpr int maxFrames = 24;
    std::size_t size = 0;
    std::array<void*, maxFrames> frames {};
    int numFrames = 0;
};

/** As disarm(), with the call stacks of the first allocations recorded. */
std::vector<Allocation> disarmWithStacks();

/** Readable names of the functions on each allocation's stack, innermost
    first; "?" where a frame cannot be named. Call only while disarmed. */
std::vector<std::vector<std::string>> functionNames (const std::vector<Allocation>& allocations);
} // namespace AllocationCounter
