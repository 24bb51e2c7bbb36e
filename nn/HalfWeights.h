#pragma once

#include "nn/HalfPrecision.h"
#include "nn/MatrixVector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/** A dense layer's weight matrix (inputs x outputs, row-major, as
    MatrixVector reads it) held a second time in half precision, for products
    that stream their weights from memory: half the bytes per frame.

    A column range is held in half only when every value in it converts
    exactly, and the halves are used only when the whole matrix did, so the
    product reads exactly the float weights either way, term for term: the
    output is bit-identical to the float product's. Weights the training
    export has already rounded to half take the narrow path; any other set
    (hand-made test weights, for instance) keeps the floats.

    Built on the thread that builds the network; read on the audio thread.
*/
class HalfWeights
{
public:
    /** No matrix: the layer keeps using its floats. */
    HalfWeights() = default;

    /** rows x columns of zeros, all exact. */
    HalfWeights (int rowsToUse, int columnsToUse)
        : rows (rowsToUse),
          columns (columnsToUse),
          values (static_cast<std::size_t> (rowsToUse) * static_cast<std::size_t> (columnsToUse), 0),
          inexactColumns (static_cast<std::size_t> (columnsToUse), 0)
    {
    }

    /** Copies columns [first, first + count) of `source`, a row-major float
        matrix of the same shape, and notes which of them convert exactly. */
    void copyColumns (const float* source, int first, int count)
    {
        for (int c = first; c < first + count; ++c)
        {
            bool exact = true;
            for (int r = 0; r < rows; ++r)
            {
                const auto index =
                    static_cast<std::size_t> (r) * static_cast<std::size_t> (columns) + static_cast<std::size_t> (c);
                std::uint16_t half = 0;
                exact = HalfPrecision::fromFloatExactly (source[index], half) && exact;
                values[index] = half;
            }
            numInexact += static_cast<int> (! exact) - inexactColumns[static_cast<std::size_t> (c)];
            inexactColumns[static_cast<std::size_t> (c)] = ! exact;
        }
    }

    /** The whole of a row-major rows x columns float matrix. */
    static HalfWeights of (const float* source, int rowsToUse, int columnsToUse)
    {
        HalfWeights weights (rowsToUse, columnsToUse);
        weights.copyColumns (source, 0, columnsToUse);
        return weights;
    }

    /** False for a default-constructed (empty) set. */
    bool holdsMatrix() const noexcept { return rows > 0; }

    /** True when the halves hold the float matrix exactly. */
    bool isExact() const noexcept { return rows > 0 && numInexact == 0; }

    const std::uint16_t* data() const noexcept { return values.data(); }

private:
    int rows = 0;
    int columns = 0;
    std::vector<std::uint16_t> values;
    std::vector<int> inexactColumns; // 1 where a value of the column has no exact half
    int numInexact = 0;
};

/** y += x W from the halves when they hold W exactly, else from the floats.
    Audio thread safe. */
inline void accumulateWeights (const float* floats, const HalfWeights& halves, int inputs, int outputs, const float* x,
                               float* y) noexcept
{
    if (halves.isExact())
        MatrixVector::accumulateHalf (halves.data(), inputs, outputs, x, y);
    else
        MatrixVector::accumulate (floats, inputs, outputs, x, y);
}
