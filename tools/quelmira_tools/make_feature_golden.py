#!/usr/bin/python3
"""Writes the golden files of the feature parity test (tests/engine/features/golden/).

The input is a deterministic stereo test signal (voiced harmonics with a moving pitch, noise bursts, a quiet
stretch and digital silence) stored as a 16-bit WAV; the expected values are what features.py
computes from it. The C++ test runs the engine's own analysers on the same WAV and must agree, so the features
the networks are trained on are the features the plug-in feeds them. Needs numpy only (no torch).

    PYTHONPATH=tools /usr/bin/python3 -m quelmira_tools.make_feature_golden
"""

import os
import wave

import numpy as np

from quelmira_tools import REPO
from quelmira_tools import features as feat
OUT = os.path.join(REPO, "tests", "engine", "features", "golden")
RATE = 48000


def test_signal(seconds=0.5, seed=7):
    rng = np.random.default_rng(seed)
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    pitch = 110 + 60 * np.sin(2 * np.pi * 1.5 * t)
    phase = 2 * np.pi * np.cumsum(pitch) / RATE
    voiced = sum(np.sin(k * phase) / k for k in range(1, 40) if k * 170 < RATE / 2)
    envelope = 0.5 + 0.5 * np.sin(2 * np.pi * 3 * t)
    left = 0.3 * voiced * envelope + 0.02 * rng.standard_normal(n)
    right = 0.2 * voiced * envelope[::-1] + 0.05 * rng.standard_normal(n)
    left[int(0.30 * RATE):int(0.36 * RATE)] *= 0.001          # quiet stretch
    left[int(0.40 * RATE):int(0.44 * RATE)] = 0                 # digital silence in one channel
    right[int(0.40 * RATE):int(0.44 * RATE)] = 0
    x = np.stack([left, right])
    return np.clip(np.round(x * 32767), -32768, 32767).astype(np.int16)


def write_wav(path, pcm):
    with wave.open(path, "wb") as w:
        w.setnchannels(pcm.shape[0])
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.T.astype("<i2").tobytes())


def write_table(path, title, values):
    with open(path, "w", newline="\n") as f:
        f.write("# %s: %d frames x %d values, written by python3 -m quelmira_tools.make_feature_golden\n"
                % (title, values.shape[0], values.shape[1]))
        for row in values:
            f.write(" ".join("%.9g" % v for v in row) + "\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    pcm = test_signal()
    write_wav(os.path.join(OUT, "feature_input.wav"), pcm)
    x = pcm.astype(np.float32) / np.float32(32768)  # as JUCE reads 16-bit samples
    vad, _ = feat.vad_features(x)
    write_table(os.path.join(OUT, "vad_features.txt"), "voice-activity features", vad)
    nr, _ = feat.nr_features(x)
    write_table(os.path.join(OUT, "noise_reduction_features.txt"), "noise-reduction band inputs", nr)
    eq, _ = feat.eq_features(x)
    write_table(os.path.join(OUT, "equaliser_features.txt"), "equaliser band inputs", eq)
    print("vad %s, noise reduction %s, equaliser %s" % (vad.shape, nr.shape, eq.shape))


if __name__ == "__main__":
    main()
