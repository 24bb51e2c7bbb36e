"""Weight matrices rounded to IEEE half precision (binary16).

The plug-in holds a dense weight matrix in half precision whenever every value of it has an exact half, so the
products stream half the bytes per frame and still compute with exactly the stored values. For that the export
rounds the matrices of the networks below to the nearest half (ties to even) and writes the rounded values as
float32: the weight file, the compiled-in source, the plug-in and the PyTorch mirror all hold the same numbers.
Biases stay float32 (they are few and not streamed). The manifest marks each rounded tensor with "half": true, and
the weight generator refuses a marked tensor that holds a value without an exact half, so weights exported without
the rounding cannot reach the build unnoticed.

Converting an already exported network (rewrites its .f32 and .json in place):
    PYTHONPATH=tools python3 -m quelmira_tools.weights.half_precision --network noise_reduction_network

Python 3 standard library only (the build runs the generator that imports this).
"""

import argparse
import hashlib
import json
import math
import os
import struct
import sys

from quelmira_tools import REPO
from quelmira_tools.weights import catalogue

# Networks whose weight matrices are stored rounded; their products dominate the plug-in's memory traffic.
HALF_PRECISION_NETWORKS = ("noise_reduction_network", "autoeq_curve_network")


def is_half_precision(network, tensor):
    """True for a catalogue entry that the export rounds: a weight matrix (it has fans) of a listed network."""
    return network in HALF_PRECISION_NETWORKS and "fan" in tensor


def round_float32_bytes(data):
    """Little-endian float32 values, each rounded to the nearest half (ties to even), as float32 bytes.

    Raises ValueError for a value that is not finite or lies beyond the largest half (65504)."""
    count = len(data) // 4
    values = struct.unpack("<%df" % count, data)
    if not all(math.isfinite(v) for v in values):
        raise ValueError("a weight is not finite")
    try:
        halves = struct.pack("<%de" % count, *values)
    except OverflowError:
        raise ValueError("a weight lies beyond the half-precision range (|w| > 65504)") from None
    return struct.pack("<%df" % count, *struct.unpack("<%de" % count, halves))


def first_inexact(data):
    """Index of the first float32 value in data without an exact finite half, or None."""
    count = len(data) // 4
    values = struct.unpack("<%df" % count, data)
    for index, value in enumerate(values):
        if not math.isfinite(value) or abs(value) > 65504.0:
            return index
    rounded = struct.unpack("<%df" % count, round_float32_bytes(data))
    for index, (value, exact) in enumerate(zip(values, rounded)):
        if struct.pack("<f", value) != struct.pack("<f", exact):
            return index
    return None


def manifest_text(manifest):
    """The manifest in the layout the exports write: the fields indented, one line per tensor."""
    head = {key: value for key, value in manifest.items() if key != "tensors"}
    lines = json.dumps(head, indent=2)[:-2]
    rows = ["    " + json.dumps(row) for row in manifest["tensors"]]
    return lines + ',\n  "tensors": [\n' + ",\n".join(rows) + "\n  ]\n}\n"


def round_network(network, weight_dir):
    """Rounds the marked tensors of an exported network in place and marks them in its manifest."""
    manifest_path = os.path.join(weight_dir, network + ".json")
    data_path = os.path.join(weight_dir, network + ".f32")
    with open(manifest_path, encoding="utf-8") as f:
        manifest = json.load(f)
    with open(data_path, "rb") as f:
        data = f.read()

    _, entries, _ = catalogue.lookup(network)
    rows = manifest["tensors"]
    if [row["name"] for row in rows] != [entry["name"] for entry in entries]:
        raise ValueError("%s: the manifest's tensors differ from the catalogue's" % network)

    pieces, offset = [], 0
    for row, entry in zip(rows, entries):
        size = 4 * row["values"]
        piece = data[offset:offset + size]
        offset += size
        if is_half_precision(network, entry):
            piece = round_float32_bytes(piece)
            row["half"] = True
        pieces.append(piece)
    if offset != len(data):
        raise ValueError("%s: the data file holds %d bytes, the manifest %d" % (network, len(data), offset))

    data = b"".join(pieces)
    manifest["sha256"] = hashlib.sha256(data).hexdigest()
    with open(data_path, "wb") as f:
        f.write(data)
    with open(manifest_path, "w", encoding="utf-8", newline="\n") as f:
        f.write(manifest_text(manifest))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--network", required=True, choices=HALF_PRECISION_NETWORKS)
    parser.add_argument("--weights-dir", default=os.path.join(REPO, "models", "weights"))
    args = parser.parse_args()
    round_network(args.network, args.weights_dir)
    return 0


if __name__ == "__main__":
    sys.exit(main())
