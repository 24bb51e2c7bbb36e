"""Synthetic noise, music and room responses for training mixtures, all at 48 kHz, float32, from a numpy Generator.

Each generator returns a mono signal of the requested length with an RMS of about 0.1; the mixer sets levels.
"""

import numpy as np
from scipy import signal

RATE = 48000


def _normalise(x):
    rms = np.sqrt(np.mean(x.astype(np.float64) ** 2)) + 1e-12
    return (x * (0.1 / rms)).astype(np.float32)


def coloured(rng, n):
    """Noise whose power falls by a random slope between -2 (brown) and +1 (blue) per decade squared."""
    slope = rng.uniform(-2.0, 0.7)
    spectrum = rng.standard_normal(n // 2 + 1) + 1j * rng.standard_normal(n // 2 + 1)
    f = np.maximum(np.fft.rfftfreq(n, 1 / RATE), 20.0)
    spectrum *= f ** (slope / 2)
    if rng.random() < 0.5:  # a broad bump somewhere, as rooms and machines give
        centre, width = rng.uniform(200, 6000), rng.uniform(0.3, 1.5)
        spectrum *= 1 + rng.uniform(1, 6) * np.exp(-0.5 * (np.log(f / centre) / width) ** 2)
    return _normalise(np.fft.irfft(spectrum, n))


def hum(rng, n):
    """Mains hum: 50 or 60 Hz with decaying odd and even harmonics, a little jitter and a noise bed."""
    base = rng.choice([50.0, 60.0]) * rng.uniform(0.995, 1.005)
    t = np.arange(n) / RATE
    x = np.zeros(n)
    for h in range(1, rng.integers(4, 25)):
        amp = rng.uniform(0.2, 1.0) / h ** rng.uniform(0.3, 1.5)
        x += amp * np.sin(2 * np.pi * base * h * t + rng.uniform(0, 2 * np.pi))
    if rng.random() < 0.5:  # buzz: clipped hum is rich in harmonics
        x = np.tanh(rng.uniform(2, 8) * x)
    x = _normalise(x) + 0.1 * rng.uniform(0.01, 0.3) * coloured(rng, n)
    return _normalise(x)


def fan(rng, n):
    """Fan or ventilation: low-passed noise, a blade-rate tone with harmonics and slow modulation."""
    noise = rng.standard_normal(n)
    b, a = signal.butter(2, rng.uniform(300, 3000) / (RATE / 2))
    x = signal.lfilter(b, a, noise)
    t = np.arange(n) / RATE
    blade = rng.uniform(60, 400)
    for h in range(1, 4):
        x += rng.uniform(0.0, 0.5) / h * np.std(x) * np.sin(2 * np.pi * blade * h * t + rng.uniform(0, 6.3))
    x *= 1 + 0.2 * np.sin(2 * np.pi * rng.uniform(0.1, 2) * t)
    return _normalise(x)


def clicks(rng, n):
    """Clicks and crackle: sparse impulses with short resonant decays, over a faint bed."""
    x = 0.01 * rng.standard_normal(n)
    count = int(rng.uniform(1, 40) * n / RATE)
    for pos in rng.integers(0, n, count):
        length = int(rng.uniform(0.0005, 0.01) * RATE)
        decay = np.exp(-np.arange(length) / (length / 5))
        burst = rng.standard_normal(length) * decay * rng.uniform(0.2, 1.0)
        end = min(n, pos + length)
        x[pos:end] += burst[: end - pos]
    return _normalise(x)


def keyboard(rng, n):
    """Typing: bursts of band-passed transients at typing rates, with key-down/key-up pairs."""
    x = 0.003 * rng.standard_normal(n)
    pos = 0
    lo = rng.uniform(500, 3000)
    b, a = signal.butter(2, [lo / (RATE / 2), min(0.95, rng.uniform(2, 5) * lo / (RATE / 2))], btype="band")
    while pos < n:
        pos += int(rng.exponential(rng.uniform(0.08, 0.3)) * RATE) + 200
        for offset in (0, int(rng.uniform(0.03, 0.12) * RATE)):
            length = int(rng.uniform(0.004, 0.02) * RATE)
            start = pos + offset
            if start + length >= n:
                break
            burst = rng.standard_normal(length) * np.exp(-np.arange(length) / (length / 6))
            x[start:start + length] += signal.lfilter(b, a, burst) * rng.uniform(0.3, 1.0)
    return _normalise(x)


def music(rng, n):
    """Synthetic music: chord progressions of harmonic tones with envelopes, an optional bass and drums."""
    t = np.arange(n) / RATE
    x = np.zeros(n)
    beat = 60.0 / rng.uniform(70, 160)
    root = rng.uniform(40, 60)  # MIDI note
    pos = 0.0
    while pos < n / RATE:
        length = beat * rng.choice([1, 2, 4])
        chord = root + rng.choice([0, 2, 4, 5, 7, 9]) + np.array([0, rng.choice([3, 4]), 7, 12 * rng.integers(0, 2)])
        s, e = int(pos * RATE), min(n, int((pos + length) * RATE))
        tt = t[s:e] - pos
        env = np.exp(-tt * rng.uniform(0.5, 4)) * (1 - np.exp(-tt * 200))
        brightness = rng.uniform(0.3, 0.9)
        for note in chord:
            f = 440 * 2 ** ((note - 69) / 12)
            for h in range(1, 8):
                if f * h < 12000:
                    x[s:e] += env * brightness ** h * np.sin(2 * np.pi * f * h * tt)
        pos += length
    if rng.random() < 0.7:  # drums
        kick = np.sin(2 * np.pi * 55 * np.arange(4000) / RATE) * np.exp(-np.arange(4000) / 800)
        hat = rng.standard_normal(1500) * np.exp(-np.arange(1500) / 200)
        hat = signal.lfilter(*signal.butter(2, 6000 / (RATE / 2), "high"), hat)
        step = int(beat * RATE / 2)
        for i, p in enumerate(range(0, n - 4000, step)):
            x[p:p + 4000] += (2.0 if i % 2 == 0 else 0.0) * kick
            x[p:p + 1500] += 0.5 * hat
    return _normalise(x)


def babble(rng, n, speech_pool, talkers=None):
    """Many overlapping voices from the given pool of clips (float32 arrays)."""
    talkers = talkers or int(rng.integers(6, 12))
    x = np.zeros(n, np.float32)
    for _ in range(talkers):
        pos = 0
        voice = np.zeros(n, np.float32)
        while pos < n:
            clip = speech_pool[rng.integers(len(speech_pool))]
            take = min(n - pos, clip.size)
            voice[pos:pos + take] += clip[:take] / (np.sqrt(np.mean(clip ** 2)) + 1e-9)
            pos += take + int(rng.uniform(0, 0.2) * RATE)
        x += voice
    return _normalise(x)


def room_response(rng):
    """Synthetic room impulse response: direct sound, a few early reflections, exponentially decaying tail."""
    rt60 = rng.uniform(0.15, 0.9)
    n = int(rt60 * RATE * 1.2)
    t = np.arange(n) / RATE
    tail = rng.standard_normal(n) * np.exp(-6.9 * t / rt60)
    b, a = signal.butter(1, rng.uniform(3000, 12000) / (RATE / 2))
    tail = signal.lfilter(b, a, tail)
    onset = int(rng.uniform(0.002, 0.02) * RATE)
    tail[:onset] = 0
    h = tail * rng.uniform(0.1, 0.5)
    h[0] = 1.0
    for _ in range(rng.integers(2, 8)):
        h[rng.integers(onset // 2 + 1, max(onset + 2, int(0.05 * RATE)))] += rng.uniform(-0.6, 0.6)
    return (h / np.sqrt(np.sum(h ** 2))).astype(np.float32)


GENERATORS = {"coloured": coloured, "hum": hum, "fan": fan, "clicks": clicks, "keyboard": keyboard, "music": music}
