#pragma once

#include <vector>

/** One frame as a sequence of P positions of C floats, with the list of
    position pointers in the form a BandConv1D takes as input. The owning
    network writes `data` directly; nothing else does.

    `pointers` points into the object's own storage, so it can be neither
    copied nor moved.
*/
template <int P, int C>
class SequenceBuffer
{
    static_assert (P > 0 && C > 0);

public:
    static constexpr int positions = P;
    static constexpr int channels = C;

    SequenceBuffer() : data (P, std::vector<float> (C, 0.0f))
    {
        pointers.reserve (P);
        for (auto& position : data)
            pointers.push_back (position.data());
    }

    SequenceBuffer (const SequenceBuffer&) = delete;
    SequenceBuffer& operator= (const SequenceBuffer&) = delete;
    SequenceBuffer (SequenceBuffer&&) = delete;
    SequenceBuffer& operator= (SequenceBuffer&&) = delete;

    /** Entry p points to the first float of position p; never changes. */
    std::vector<float*> pointers;
    /** P vectors of C floats, zero at construction. */
    std::vector<std::vector<float>> data;
};
