#!/usr/bin/env python3
"""The batched torch features the networks are trained on equal the numpy features, which the feature parity test
holds to the engine's, within that test's tolerance."""

import sys
import unittest

try:
    import numpy as np
    import scipy  # noqa: F401  (the equaliser's training data needs it)
    import torch
except ImportError:  # the interpreter CMake found may lack the training packages
    print("numpy/scipy/torch missing: skipped")
    sys.exit(77)

from quelmira_tools import features as feat  # noqa: E402
from quelmira_tools.make_feature_golden import test_signal  # noqa: E402
from quelmira_tools.training import autoeq_data  # noqa: E402

# The feature parity test's tolerance (normalised log values).
TOLERANCE = 5e-5


def equaliser_training_features(x):
    """The equaliser trainer's path: log band magnitudes of BandFrames, floored and normalised."""
    y = np.maximum(autoeq_data.BandFrames()(x), feat.EQ_FLOOR)
    return (y - feat.EQ_FLOOR) / -feat.EQ_FLOOR


class TorchFeaturesMatchNumpy(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        torch.set_num_threads(1)
        # The parity test's signal: voiced harmonics, noise bursts, a quiet stretch and digital silence (bands at
        # the floor). Its two channels differ, so as a batch of two rows a mix-up between rows would show.
        cls.batch = test_signal(seconds=0.6).astype(np.float32) / np.float32(32768)

    def assert_rows_match(self, name, actual, numpy_features):
        for row, x in enumerate(self.batch):
            expected = numpy_features(x[None])[0]
            self.assertEqual(actual[row].shape, expected.shape, "%s, row %d: frames x bands" % (name, row))
            error = float(np.max(np.abs(actual[row] - expected)))
            self.assertLessEqual(error, TOLERANCE, "%s, row %d: largest difference %.3g" % (name, row, error))

    def test_features_of_each_network(self):
        fx = feat.TorchFeatures()
        x = torch.from_numpy(self.batch)
        cases = [("voice activity", fx.vad(x).numpy(), feat.vad_features),
                 ("noise reduction", fx.nr(x).numpy(), feat.nr_features),
                 ("equaliser", np.stack([equaliser_training_features(r) for r in self.batch]), feat.eq_features)]
        for name, actual, numpy_features in cases:
            with self.subTest(name):
                self.assert_rows_match(name, actual, numpy_features)


if __name__ == "__main__":
    unittest.main()
