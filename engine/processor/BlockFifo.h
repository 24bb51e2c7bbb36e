#pragma once

#include <atomic>
#include <vector>

/** Lock-free single-producer, single-consumer ring of fixed-size float blocks.

    The audio thread pushes analysis frames and the editor's timer pops them. One
    slot always stays empty so that readIndex == writeIndex means "empty"; a ring of
    n blocks therefore holds at most n - 1. Each side publishes its index only after
    its copy is complete, so the other side never sees a half-written block.
*/
class BlockFifo
{
public:
    /** Any thread, while neither side pushes or pops. Sizes the ring to n blocks
        of m floats and empties it; resetting with the same sizes allocates nothing. */
    void reset (int numBlocks, int blockLength);

    /** Producer thread. Copies one block of blockLength floats; false (and the block
        is dropped) when the ring is full. Never allocates or blocks. */
    bool push (const float* data) noexcept;

    /** Consumer thread. Copies the oldest block out; false when empty, leaving
        destination untouched. Never allocates or blocks. */
    bool pop (float* destination) noexcept;

    /** Consumer thread. The same, for a destination of capacity floats that was
        sized before the ring was last set up: copies at most capacity floats and
        zeroes the rest of the destination when the block is shorter. */
    bool pop (float* destination, int capacity) noexcept;

    /** Either thread. Number of filled blocks. */
    int getNumAvailable() const noexcept;

    int getNumBlocks() const noexcept { return (int) blocks.size(); }
    int getBlockLength() const noexcept { return blocks.empty() ? 0 : (int) blocks.front().size(); }
    /** Where block index is stored; a reset with the same sizes keeps it. */
    const float* getBlockStorage (int index) const noexcept { return blocks[(size_t) index].data(); }

private:
    std::atomic<int> readIndex { 0 };
    std::atomic<int> writeIndex { 0 };
    std::vector<std::vector<float>> blocks;
};
