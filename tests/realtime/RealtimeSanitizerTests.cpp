// A RealtimeSanitizer build must really be armed: an allocation inside a
// function marked nonblocking ends the process with the sanitizer's report.

#include "engine/processor/Nonblocking.h"
#include "tests/realtime/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
int* volatile sink = nullptr; // volatile: the allocation cannot be elided

[[gnu::noinline]] void allocateWhileNonblocking (int count) QUELMIRA_NONBLOCKING
{
    sink = new int[(unsigned) count];
    delete[] sink;
}
} // namespace

TEST (RealtimeSanitizer, ReportsAnAllocationInANonblockingFunction)
{
    if (! QUELMIRA_REALTIME_SANITIZER)
        GTEST_SKIP() << "not a RealtimeSanitizer build";
    EXPECT_DEATH (allocateWhileNonblocking (16), "RealtimeSanitizer");
}
