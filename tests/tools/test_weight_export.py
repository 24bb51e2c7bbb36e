#!/usr/bin/env python3
"""What the trainer scores before it writes the weights is what the plug-in will load: the half-precision rounding
is applied to the mirror itself, once, and the written file reads back bit for bit."""

import sys
import tempfile
import unittest

try:
    import numpy as np
    import torch
except ImportError:  # the interpreter CMake found may lack the training packages
    print("numpy/torch missing: skipped")
    sys.exit(77)

from quelmira_tools.networks import mirrors  # noqa: E402


class RoundedWeightsAreTheExportedWeights(unittest.TestCase):
    def test_rounding_is_applied_to_the_mirror_and_survives_the_file(self):
        torch.manual_seed(7)
        model = mirrors.NoiseReductionMirror()
        with torch.no_grad():
            for p in model.parameters():
                p.uniform_(-0.5, 0.5)
        before = [t.copy() for t in model.export_tensors()]
        rounded = [t.copy() for t in mirrors.round_to_plugin_precision(model)]
        changed = sum(not np.array_equal(a, b) for a, b in zip(before, rounded))
        self.assertGreater(changed, 0, "no tensor is rounded: the test would prove nothing")
        for ours, mirror in zip(rounded, model.export_tensors()):
            np.testing.assert_array_equal(ours, mirror)
        again = mirrors.round_to_plugin_precision(model)
        for a, b in zip(rounded, again):
            np.testing.assert_array_equal(a, b)
        with tempfile.TemporaryDirectory() as tmp:
            mirrors.export_weights(model, tmp, "test", {})
            loaded = mirrors.NoiseReductionMirror()
            mirrors.import_weights(loaded, tmp)
        for a, b in zip(rounded, loaded.export_tensors()):
            np.testing.assert_array_equal(a, b)


if __name__ == "__main__":
    unittest.main()
