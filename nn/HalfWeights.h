#pragma once

#include "nn/HalfPrecision.h"
#include "nn/MatrixVector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/** A dense layer's weight matrix (inputs x outputs, row-major floats) held a
    second time in half precision, laid out in the column panels the half
    product streams in address order, for products that read their weights
    from memory on every frame: half the bytes.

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
                values[MatrixVector::halfPanelIndex (rows, columns, r, c)] = half;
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

    /** The halves in the column panels MatrixVector::accumulateHalf reads. */
    const std::uint16_t* data() const noexcept { return values.data(); }

private:
    int rows = 0;
    int columns = 0;
    std::vector<std::uint16_t> values;
    std::vector<int> inexactColumns; // 1 where a value of the column has no exact half
    int numInexact = 0;
};

/** y += x W from the halves when they hold W exactly and the processor
    converts halves in hardware (the AVX2 kernel), else from the floats: a
    conversion in software costs more than the bytes it saves. Either way the
    result is the same, bit for bit. Audio thread safe. */
inline void accumulateWeights (const float* floats, const HalfWeights& halves, int inputs, int outputs, const float* x,
                               float* y) noexcept
{
    if (halves.isExact() && MatrixVector::hasAvx2())
        MatrixVector::accumulateHalfAvx2 (halves.data(), inputs, outputs, x, y);
    else
        MatrixVector::accumulate (floats, inputs, outputs, x, y);
}
