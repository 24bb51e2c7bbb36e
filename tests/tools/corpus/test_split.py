#!/usr/bin/env python3
"""The corpus split: validation by whole speaker groups and recordings, and training-only sources that move
nothing else when they are added."""

import copy
import random
import unittest

from quelmira_tools.corpus import build as corpus


def catalogue():
    files = []
    for g in range(30):
        for i in range(4):
            files.append({"role": "speech", "group": "pkg:voice%02d" % g, "path": "/s/%d_%d" % (g, i),
                          "seconds": 2.0 + (g * 7 + i) % 5})
    for i in range(40):
        files.append({"role": "noise", "group": "noisepkg", "path": "/n/%d" % i, "seconds": 1.0 + i % 3})
    files.append({"role": "speech", "group": "festvox-ru", "path": "/f/0", "seconds": 500.0})
    files.append({"role": "eval-speech", "group": "eval:x", "path": "/e/0", "seconds": 3.0})
    return files


class SplitTest(unittest.TestCase):
    def test_groups_and_roles(self):
        files = catalogue()
        corpus.assign_splits(files, random.Random(7))
        by_group = {}
        for f in files:
            by_group.setdefault(f["group"] if f["role"] == "speech" else f["path"], set()).add(f["split"])
        self.assertTrue(all(len(s) == 1 for s in by_group.values()), "a speaker group was split")
        self.assertEqual(next(f["split"] for f in files if f["group"] == "festvox-ru"), "train")
        self.assertEqual(next(f["split"] for f in files if f["role"] == "eval-speech"), "eval")
        for role in ("speech", "noise"):
            splits = [f["split"] for f in files if f["role"] == role]
            self.assertIn("validation", splits)
            self.assertIn("train", splits)

    def test_training_only_sources_move_nothing(self):
        before = catalogue()
        corpus.assign_splits(before, random.Random(7))
        after = copy.deepcopy(catalogue())
        extra = [{"role": role, "group": "extra", "path": "/x/%s%d" % (role, i), "seconds": 30.0, "train_only": True}
                 for role in ("noise", "music") for i in range(25)]
        after[40:40] = extra  # among the others, as the builder lists them
        corpus.assign_splits(after, random.Random(7))
        self.assertEqual([f["split"] for f in before], [f["split"] for f in after if not f.get("train_only")])
        self.assertEqual({f["split"] for f in after if f.get("train_only")}, {"train"})


if __name__ == "__main__":
    unittest.main()
