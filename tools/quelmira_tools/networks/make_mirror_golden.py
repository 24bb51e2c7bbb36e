#!/usr/bin/python3
"""Writes tests/models/golden/mirror_parity.txt: what the PyTorch training mirrors compute with known weights.

The weights are not stored: tensor i of a network's loading order (as weights/catalogue.py lists it)
is drawn by the generator of nn_reference/golden.py with seed SEED_BASE[network] + i and a power-of-two
scale near 1 / sqrt(fan-in) (0.25 for biases), which the C++ test reproduces bit for bit. The file holds the
inputs and the mirrors' outputs, run over whole sequences from zero state; the C++ test runs the networks frame
by frame after construction and must agree within 1e-4.

    PYTHONPATH=tools /usr/bin/python3 -m quelmira_tools.networks.make_mirror_golden

Format, whitespace-separated: "network <name> <frames>", then "data <key> <count> <values...>" lines.
"""

import os

import numpy as np
import torch

from quelmira_tools import REPO
from quelmira_tools import features as feat
from quelmira_tools.networks import mirrors
from quelmira_tools.nn_reference.golden import generate, power_of_two_scale
from quelmira_tools.weights import catalogue

OUT = os.path.join(REPO, "tests", "models", "golden", "mirror_parity.txt")
SEED_BASE = {"vad_network": 5000, "noise_reduction_network": 6000, "autoeq_curve_network": 7000,
             "autoeq_band_network": 8000}
FRAMES = {"vad_network": 140, "noise_reduction_network": 12, "autoeq_curve_network": 4}


def fan_in(shape):
    return 0 if len(shape) == 1 else int(np.prod(shape[1:]))


def weights(network):
    out = []
    for i, t in enumerate(catalogue.lookup(network)[1]):
        fan = fan_in(t["shape"])
        scale = power_of_two_scale(fan) if fan else 0.25
        out.append(generate(SEED_BASE[network] + i, int(np.prod(t["shape"])), scale))
    return out


def model(network):
    m = mirrors.MIRRORS[network]()
    w = weights(network)
    m.import_tensors(w)
    exported = m.export_tensors()
    assert all(np.array_equal(a, b) for a, b in zip(w, exported)), network
    return m.eval()


def inputs(count, seed):
    return generate(seed, count, 0.5) + np.float32(0.5)  # values in [0, 1)


def line(key, values):
    values = np.asarray(values, dtype=np.float64).reshape(-1)
    return "data %s %d %s" % (key, values.size, " ".join("%.9g" % v for v in values))


def main():
    torch.set_flush_denormal(True)
    lines = ["# Mirror parity vectors; regenerate with python3 -m quelmira_tools.networks.make_mirror_golden"]
    with torch.no_grad():
        for network, bands in (("vad_network", 48), ("noise_reduction_network", 256)):
            frames = FRAMES[network]
            x = inputs(frames * bands, 17 + bands).reshape(1, frames, bands)
            y = torch.sigmoid(model(network)(torch.from_numpy(x)))[0].numpy()
            lines += ["network %s %d" % (network, frames), line("input", x), line("output", y)]

        frames = FRAMES["autoeq_curve_network"]
        x = inputs(frames * 128, 31).reshape(1, frames, 128)
        curve, bottleneck, _ = model("autoeq_curve_network")(torch.from_numpy(x), torch.from_numpy(feat.EQ_SIDE_INPUTS))
        band = torch.sigmoid(model("autoeq_band_network")(bottleneck))
        lines += ["network autoeq_curve_network %d" % frames, line("input", x), line("output", torch.sigmoid(curve)),
                  line("bottleneck", bottleneck), line("bands", band)]
    with open(OUT, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    print("wrote", OUT)


if __name__ == "__main__":
    main()
