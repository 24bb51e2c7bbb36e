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

Usage: make_untrained_weights.py [--seed N] [--output-dir DIR]
"""

import argparse
import array
import hashlib
import json
import math
import os
import random
import sys

DEFAULT_SEED = 20261213
GRU_UNITS = 256


def conv(name, outputs, inputs, kernel):
    """A convolution or dense layer: weights [out][in] or [out][in][3], then bias."""
    shape = [outputs, inputs] if kernel == 1 else [outputs, inputs, kernel]
    return [
        {"name": name + ".weights", "shape": shape, "fan": (inputs * kernel, outputs * kernel)},
        {"name": name + ".bias", "shape": [outputs]},
    ]


def gru(name, inputs):
    """A gated recurrent layer: input kernel, recurrent kernel, input bias, recurrent bias."""
    rows = 3 * GRU_UNITS
    return [
        {"name": name + ".inputWeights", "shape": [rows, inputs], "fan": (inputs, GRU_UNITS)},
        {"name": name + ".recurrentWeights", "shape": [rows, GRU_UNITS], "fan": (GRU_UNITS, GRU_UNITS)},
        {"name": name + ".inputBias", "shape": [rows]},
        {"name": name + ".recurrentBias", "shape": [rows]},
    ]


def autoeq_curve_network():
    tensors = []
    tensors += conv("encoderConv1", 8, 1, 3)
    tensors += conv("encoderConv2", 16, 8, 3)
    tensors += conv("encoderConv3", 24, 16, 3)
    tensors += conv("encoderConv4", 4, 24, 1)
    tensors += conv("bottleneckDense", 128, 256, 1)
    tensors += conv("decoderConv1", 64, 8, 3)
    tensors += conv("decoderConv2", 32, 64, 3)
    tensors += conv("decoderConv3", 24, 32, 3)
    tensors += conv("decoderConv4", 16, 24, 3)
    tensors += conv("decoderConv5", 1, 16, 1)
    tensors += gru("gru1", 132)
    tensors += gru("gru2", GRU_UNITS)
    tensors += gru("gru3", GRU_UNITS)
    return tensors


def autoeq_band_network():
    return conv("inputConv", 256, 128, 1) + conv("hiddenConv", 256, 256, 1) + conv("outputConv", 9, 256, 1)


def vad_network():
    tensors = []
    tensors += conv("encoder1", 4, 1, 3)
    tensors += conv("encoder2", 8, 4, 3)
    tensors += conv("encoder3", 16, 8, 3)
    tensors += conv("encoder4", 32, 16, 3)
    tensors += conv("encoder5", 4, 32, 1)
    tensors += conv("inputConv", 16, 24, 1)
    tensors += conv("outputConv", 1, 16, 1)
    for block in range(1, 7):
        prefix = "block%d." % block
        tensors += conv(prefix + "branchInput", 16, 16, 1)
        tensors += conv(prefix + "branchDilated", 16, 16, 3)
        tensors += conv(prefix + "output", 16, 16, 1)
    return tensors


def noise_reduction_network():
    tensors = []
    tensors += conv("encoder1", 16, 1, 3)
    tensors += conv("encoder2", 16, 16, 3)
    tensors += conv("encoder3", 32, 16, 3)
    tensors += conv("encoder4", 32, 32, 3)
    tensors += conv("encoder5", 64, 32, 3)
    tensors += conv("encoder6", 16, 64, 1)
    tensors += conv("inputConv", 256, 512, 1)
    tensors += conv("outputConv", 256, 256, 1)
    for block in range(1, 13):
        for branch in range(8):
            prefix = "block%d.branch%d." % (block, branch)
            tensors += conv(prefix + "input", 32, 256, 1)
            tensors += conv(prefix + "dilated", 32, 32, 3)
        tensors += conv("block%d.output" % block, 256, 256, 1)
    return tensors


# network file name, C++ accessor prefix, tensor catalogue, expected (tensors, values)
NETWORKS = [
    ("autoeq_curve_network", "autoEQCurveNetwork", autoeq_curve_network, (32, 1134917)),
    ("autoeq_band_network", "autoEQBandNetwork", autoeq_band_network, (6, 101129)),
    ("vad_network", "vadNetwork", vad_network, (50, 10605)),
    ("noise_reduction_network", "noiseReductionNetwork", noise_reduction_network, (424, 2086880)),
]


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
    values = array.array("f")
    for tensor in tensors:
        values.extend(tensor_values(seed, network, tensor))
    if sys.byteorder != "little":
        values.byteswap()
    data = values.tobytes()

    total = sum(element_count(t["shape"]) for t in tensors)
    if (len(tensors), total) != expected:
        raise SystemExit("%s: catalogue has %d tensors of %d values, expected %d of %d"
                         % (network, len(tensors), total, expected[0], expected[1]))

    manifest = {
        "network": network,
        "symbol": symbol,
        "status": "untrained",
        "generator": "tools/weights/make_untrained_weights.py",
        "seed": seed,
        "init": "Glorot-uniform weights (fans over channels x taps, recurrent kernels per gate), zero biases",
        "format": "float32 little-endian, tensors concatenated in loading order, each row-major",
        "total_values": total,
        "sha256": hashlib.sha256(data).hexdigest(),
    }
    lines = json.dumps(manifest, indent=2)[:-2]  # reopen the object to append the tensors
    entries = ["    " + json.dumps({"name": t["name"], "shape": t["shape"], "values": element_count(t["shape"])})
               for t in tensors]
    text = lines + ',\n  "tensors": [\n' + ",\n".join(entries) + "\n  ]\n}\n"

    with open(os.path.join(output_dir, network + ".f32"), "wb") as f:
        f.write(data)
    with open(os.path.join(output_dir, network + ".json"), "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    print("%s: %d tensors, %d values" % (network, len(tensors), total))


def main():
    repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=DEFAULT_SEED)
    parser.add_argument("--output-dir", default=os.path.join(repo, "models", "weights"))
    args = parser.parse_args()

    os.makedirs(args.output_dir, exist_ok=True)
    for network, symbol, catalogue, expected in NETWORKS:
        write_network(args.output_dir, args.seed, network, symbol, catalogue, expected)


if __name__ == "__main__":
    main()
