#include "engine/processor/BlockFifo.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
std::array<float, 3> blockOf (float v)
{
    return { v, v + 0.5f, v + 0.25f };
}
} // namespace

TEST (BlockFifo, HoldsOneBlockLessThanItsSize)
{
    for (int size : { 2, 10 })
    {
        BlockFifo fifo;
        fifo.reset (size, 3);
        int pushed = 0;
        while (fifo.push (blockOf ((float) pushed).data()))
            ++pushed;
        EXPECT_EQ (pushed, size - 1) << "ring of " << size;
        EXPECT_EQ (fifo.getNumAvailable(), size - 1);

        std::array<float, 3> out {};
        ASSERT_TRUE (fifo.pop (out.data()));
        EXPECT_TRUE (fifo.push (blockOf (99.0f).data()));
    }
}

TEST (BlockFifo, WrapsAroundAndKeepsOrder)
{
    BlockFifo fifo;
    fifo.reset (10, 3);
    std::array<float, 3> out {};
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < 9; ++i)
            ASSERT_TRUE (fifo.push (blockOf ((float) (round * 100 + i)).data()));
        for (int i = 0; i < 9; ++i)
        {
            ASSERT_TRUE (fifo.pop (out.data()));
            EXPECT_EQ (out, blockOf ((float) (round * 100 + i)));
        }
    }
    EXPECT_EQ (fifo.getNumAvailable(), 0);
}

TEST (BlockFifo, PopFromEmptyLeavesDestinationAlone)
{
    BlockFifo fifo;
    fifo.reset (2, 3);
    std::array<float, 3> out { 7.0f, 7.0f, 7.0f };
    EXPECT_FALSE (fifo.pop (out.data()));
    EXPECT_EQ (out, (std::array<float, 3> { 7.0f, 7.0f, 7.0f }));
}

TEST (BlockFifo, ResetWithSameSizesEmptiesWithoutReallocating)
{
    BlockFifo fifo;
    fifo.reset (5, 3);
    fifo.push (blockOf (1.0f).data());
    fifo.push (blockOf (2.0f).data());
    const float* storage = fifo.getBlockStorage (0);

    fifo.reset (5, 3);
    EXPECT_EQ (fifo.getNumAvailable(), 0);
    EXPECT_EQ (fifo.getBlockStorage (0), storage);
}

TEST (BlockFifo, BoundedPopNeverWritesPastItsCapacity)
{
    // A reader sized for 3 floats meets rings set up with longer and shorter blocks.
    struct Case
    {
        int blockLength;
        std::array<float, 5> expected;
    };
    for (const auto& c : { Case { 5, { 1, 2, 3, -1, -1 } }, Case { 2, { 1, 2, 0, -1, -1 } } })
    {
        BlockFifo fifo;
        fifo.reset (2, c.blockLength);
        const std::array<float, 5> source { 1, 2, 3, 4, 5 };
        ASSERT_TRUE (fifo.push (source.data()));
        std::array<float, 5> out { -1, -1, -1, -1, -1 };
        ASSERT_TRUE (fifo.pop (out.data(), 3));
        EXPECT_EQ (out, c.expected) << "block of " << c.blockLength;
        EXPECT_FALSE (fifo.pop (out.data(), 3));
    }
}
