/*
 * Records the size of each allocation a thread makes between arm() and disarm(), by replacing
 * malloc and its relatives on glibc, or global operator new and delete elsewhere. Each replacement
 * calls record, which writes into fixed arrays so counting allocates nothing, and on glibc also
 * keeps call stacks of the first 4096 allocations. disarmWithStacks pairs sizes with stacks, and
 * functionNames names the frames. The order is arm, the code under test, a disarm call, then
 * functionNames.
 */
#include "tests/realtime/AllocationCounter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <cstdlib>
#include <new>

#if defined(__GLIBC__)
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#endif

namespace
{
// Fixed storage: recording must not allocate itself.
constexpr std::size_t capacity = 1 << 16;
std::array<std::size_t, capacity> recordedSizes;
// Counting continues past capacity, though later sizes are dropped; fetch_add gives each record
// its own slot even with several threads armed.
std::atomic<std::size_t> recordedCount { 0 };
// Per thread: allocations on threads that did not call arm are ignored.
thread_local bool armed = false;

// Call stacks of the first allocations only: enough to name every site.
constexpr std::size_t stackCapacity = 4096;
std::array<AllocationCounter::Allocation, stackCapacity> recordedStacks;
// Set while backtrace runs, so allocations it makes are skipped, not recorded.
thread_local bool recordingStack = false;

// Marked maybe_unused because with no replaced allocation functions nothing calls it.
[[maybe_unused]] void record (std::size_t size) noexcept
{
    if (! armed || recordingStack)
        return;
    const auto index = recordedCount.fetch_add (1);
    if (index < capacity)
        recordedSizes[index] = size;
#if defined(__GLIBC__)
    if (index < stackCapacity)
    {
        recordingStack = true;
        auto& allocation = recordedStacks[index];
        allocation.size = size;
        allocation.numFrames = backtrace (allocation.frames.data(), AllocationCounter::Allocation::maxFrames);
        recordingStack = false;
    }
#endif
}
} // namespace

namespace AllocationCounter
{
void arm()
{
#if defined(__GLIBC__)
    // The first backtrace loads the unwinder, which allocates: do it unarmed.
    void* warmUp[2];
    backtrace (warmUp, 2);
#endif
    // Cleared before arming so the first allocation lands in slot 0; stack slots are simply
    // overwritten.
    recordedCount = 0;
    armed = true;
}

std::vector<std::size_t> disarm()
{
    // Disarmed first so the returned vector's own allocation is not counted.
    armed = false;
    // After 70000 allocations only the first 65536 sizes come back.
    const auto count = std::min<std::size_t> (recordedCount.load(), capacity);
    return { recordedSizes.begin(), recordedSizes.begin() + (std::ptrdiff_t) count };
}
std::vector<Allocation> disarmWithStacks()
{
    const auto sizes = disarm();
    std::vector<Allocation> allocations (sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i)
    {
        // Allocations past the first 4096, and all of them off glibc, keep an empty stack and only
        // their size.
        if (i < stackCapacity)
            allocations[i] = recordedStacks[i];
        allocations[i].size = sizes[i];
    }
    return allocations;
}

std::vector<std::vector<std::string>> functionNames (const std::vector<Allocation>& allocations)
{
    std::vector<std::vector<std::string>> stacks (allocations.size());
#if defined(__GLIBC__)
    // Exported symbols name themselves; the plug-in's code is built with hidden
    // visibility, so the rest is looked up in the binary's symbol table by one
    // addr2line run over every unresolved address.
    std::map<void*, std::string> names;
    std::map<std::string, std::vector<std::pair<void*, std::uintptr_t>>> unresolvedByFile;
    for (const auto& allocation : allocations)
        for (int i = 0; i < allocation.numFrames; ++i)
        {
            void* address = allocation.frames[(std::size_t) i];
            // Each address is resolved once; stacks sharing a frame reuse the cached name.
            if (names.count (address) != 0)
                continue;
            Dl_info info {};
            // The "?" stays if neither dladdr nor addr2line names the address.
            names.try_emplace (address, "?");
            if (dladdr (address, &info) == 0)
                continue;
            if (info.dli_sname != nullptr)
            {
                int status = 0;
                char* demangled = abi::__cxa_demangle (info.dli_sname, nullptr, nullptr, &status);
                names[address] = status == 0 && demangled != nullptr ? demangled : info.dli_sname;
                std::free (demangled);
            }
            else if (info.dli_fname != nullptr)
            {
                // Return addresses point after the call: look up the byte before.
                const auto offset = (std::uintptr_t) address - (std::uintptr_t) info.dli_fbase - 1;
                unresolvedByFile[info.dli_fname].emplace_back (address, offset);
            }
        }

    for (const auto& [file, addresses] : unresolvedByFile)
    {
        // -f prints function names and -C demangles them; offsets follow in the order their
        // answers are read back.
        std::string command = "addr2line -f -C -e '";
        command += file;
        command += "'";
        for (const auto& entry : addresses)
        {
            char text[32];
            std::snprintf (text, sizeof text, " 0x%llx", (unsigned long long) entry.second);
            command += text;
        }
        if (FILE* pipe = popen (command.c_str(), "r"))
        {
            char line[4096];
            // addr2line prints two lines per address, function then file:line; if output ends
            // early the remaining addresses stay "?".
            for (const auto& entry : addresses)
            {
                if (std::fgets (line, sizeof line, pipe) == nullptr)
                    break;
                std::string name (line);
                name.erase (name.find_last_not_of ("\r\n") + 1);
                names[entry.first] = name;
                std::fgets (line, sizeof line, pipe); // file:line
            }
            pclose (pipe);
        }
    }

    // Builds each stack from cached names in frame order, innermost first.
    for (std::size_t a = 0; a < allocations.size(); ++a)
        for (int i = 0; i < allocations[a].numFrames; ++i)
            stacks[a].push_back (names[allocations[a].frames[(std::size_t) i]]);
#endif
    return stacks;
}
} // namespace AllocationCounter

#if ! QUELMIRA_COUNTS_ALLOCATIONS
// Nothing replaced: the allocation tests skip themselves.
#elif defined(__GLIBC__)
extern "C"
{
// glibc's internal allocators; the replacements forward here so they never call themselves.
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
    // Counted as one allocation of n x size bytes.
    record (n * size);
    return __libc_calloc (n, size);
}
void* realloc (void* p, std::size_t size)
{
    // Every realloc counts at its new size, whether it grows or shrinks the block.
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
// Frees pass through uncounted.
void free (void* p)
{
    __libc_free (p);
}
}
#else
// Elsewhere only the C++ allocation functions are counted.
void* operator new (std::size_t size)
{
    // Counts, then takes memory from malloc; a null result becomes std::bad_alloc.
    record (size);
    if (auto* p = std::malloc (size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size)
{
    // Forwarding to operator new records an array allocation once.
    return operator new (size);
}
void operator delete (void* p) noexcept
{
    // Every delete form returns memory to free, matching the malloc behind operator new.
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
#endif
