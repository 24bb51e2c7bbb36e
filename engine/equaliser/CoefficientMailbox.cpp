#include "engine/equaliser/CoefficientMailbox.h"

std::uint64_t CoefficientMailbox::publish (const Set& values) noexcept
{
    for (;;)
    {
        const auto ticket = nextTicket.fetch_add (1, std::memory_order_relaxed);
        auto& slot = slots[(size_t) (ticket % numSlots)];

        // A slot another writer is still filling is skipped, never waited for.
        auto stamp = slot.stamp.load (std::memory_order_relaxed);
        if ((stamp & 1u) != 0
            || ! slot.stamp.compare_exchange_strong (stamp, 2 * ticket + 1, std::memory_order_acquire))
            continue;

        // The odd stamp must be visible before any value changes (seqlock writer).
        std::atomic_thread_fence (std::memory_order_release);
        for (size_t i = 0; i < values.size(); ++i)
            slot.values[i].store (values[i], std::memory_order_relaxed);
        slot.stamp.store (2 * ticket, std::memory_order_release);

        // Only move forward: a slower writer with an older ticket never hides a newer set.
        auto current = latest.load (std::memory_order_relaxed);
        while (
            current < ticket
            && ! latest.compare_exchange_weak (current, ticket, std::memory_order_release, std::memory_order_relaxed))
        {
        }
        return ticket;
    }
}

bool CoefficientMailbox::read (Set& destination, std::uint64_t* ticketOut) const noexcept
{
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const auto ticket = latest.load (std::memory_order_acquire);
        if (ticket == 0)
            return false;

        const auto& slot = slots[(size_t) (ticket % numSlots)];
        if (slot.stamp.load (std::memory_order_acquire) != 2 * ticket)
            continue;

        Set copy;
        for (size_t i = 0; i < copy.size(); ++i)
            copy[i] = slot.values[i].load (std::memory_order_relaxed);

        // The values must be read before the stamp is checked again (seqlock reader).
        std::atomic_thread_fence (std::memory_order_acquire);
        if (slot.stamp.load (std::memory_order_relaxed) != 2 * ticket)
            continue;

        destination = copy;
        if (ticketOut != nullptr)
            *ticketOut = ticket;
        return true;
    }
    return false;
}
