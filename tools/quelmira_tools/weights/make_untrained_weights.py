#!/usr/bin/env python3
"""Writes deterministic, untrained weights for the four networks.

For each network this writes models/weights/<network>.f32 (the tensors' float32
values, little-endian, concatenated in the order the network constructor loads
them, each tensor row-major) and models/weights/<network>.json (that order with
names and shapes, plus where the values came from). The manifests label the
values "untrained": they only have the right shapes and sensible scales, so the
networks run with unsaturated activations until trained weights replace them.

Initialisation: weights uniform in +-sqrt(6 / (fan_in + fan_out)) (Glorot), with
fans counted over channels times kernel taps; the recurrent layers' kernels are
scaled per gate (768 rows = 3 gates of 256 units). Biases are zero. Each tensor
draws from its own generator seeded by (seed, network, tensor name), so the
output is the same on every platform and Python 3 version.

Usage: python3 -m quelmira_tools.weights.make_untrained_weights [--seed N] [--output-dir DIR]
"""

import argparse
import array
import hashlib
import json
import math
import os
import random
import sys

from quelmira_tools import REPO
from quelmira_tools.weights import half_precision
from quelmira_tools.weights.catalogue import NETWORKS

DEFAULT_SEED = 20261213


def element_count(shape):
    return math.prod(shape)


def tensor_values(seed, network, tensor):
    count = element_count(tensor["shape"])
    if "fan" not in tensor:
        return [0.0] * count
    fan_in, fan_out = tensor["fan"]
    limit = math.sqrt(6.0 / (fan_in + fan_out))
    rng = random.Random("%d/%s/%s" % (seed, network, tensor["name"]))
    return [rng.uniform(-limit, limit) for _ in range(count)]


def write_network(output_dir, seed, network, symbol, catalogue, expected):
    tensors = catalogue()
    pieces = []
    for tensor in tensors:
        values = array.array("f", tensor_values(seed, network, tensor))
        if sys.byteorder != "little":
            values.byteswap()
        piece = values.tobytes()
        # Matrices the plug-in streams in half precision are written rounded to it, as the trained exports are.
        pieces.append(half_precision.round_float32_bytes(piece) if half_precision.is_half_precision(network, tensor)
                      else piece)
    data = b"".join(pieces)

    total = sum(element_count(t["shape"]) for t in tensors)
    if (len(tensors), total) != expected:
        raise SystemExit("%s: catalogue has %d tensors of %d values, expected %d of %d"
                         % (network, len(tensors), total, expected[0], expected[1]))

    manifest = {
        "network": network,
        "symbol": symbol,
        "status": "untrained",
        "generator": "tools/quelmira_tools/weights/make_untrained_weights.py",
        "seed": seed,
        "init": "Glorot-uniform weights (fans over channels x taps, recurrent kernels per gate), zero biases",
        "format": "float32 little-endian, tensors concatenated in loading order, each row-major",
        "total_values": total,
        "sha256": hashlib.sha256(data).hexdigest(),
    }
    lines = json.dumps(manifest, indent=2)[:-2]  # reopen the object to append the tensors
    entries = ["    " + json.dumps(dict({"name": t["name"], "shape": t["shape"], "values": element_count(t["shape"])},
                                       **({"half": True} if half_precision.is_half_precision(network, t) else {})))
               for t in tensors]
    text = lines + ',\n  "tensors": [\n' + ",\n".join(entries) + "\n  ]\n}\n"

    with open(os.path.join(output_dir, network + ".f32"), "wb") as f:
        f.write(data)
    with open(os.path.join(output_dir, network + ".json"), "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    print("%s: %d tensors, %d values" % (network, len(tensors), total))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=DEFAULT_SEED)
    parser.add_argument("--output-dir", default=os.path.join(REPO, "models", "weights"))
    args = parser.parse_args()

    os.makedirs(args.output_dir, exist_ok=True)
    for network, symbol, catalogue, expected in NETWORKS:
        write_network(args.output_dir, args.seed, network, symbol, catalogue, expected)


if __name__ == "__main__":
    main()
