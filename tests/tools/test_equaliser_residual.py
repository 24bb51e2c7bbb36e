#!/usr/bin/env python3
"""The equaliser's residual-share measure: the colouring filters do what their names say, level counts as nothing,
and the trainer's differentiable version of the measure agrees with the harness's on the same colourings."""

import sys
import unittest

try:
    import numpy as np
    import soundfile  # noqa: F401  (the harness reads and writes the renders with it)
    import torch
except ImportError:  # the interpreter CMake found may lack the training packages
    print("numpy/soundfile/torch missing: skipped")
    sys.exit(77)

from quelmira_tools.evaluation import equaliser_residual as er  # noqa: E402
from quelmira_tools.training import autoeq_data as d  # noqa: E402
from quelmira_tools.training import train_autoeq as t  # noqa: E402

COLOURINGS = {name: db for name, _, db in er.colouring_set()}
CASES = ["peak +8 dB at 500 Hz, Q 1.4", "telephone 300-3400 Hz, peak +6 dB at 1 kHz, Q 1"] \
    + [name for name in COLOURINGS if name.startswith(("low shelf", "high shelf", "tilt"))][:3]


def banded(db_of_frequency):
    """A response in dB averaged in power over each third-octave band, on the harness's analysis bins."""
    freqs = np.arange(er.FFT // 2 + 1) * er.RATE / er.FFT
    out = []
    for fc in er.THIRD_OCTAVES:
        sel = (freqs >= fc * 2 ** (-1 / 6)) & (freqs < fc * 2 ** (1 / 6))
        out.append(10 * np.log10(np.mean(10 ** (db_of_frequency(freqs[sel]) / 10))))
    return np.array(out)


class ColouringsAndDistance(unittest.TestCase):
    def test_each_colouring_filter_applies_its_response(self):
        noise = np.random.default_rng(1).standard_normal(er.RATE * 20).astype(np.float32) * 0.05
        flat = er.third_octave_db(noise)
        for name in CASES:
            with self.subTest(name):
                measured = er.third_octave_db(er.colour(noise, COLOURINGS[name])) - flat
                expected = banded(COLOURINGS[name])
                self.assertLess(np.max(np.abs(measured - expected)), 0.5)
                self.assertAlmostEqual(er.distance(measured, 0 * measured), er.distance(expected, 0 * expected),
                                       delta=0.1)

    def test_a_level_change_counts_as_nothing(self):
        a = banded(COLOURINGS["peak +8 dB at 500 Hz, Q 1.4"])
        self.assertGreater(er.distance(a, 0 * a), 1.0)
        self.assertAlmostEqual(er.distance(a + 7.5, a), 0.0, places=9)
        self.assertAlmostEqual(er.distance(a + 7.5, 0 * a), er.distance(a, 0 * a), places=9)


class TrainingSurrogate(unittest.TestCase):
    def test_the_trainers_pair_residual_follows_the_measure(self):
        """Uncorrected (both responses flat), the trainer's figure for a colouring on the analyser's bands is the
        harness's distance of the same colouring over third octaves; an equaliser that undoes it leaves none."""
        for name in CASES:
            with self.subTest(name):
                c = torch.from_numpy(COLOURINGS[name](d.CENTRES)[None].astype(np.float32))
                flat = torch.zeros(1, 1, c.shape[1])
                trainer = float(torch.sqrt(t.pair_residual(flat, flat, c))[0, 0])
                harness = er.distance(banded(COLOURINGS[name]), np.zeros(er.THIRD_OCTAVES.size))
                self.assertAlmostEqual(trainer, harness, delta=0.05 * harness)
                undone = t.pair_residual(-c[:, None, :] + 3.0, flat, c)
                self.assertLess(float(undone.max()), 1e-8)


if __name__ == "__main__":
    unittest.main()
