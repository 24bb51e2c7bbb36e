#!/usr/bin/python3
"""Writes the reference vectors that tests/nn checks the C++ layers against.

From the repository root:  PYTHONPATH=tools /usr/bin/python3 -m quelmira_tools.nn_reference.generate_golden
The expected outputs are computed in double precision by the PyTorch modules
of layers.py from the same float32 weights and inputs the C++ tests use.
"""

import os

import numpy as np
import torch
import torch.nn.functional as F

from quelmira_tools import REPO
from quelmira_tools.nn_reference import layers
from quelmira_tools.nn_reference.golden import GoldenWriter, power_of_two_scale

OUT_DIR = os.path.join(REPO, "tests", "nn", "golden")
HEADER = ["Layer reference vectors; regenerate with python3 -m quelmira_tools.nn_reference.generate_golden.",
          "Weights are generated (see tools/quelmira_tools/nn_reference/golden.py); inputs and outputs are listed."]
ACTIVATIONS = {"none": 0, "relu": 1, "leaky": 2}

rng = np.random.default_rng(20240613)


def inputs(*shape, scale=1.0):
    return (rng.standard_normal(shape) * scale).astype(np.float32)


def double(a):
    return torch.from_numpy(np.asarray(a, dtype=np.float64))


def load(module, tensors):
    """Loads flat tensors and checks that exporting gives them back unchanged,
    so the layout the C++ setters read is the one training will write."""
    module.import_tensors(tensors)
    exported = module.export_tensors()
    assert len(exported) == len(tensors)
    for mine, theirs in zip(exported, tensors):
        assert np.array_equal(mine, np.asarray(theirs, dtype=np.float32)), "export does not invert import"


def run_in_segments(frames, reset_at, step):
    """Runs `step` over the frames, restarting from a fresh state at reset_at."""
    if reset_at <= 0:
        return step(frames)
    return np.concatenate([step(frames[:reset_at]), step(frames[reset_at:])], axis=0)


def streaming_conv(w):
    cases = [("k3_d2", 3, 4, 3, 2, 20, 12), ("k3_d32", 2, 2, 3, 32, 140, 0), ("k1", 5, 3, 1, 1, 6, 0)]
    for name, cin, cout, kernel, dilation, frames, reset_at in cases:
        w.case(name, inputs=cin, outputs=cout, kernel=kernel, dilation=dilation, frames=frames, reset_at=reset_at)
        layer = layers.StreamingConv1D(cin, cout, kernel, dilation).double()
        load(layer, [w.gen("weights", cout * cin * kernel, power_of_two_scale(cin * kernel)),
                     w.gen("bias", cout, 0.5)])
        x = inputs(frames, cin)

        def step(segment):
            with torch.no_grad():
                return layer(double(segment).T.unsqueeze(0))[0].T.numpy()

        w.data("input", x)
        w.data("expected", run_in_segments(x, reset_at, step))
        w.end()


def band_conv(w):
    cases = [("s1_leaky", 1, 8, 3, 1, 128, "leaky"), ("s2_leaky", 8, 16, 3, 2, 128, "leaky"),
             ("s2_relu", 16, 16, 3, 2, 32, "relu"), ("s1_none", 16, 32, 3, 1, 16, "none"),
             ("k1_leaky", 24, 4, 1, 1, 32, "leaky")]
    for name, cin, cout, kernel, stride, positions, activation in cases:
        w.case(name, inputs=cin, outputs=cout, kernel=kernel, stride=stride, positions=positions,
               activation=ACTIVATIONS[activation])
        layer = layers.BandConv1D(cin, cout, kernel, stride, activation).double()
        load(layer, [w.gen("weights", cout * cin * kernel, power_of_two_scale(cin * kernel)),
                     w.gen("bias", cout, 0.5)])
        x = inputs(positions, cin)  # position-major, as a SequenceBuffer holds it
        with torch.no_grad():
            y = layer(double(x).T.unsqueeze(0))[0].T.numpy()
        w.data("input", x)
        w.data("expected", y)
        w.end()


def residual_block(w):
    cases = [("c256_g8_d2", 256, 8, 2, 7, 5), ("c16_g1_d4", 16, 1, 4, 24, 18)]
    for name, channels, branches, dilation, frames, reset_at in cases:
        w.case(name, channels=channels, branches=branches, dilation=dilation, frames=frames, reset_at=reset_at)
        g = channels // branches
        block = layers.ResidualBlock(channels, branches, dilation).double()
        tensors = []
        for b in range(branches):
            tensors += [w.gen(f"in_weights_{b}", g * channels, power_of_two_scale(channels)),
                        w.gen(f"in_bias_{b}", g, 0.5),
                        w.gen(f"dilated_weights_{b}", g * g * 3, power_of_two_scale(3 * g)),
                        w.gen(f"dilated_bias_{b}", g, 0.5)]
        tensors += [w.gen("out_weights", channels * channels, power_of_two_scale(channels)),
                    w.gen("out_bias", channels, 0.5)]
        load(block, tensors)
        x = inputs(frames, channels)

        def step(segment):
            with torch.no_grad():
                return block(double(segment).T.unsqueeze(0))[0].T.numpy()

        w.data("input", x)
        w.data("expected", run_in_segments(x, reset_at, step))
        w.end()


def gru(w):
    cases = [("i132", 132, 256, 6, 4), ("i256", 256, 256, 3, 0)]
    for name, n_in, units, steps, reset_at in cases:
        w.case(name, inputs=n_in, units=units, steps=steps, reset_at=reset_at)
        layer = layers.GRULayer(n_in, units).double()
        load(layer, [w.gen("input_weights", 3 * units * n_in, power_of_two_scale(n_in)),
                     w.gen("recurrent_weights", 3 * units * units, power_of_two_scale(units)),
                     w.gen("input_bias", 3 * units, 0.5),
                     w.gen("recurrent_bias", 3 * units, 0.5)])
        x = inputs(steps, n_in)

        def step(segment):
            with torch.no_grad():
                return layer(double(segment).unsqueeze(0))[0][0].numpy()

        w.data("input", x)
        w.data("expected", run_in_segments(x, reset_at, step))
        w.end()


def layer_norm(w):
    for n in (16, 32, 256):
        # Unit spread, a spread below the 0.001 floor (where the epsilon
        # dominates), and a large offset with a large spread.
        x = np.stack([inputs(n), 3.0 + inputs(n, scale=0.02), -40.0 + inputs(n, scale=25.0)])
        w.case(f"n{n}", size=n, vectors=len(x))
        w.data("input", x)
        w.data("expected", F.layer_norm(double(x), (n,), eps=layers.LAYER_NORM_EPSILON).numpy())
        w.end()


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    for filename, build in [("streaming_conv.txt", streaming_conv), ("band_conv.txt", band_conv),
                            ("residual_block.txt", residual_block), ("gru.txt", gru),
                            ("layer_norm.txt", layer_norm)]:
        writer = GoldenWriter(os.path.join(OUT_DIR, filename), HEADER)
        build(writer)
        writer.write()
        print(f"wrote {filename}")


if __name__ == "__main__":
    main()
