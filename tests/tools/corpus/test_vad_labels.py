#!/usr/bin/env python3
"""Voice-activity training labels: which frames of a clean speech track count as speech."""

import sys
import unittest

try:
    import numpy as np
    import scipy  # noqa: F401  (mixtures.py needs it)
except ImportError:  # the interpreter CMake found may lack the training packages
    print("numpy/scipy missing: skipped")
    sys.exit(77)

from quelmira_tools.corpus import mixtures  # noqa: E402
from quelmira_tools.corpus.mixtures import HOP, RATE  # noqa: E402


def burst(seconds, db, rng):
    """White noise at the given level (dBFS), standing in for voiced speech."""
    return (rng.standard_normal(int(seconds * RATE)) * 10 ** (db / 20)).astype(np.float32)


class SpeechLabels(unittest.TestCase):
    def setUp(self):
        rng = np.random.default_rng(1)
        # 0.3 s silence, 0.5 s at -20 dBFS, 0.5 s at -45 dBFS (25 dB down), 0.7 s silence; one clip's mask covers
        # both bursts, as the clip-relative rule (30 dB range) would give it.
        self.speech = np.concatenate([np.zeros(int(0.3 * RATE), np.float32), burst(0.5, -20, rng),
                                      burst(0.5, -45, rng), np.zeros(int(0.7 * RATE), np.float32)])
        self.mask = np.zeros(self.speech.size, bool)
        self.mask[int(0.3 * RATE):int(1.3 * RATE)] = True

    def test_quiet_stretch_far_below_the_track_level_is_not_speech(self):
        labels = mixtures.speech_labels(self.speech, self.mask)
        first = int(0.3 * RATE) // HOP
        self.assertTrue(np.all(labels[first + 1:int(0.8 * RATE) // HOP] == 1), "the loud burst is speech")
        quiet = slice(int(0.8 * RATE) // HOP + mixtures.HANGOVER_FRAMES + 2, int(1.3 * RATE) // HOP)
        self.assertTrue(np.all(labels[quiet] == 0), "25 dB below the track's level is not asked of the network")
        self.assertEqual(labels[: first - 1].sum(), 0)

    def test_hangover_length(self):
        labels = mixtures.speech_labels(self.speech, self.mask)
        ones = np.nonzero(labels)[0]
        # the last frame whose newest hop is a quarter loud, plus the hangover
        last_loud = (int(0.8 * RATE) - HOP // 4) // HOP
        self.assertEqual(ones[-1], last_loud + mixtures.HANGOVER_FRAMES)
        self.assertTrue(np.all(labels[ones[0]:ones[-1] + 1] == 1), "one run, no gaps")

    def test_previous_rule_kept_for_comparisons(self):
        previous = mixtures.frame_labels(self.mask)
        ones = np.nonzero(previous)[0]
        self.assertEqual(ones[-1], (int(1.3 * RATE) - HOP // 4) // HOP + mixtures.PREVIOUS_HANGOVER_FRAMES)

    def test_no_speech_gives_no_labels(self):
        silent = np.zeros(RATE, np.float32)
        labels = mixtures.speech_labels(silent, np.zeros(RATE, bool))
        self.assertEqual(labels.size, (RATE - 1) // HOP)
        self.assertEqual(labels.sum(), 0)


class ClipActivity(unittest.TestCase):
    def test_clip_floor(self):
        rng = np.random.default_rng(2)
        clip = np.concatenate([burst(0.3, -45, rng), burst(0.4, -20, rng), burst(0.3, -45, rng)])
        mask = mixtures.activity_mask(clip, -20.0)
        self.assertFalse(mask[: int(0.29 * RATE)].any(), "the clip's own floor (25 dB down) is not active")
        self.assertTrue(mask[int(0.31 * RATE):int(0.69 * RATE)].all())
        noisy = np.concatenate([burst(0.3, -35, rng), burst(0.4, -20, rng), burst(0.3, -35, rng)])
        self.assertIsNone(mixtures.activity_mask(noisy, -20.0), "a floor only 15 dB down gives no labels")


class FakeCorpus:
    """Two synthetic 'speakers' 25 dB apart in recorded level."""

    def __init__(self):
        rng = np.random.default_rng(3)
        self.speech = [{"group": "loud", "active_db": -15.0}, {"group": "quiet", "active_db": -40.0}]
        self.audio = {"loud": np.concatenate([np.zeros(4800, np.float32), burst(0.6, -15, rng)]),
                      "quiet": np.concatenate([np.zeros(4800, np.float32), burst(0.6, -40, rng)])}
        self.noise, self.music = [], []

    def clip(self, rng, entry):
        return self.audio[entry["group"]]


class LevelledClips(unittest.TestCase):
    def test_levelling_changes_gains_only(self):
        draws = {}
        for level in (False, True):
            maker = mixtures.MixtureMaker(FakeCorpus(), seconds=3.0, seed=5, level_clips=level)
            draws[level] = [maker.draw("speech+noise", snr_db=10, noise_kind="coloured") for _ in range(3)]
        for (_, _, plain), (_, labels, levelled) in zip(draws[False], draws[True]):
            self.assertEqual(plain["clips"], levelled["clips"], "the same clips at the same places")
            np.testing.assert_array_equal(plain["mask"], levelled["mask"])
            np.testing.assert_array_equal(labels, mixtures.speech_labels(levelled["speech"], levelled["mask"]))
        # levelled, every clip lies within the +-6 dB gain of the others, so none of them drops out of the labels
        for _, labels, info in draws[True]:
            for _, first, length in info["clips"]:
                frames = labels[first // HOP + 2:(first + length) // HOP - 1]
                self.assertTrue(frames.size == 0 or frames.mean() > 0.8)

    def test_speech_free_mixtures_have_no_speech_labels(self):
        maker = mixtures.MixtureMaker(FakeCorpus(), seconds=2.0, seed=6, level_clips=True)
        for kind in ("noise", "music", "silence"):
            _, labels, info = maker.draw(kind, noise_kind="coloured" if kind == "noise" else None)
            self.assertEqual(labels.sum(), 0, kind)
            self.assertEqual(info["previous_labels"].sum(), 0, kind)


if __name__ == "__main__":
    unittest.main()
