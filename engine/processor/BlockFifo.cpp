#include "engine/processor/BlockFifo.h"

#include <algorithm>

void BlockFifo::reset (int numBlocks, int blockLength)
{
    writeIndex.store (0);
    readIndex.store (0);
    blocks.resize ((size_t) std::max (0, numBlocks));
    for (auto& block : blocks)
        block.resize ((size_t) std::max (0, blockLength), 0.0f);
}

bool BlockFifo::push (const float* data) noexcept
{
    const int r = readIndex.load (std::memory_order_acquire);
    const int w = writeIndex.load (std::memory_order_relaxed);
    const int n = (int) blocks.size();
    const int free = (w >= r) ? n - w + r : r - w;
    if (free <= 1)
        return false;

    std::copy (data, data + blocks[(size_t) w].size(), blocks[(size_t) w].begin());
    writeIndex.exchange (w + 1 < n ? w + 1 : 0, std::memory_order_acq_rel);
    return true;
}

bool BlockFifo::pop (float* destination) noexcept
{
    const int r = readIndex.load (std::memory_order_relaxed);
    const int w = writeIndex.load (std::memory_order_acquire);
    if (w == r)
        return false;

    const auto& block = blocks[(size_t) r];
    std::copy (block.begin(), block.end(), destination);
    const int n = (int) blocks.size();
    readIndex.exchange (r + 1 < n ? r + 1 : 0, std::memory_order_acq_rel);
    return true;
}

bool BlockFifo::pop (float* destination, int capacity) noexcept
{
    const int r = readIndex.load (std::memory_order_relaxed);
    const int w = writeIndex.load (std::memory_order_acquire);
    if (w == r)
        return false;

    const auto& block = blocks[(size_t) r];
    const auto copied = std::min ((size_t) std::max (0, capacity), block.size());
    std::copy (block.begin(), block.begin() + (std::ptrdiff_t) copied, destination);
    std::fill (destination + copied, destination + std::max (0, capacity), 0.0f);
    const int n = (int) blocks.size();
    readIndex.exchange (r + 1 < n ? r + 1 : 0, std::memory_order_acq_rel);
    return true;
}

int BlockFifo::getNumAvailable() const noexcept
{
    const int available = writeIndex.load (std::memory_order_acquire) - readIndex.load (std::memory_order_acquire);
    return available < 0 ? available + (int) blocks.size() : available;
}
