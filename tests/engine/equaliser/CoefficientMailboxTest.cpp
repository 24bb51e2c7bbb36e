#include "engine/equaliser/CoefficientMailbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST (CoefficientMailbox, ReadsNothingBeforeTheFirstSetThenTheNewest)
{
    CoefficientMailbox mailbox;
    CoefficientMailbox::Set set { 9, 9, 9, 9, 9 };
    EXPECT_FALSE (mailbox.read (set));
    EXPECT_EQ (set[0], 9.0f);
    EXPECT_EQ (mailbox.latestTicket(), 0u);

    // More sets than slots: the newest always wins.
    std::uint64_t lastTicket = 0;
    for (int i = 1; i <= 3 * CoefficientMailbox::numSlots; ++i)
        lastTicket = mailbox.publish ({ (float) i, 0, 0, 0, (float) -i });

    std::uint64_t ticket = 0;
    ASSERT_TRUE (mailbox.read (set, &ticket));
    EXPECT_EQ (ticket, lastTicket);
    EXPECT_EQ (mailbox.latestTicket(), lastTicket);
    EXPECT_EQ (set[0], 24.0f);
    EXPECT_EQ (set[4], -24.0f);
}

// Several writers and readers at once: a reader must never see a set mixed
// from two publications, and the tickets it sees never go backwards.
TEST (CoefficientMailbox, ConcurrentWritersNeverTearAReadersCopy)
{
    CoefficientMailbox mailbox;
    std::atomic<bool> stop { false };
    std::atomic<int> tornReads { 0 }, backwards { 0 }, goodReads { 0 };

    std::vector<std::thread> threads;
    for (int w = 0; w < 3; ++w)
        threads.emplace_back ([&, w] {
            for (int i = 0; i < 20000; ++i)
            {
                const float v = (float) (w * 100000 + i);
                mailbox.publish ({ v, v, v, v, v });
            }
        });
    for (int r = 0; r < 2; ++r)
        threads.emplace_back ([&] {
            std::uint64_t previous = 0;
            // On a loaded machine the writers may finish before a reader runs:
            // each reader still makes one good read after they stop.
            for (bool readOnce = false; ! stop.load() || ! readOnce;)
            {
                CoefficientMailbox::Set set;
                std::uint64_t ticket = 0;
                if (! mailbox.read (set, &ticket))
                    continue;
                ++goodReads;
                readOnce = true;
                for (auto v : set)
                    if (v != set[0])
                        ++tornReads;
                if (ticket < previous)
                    ++backwards;
                previous = ticket;
            }
        });

    for (int w = 0; w < 3; ++w)
        threads[(size_t) w].join();
    stop = true;
    for (size_t r = 3; r < threads.size(); ++r)
        threads[r].join();

    EXPECT_EQ (tornReads.load(), 0);
    EXPECT_EQ (backwards.load(), 0);
    EXPECT_GT (goodReads.load(), 0);
}
