#!/usr/bin/env python3
"""Synthetic noise generators: every kind gives a finite signal of the asked length at the level the mixer expects."""

import sys
import unittest

try:
    import numpy as np
    import scipy  # noqa: F401  (the generators filter with it)
except ImportError:  # the interpreter CMake found may lack the training packages
    print("numpy/scipy missing: skipped")
    sys.exit(77)

from quelmira_tools.corpus import noise as synth  # noqa: E402


class Generators(unittest.TestCase):
    def test_every_kind_is_finite_of_its_length_at_an_rms_of_a_tenth(self):
        # Lengths: shorter than a click or a key press, and a few seconds.
        for kind, make in sorted(synth.GENERATORS.items()):
            for n in (1000, 3 * synth.RATE):
                with self.subTest(kind=kind, samples=n):
                    x = make(np.random.default_rng(5), n)
                    self.assertEqual((x.dtype, x.shape), (np.float32, (n,)))
                    self.assertTrue(np.all(np.isfinite(x)))
                    self.assertAlmostEqual(float(np.sqrt(np.mean(x.astype(np.float64) ** 2))), 0.1, places=3)


if __name__ == "__main__":
    unittest.main()
