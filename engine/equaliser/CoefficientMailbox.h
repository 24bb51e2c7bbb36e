#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/** Lock-free hand-over of one band's newest biquad coefficients.

    Bands are redesigned on whichever thread moves a parameter, on the audio thread
    when automatic estimates arrive and on the preparing thread, while the audio
    thread filters with the current set and the editor draws it. Writers design on
    their own thread and publish into one of a fixed set of preallocated slots;
    readers copy the newest complete slot. Nothing is allocated or freed after
    construction, so no reader can meet freed memory, and every slot carries a
    stamp (odd while a writer fills it, twice the ticket once complete) that tells
    a reader whether the set changed underneath its copy; it then keeps what it had.

    All values are atomics, so even a copy that loses that race is no data race.
*/
class CoefficientMailbox
{
public:
    /** b0, b1, b2, a1, a2 of a biquad normalised by a0. */
    using Set = std::array<float, 5>;

    /** More slots than threads that can design one band at the same moment. */
    static constexpr int numSlots = 8;

    /** Any thread; never blocks or allocates. Returns the set's ticket (above 0). */
    std::uint64_t publish (const Set& values) noexcept;

    /** Any thread; never blocks or allocates. Copies the newest complete set into
        destination and, if given, its ticket into ticket. False, destination
        untouched, when nothing was published yet or writers kept replacing the
        newest slot during every attempt (the caller keeps its previous set). */
    bool read (Set& destination, std::uint64_t* ticket = nullptr) const noexcept;

    /** Any thread. Ticket of the newest published set; 0 before the first. */
    std::uint64_t latestTicket() const noexcept { return latest.load (std::memory_order_acquire); }

private:
    struct Slot
    {
        std::atomic<std::uint64_t> stamp { 0 };
        std::array<std::atomic<float>, 5> values {};
    };

    std::array<Slot, numSlots> slots;
    std::atomic<std::uint64_t> nextTicket { 1 };
    std::atomic<std::uint64_t> latest { 0 };
};
