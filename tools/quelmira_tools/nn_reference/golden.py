"""Reference-vector files shared with the C++ tests (tests/nn/GoldenFile.h).

Weights come from a tiny generator that both sides implement bit for bit,
so the files hold only inputs and expected outputs and stay small:

    state = 1664525 * state + 1013904223  (mod 2^32)
    value = float32((2 * (state >> 8) - 2^24) * 2^-24) * scale

with scale a power of two, so every step is exact in float32.

File format, whitespace-separated:
    case <name>
    param <key> <integer>
    gen <tensor> <seed> <scale> <count>
    data <tensor> <count> <values...>
    end
"""

import numpy as np


def generate(seed, count, scale):
    state = seed & 0xFFFFFFFF
    out = np.empty(count, dtype=np.float32)
    for k in range(count):
        state = (1664525 * state + 1013904223) & 0xFFFFFFFF
        out[k] = np.float32((2 * (state >> 8) - (1 << 24)) * 2.0 ** -24) * np.float32(scale)
    return out


def power_of_two_scale(fan_in):
    """The power of two nearest 1 / sqrt(fan_in), for weights of unit-ish gain."""
    return 2.0 ** round(-0.5 * np.log2(fan_in))


class GoldenWriter:
    def __init__(self, path, header):
        self.path = path
        self.lines = [f"# {line}" for line in header]
        self.next_seed = 1

    def case(self, name, **params):
        self.lines.append(f"case {name}")
        for key, value in params.items():
            self.lines.append(f"param {key} {int(value)}")

    def gen(self, name, count, scale):
        """Declares a generated tensor and returns its values."""
        seed = self.next_seed
        self.next_seed += 1
        self.lines.append(f"gen {name} {seed} {scale!r} {count}")
        return generate(seed, count, scale)

    def data(self, name, values):
        values = np.asarray(values, dtype=np.float64).reshape(-1)
        self.lines.append(f"data {name} {values.size}")
        for start in range(0, values.size, 8):
            self.lines.append(" ".join(f"{v:.9g}" for v in values[start:start + 8]))

    def end(self):
        self.lines.append("end")

    def write(self):
        with open(self.path, "w") as f:
            f.write("\n".join(self.lines) + "\n")
