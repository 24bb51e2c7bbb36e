#!/usr/bin/env python3
"""Corpus decoding without ffmpeg: channels averaged, resampled to 48 kHz at the right pitch and length, clipped to
16 bits; unreadable files give None so that ffmpeg gets its turn."""

import os
import sys
import tempfile
import unittest

try:
    import numpy as np
    import scipy  # noqa: F401  (resampling)
    import soundfile
except ImportError:  # the interpreter CMake found may lack the training packages
    print("numpy/scipy/soundfile missing: skipped")
    sys.exit(77)

from quelmira_tools.corpus import build  # noqa: E402


def peak_hz(x, rate):
    spectrum = np.abs(np.fft.rfft(x * np.hanning(x.size)))
    return np.argmax(spectrum) * rate / x.size


class DecodeInProcess(unittest.TestCase):
    def test_rates_channels_and_clipping(self):
        cases = [  # (file rate, channels, amplitudes per channel, expected peak of the mono result)
            (44100, 2, (0.2, 0.4), 0.3),
            (22050, 1, (0.5,), 0.5),
            (16000, 2, (1.0, 1.0), 1.0),  # full scale stays inside 16 bits
            (48000, 1, (0.25,), 0.25),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for rate, channels, amplitudes, expected in cases:
                with self.subTest(rate=rate, channels=channels):
                    t = np.arange(rate) / rate  # one second of 1 kHz
                    x = np.stack([a * np.sin(2 * np.pi * 1000 * t) for a in amplitudes], axis=1)
                    path = os.path.join(folder, "clip.wav")
                    soundfile.write(path, x, rate, subtype="FLOAT")
                    audio = build.decode_in_process(path)
                    self.assertEqual(audio.dtype, np.dtype("<i2"))
                    self.assertEqual(audio.size, build.RATE)
                    self.assertAlmostEqual(peak_hz(audio / 32768.0, build.RATE), 1000.0, delta=2.0)
                    middle = audio[build.RATE // 4: 3 * build.RATE // 4] / 32768.0
                    self.assertAlmostEqual(float(np.max(np.abs(middle))), expected, delta=0.01)

    def test_unreadable_file_is_left_to_ffmpeg(self):
        with tempfile.NamedTemporaryFile(suffix=".ogg") as f:
            f.write(b"not audio")
            f.flush()
            self.assertIsNone(build.decode_in_process(f.name))


if __name__ == "__main__":
    unittest.main()
