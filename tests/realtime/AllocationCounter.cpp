#include "tests/realtime/AllocationCounter.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Fixed storage: recording must not allocate itself.
constexpr std::size_t capacity = 1 << 16;
std::array<std::size_t, capacity> recordedSizes;
std::atomic<std::size_t> recordedCount { 0 };
thread_local bool armed = false;

void record (std::size_t size) noexcept
{
    if (! armed)
        return;
    const auto index = recordedCount.fetch_add (1);
    if (index < capacity)
        recordedSizes[index] = size;
}
} // namespace

namespace AllocationCounter
{
void arm()
{
    recordedCount = 0;
    armed = true;
}

std::vector<std::size_t> disarm()
{
    armed = false;
    const auto count = std::min<std::size_t> (recordedCount.load(), capacity);
    return { recordedSizes.begin(), recordedSizes.begin() + (std::ptrdiff_t) count };
}
} // namespace AllocationCounter

#if ! QUELMIRA_COUNTS_ALLOCATIONS
// Nothing replaced: the allocation tests skip themselves.
#elif defined(__GLIBC__)
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    record (size);
    return __libc_malloc (size);
}
void* calloc (std::size_t n, std::size_t size)
{
    record (n * size);
    return __libc_calloc (n, size);
}
void* realloc (void* p, std::size_t size)
{
    record (size);
    return __libc_realloc (p, size);
}
void* memalign (std::size_t alignment, std::size_t size)
{
    record (size);
    return __libc_memalign (alignment, size);
}
void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    record (size);
    return __libc_memalign (alignment, size);
}
int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    record (size);
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : 12; // ENOMEM
}
void free (void* p) { __libc_free (p); }
}
#else
// Elsewhere only the C++ allocation functions are counted.
void* operator new (std::size_t size)
{
    record (size);
    if (auto* p = std::malloc (size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#endif
