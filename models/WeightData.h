#pragma once

#include <string>
#include <vector>

/** The networks' compiled-in weights.

    Each tensor is one standard base64 text of its little-endian float32 values,
    held as literal pieces of at most 500 characters (every piece but the last
    exactly 500). A full piece carries 375 bytes, so values straddle piece
    boundaries: only the joined text decodes correctly.

    The tables are generated at build time from models/weights/<network>.json
    and <network>.f32 (see tools/quelmira_tools/weights); the generator has already checked
    every tensor's element count against its shape.
*/
namespace Weights
{
struct Tensor
{
    const char* name;          // e.g. "block3.branch5.dilated.weights"
    const char* const* pieces; // the base64 text, in order
    int numPieces;
    int numValues; // float32 values the joined text decodes to
};

/** A network's tensors in the order its constructor loads them. */
struct TensorList
{
    const Tensor* tensors;
    int size;

    const Tensor& operator[] (int index) const noexcept { return tensors[index]; }
    const Tensor* begin() const noexcept { return tensors; }
    const Tensor* end() const noexcept { return tensors + size; }
};

TensorList autoEQCurveNetworkTensors() noexcept;
TensorList autoEQBandNetworkTensors() noexcept;
TensorList vadNetworkTensors() noexcept;
TensorList noiseReductionNetworkTensors() noexcept;

/** Appends the tensor's pieces in order into one text. */
std::string joinPieces (const Tensor& tensor);

/** Joins the tensor's pieces and decodes them with decodeBase64Floats into a
    fresh vector. Throws std::length_error (naming the tensor) unless it decodes
    to exactly expectedValues values, so a setter that copies its shape's count
    can never read past the data. Network-building thread only: allocates. */
std::vector<float> decodeTensor (const Tensor& tensor, int expectedValues);
} // namespace Weights
