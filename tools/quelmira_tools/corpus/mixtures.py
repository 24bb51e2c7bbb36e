"""Training and validation mixtures: speech tracks with frame labels, mixed with real and synthetic noise.

Labels come from the clean speech alone. A 10 ms stretch of a clip is active when its power lies within
ACTIVE_RANGE_DB of the clip's active level and clearly above the clip's own noise floor; it counts as speech
when, in the finished track, it also lies within SPEECH_RANGE_DB of the track's active speech level (the level
the SNR refers to), so stretches far below what a listener hears, such as breaths, faint tails or a quiet clip
next to a loud one, are not asked of the network. A frame is speech when a quarter of its newest hop is speech,
and stays speech for HANGOVER_FRAMES after the speech ends, short enough for a causal network to follow.
The labels of the earlier rule (clip level only, PREVIOUS_HANGOVER_FRAMES) stay available in the mixture's info
so that old and new weights can be scored on both.
"""

import json
import os
import re

import numpy as np
from scipy import signal

from quelmira_tools.corpus import noise as synth

RATE = 48000
HOP = 512
FFT = 1024
ACTIVE_RANGE_DB = 30.0
FLOOR_MARGIN_DB = 10.0
MIN_CLIP_SNR_DB = 20.0
SPEECH_RANGE_DB = 20.0
HANGOVER_FRAMES = 4
PREVIOUS_HANGOVER_FRAMES = 8
# Effect recordings that hold voices (spoken digits, laughter, cartoon characters): never used as noise.
VOICED_EFFECTS = re.compile(r"/stamps/.*/(\d|excited|happy|mad|sad|final-roll-call|dreydl-[a-z]+)\.ogg$"
                            r"|/noises/(chef|clown|cheburashka|emelya|dunno|dogmatix|changu|doll|circus)\.ogg$")


class Corpus:
    def __init__(self, cache_dir, split, max_clip_seconds=12.0):
        with open(os.path.join(cache_dir, "manifest.json")) as f:
            manifest = json.load(f)
        self.files = [f for f in manifest["files"] if f["split"] == split]
        self.speech = [f for f in self.files if f["role"] in ("speech", "eval-speech") and f["seconds"] >= 0.3]
        self.noise = [f for f in self.files if f["role"] == "noise" and not VOICED_EFFECTS.search(f["source"])]
        self.music = [f for f in self.files if f["role"] == "music"]
        self.max_clip = int(max_clip_seconds * RATE)
        self._cache = {}

    def load(self, entry):
        key = entry["path"]
        if key not in self._cache:
            self._cache[key] = np.load(key, mmap_mode="r")
        return self._cache[key]

    def clip(self, rng, entry):
        x = np.asarray(self.load(entry), dtype=np.float32) / 32768.0
        if x.size > self.max_clip:
            start = rng.integers(0, x.size - self.max_clip)
            x = x[start:start + self.max_clip]
        return x


def activity_mask(clip, active_db):
    """Per-sample activity of one clip, from 10 ms powers against the clip's active level and its own noise
    floor (measured where the clip is not digitally silent, as many clips are padded with zeros around a noisy
    recording). None when the clip's speech stands less than MIN_CLIP_SNR_DB above its floor: such a clip gives
    no trustworthy labels."""
    hop = RATE // 100
    n = clip.size // hop * hop
    power = np.mean(clip[:n].reshape(-1, hop).astype(np.float64) ** 2, axis=1) + 1e-12
    db = 10 * np.log10(power)
    sounding = db[db > -90]
    floor = float(np.percentile(sounding, 10)) if sounding.size >= 10 else -100.0
    if active_db - floor < MIN_CLIP_SNR_DB:
        return None
    threshold = max(active_db - ACTIVE_RANGE_DB, floor + FLOOR_MARGIN_DB)
    active = np.repeat(db > threshold, hop)
    return np.concatenate([active, np.zeros(clip.size - n, bool)])


def frame_labels(mask, hangover=None):
    """Sample mask -> one label per analysis frame, framed like the engine (frame j ends at sample j*HOP - 1)."""
    hangover = PREVIOUS_HANGOVER_FRAMES if hangover is None else hangover
    count = (mask.size - 1) // HOP
    newest = mask[: count * HOP].reshape(count, HOP)
    labels = newest.mean(axis=1) >= 0.25
    out = labels.copy()
    for k in range(1, hangover + 1):
        out[k:] |= labels[:-k]
    return out.astype(np.float32)


def speech_labels(speech, mask):
    """Finished clean speech track and its clip activity mask -> frame labels: active stretches within
    SPEECH_RANGE_DB of the track's active level, HANGOVER_FRAMES of hangover."""
    if not mask.any():
        return frame_labels(mask, HANGOVER_FRAMES)
    hop = RATE // 100
    n = speech.size // hop * hop
    power = np.mean(speech[:n].reshape(-1, hop).astype(np.float64) ** 2, axis=1) + 1e-20
    loud = 10 * np.log10(power) > level_db(speech[mask]) - SPEECH_RANGE_DB
    loud = np.concatenate([np.repeat(loud, hop), np.zeros(speech.size - n, bool)])
    return frame_labels(mask & loud, HANGOVER_FRAMES)


def level_db(x):
    return 10 * np.log10(np.mean(x.astype(np.float64) ** 2) + 1e-20)


def speaker_stretch(files, rng, seconds, level_db=-26.0):
    """`seconds` of one speaker (manifest entries of its recordings): the recordings in a random order one after
    another with short pauses, starting again when they run out, at an active level of level_db."""
    out = np.zeros(int(seconds * RATE), np.float32)
    pos = 0
    order = rng.permutation(len(files))
    i = 0
    while pos < out.size - RATE // 4:
        e = files[order[i % len(order)]]
        i += 1
        x = np.asarray(np.load(e["path"], mmap_mode="r"), np.float32) / 32768.0
        take = min(x.size, out.size - pos)
        out[pos:pos + take] = x[:take]
        pos += take + int(rng.uniform(0.1, 0.4) * RATE)
    active = out[np.abs(out) > 1e-4]
    return out * np.float32(10 ** ((level_db - 10 * np.log10(np.mean(active ** 2) + 1e-20)) / 20))


# Noise kinds a mixture draws when none is asked for, with their shares ("real": a corpus recording).
NOISE_MIX = (("real", 0.3), ("coloured", 0.15), ("hum", 0.1), ("fan", 0.1), ("clicks", 0.08), ("keyboard", 0.1),
             ("babble", 0.1), ("music", 0.07))
# A wider mix with the later synthetic generators: weather, traffic, engines, level-modulated noise.
WIDE_NOISE_MIX = (("real", 0.22), ("coloured", 0.1), ("hum", 0.06), ("fan", 0.07), ("clicks", 0.05),
                  ("keyboard", 0.07), ("babble", 0.1), ("music", 0.07), ("rain", 0.06), ("wind", 0.06),
                  ("traffic", 0.05), ("engine", 0.05), ("modulated", 0.04))


class MixtureMaker:
    """Draws mixtures of a fixed length. kinds: speech+noise, noise, music, silence, clean.

    level_clips: bring every clip to its own active level before its random gain of +-6 dB, so that clips of one
    track differ by that gain only and the track's SNR holds for each of them (otherwise clips keep their
    recorded levels, which differ by 20 dB and more between sources).
    band_limit: the share of clips low-passed at a random cutoff of 3.4 to 7 kHz, as telephone, codec and
    low-rate recordings are; few training clips are band-limited, but validation speakers are.
    noise_mix: the noise kinds drawn when none is asked for, with their shares (NOISE_MIX or WIDE_NOISE_MIX)."""

    def __init__(self, corpus, seconds=4.0, seed=0, babble_pool=None, level_clips=False, band_limit=0.0,
                 noise_mix=NOISE_MIX):
        self.corpus = corpus
        self.noise_mix = noise_mix
        # a dozen cached segments per synthetic kind
        self.noise_cache_size = max(120, 12 * len(noise_mix))
        self.level_clips = level_clips
        self.band_limit = band_limit
        self.n = int(seconds * RATE)
        self.rng = np.random.default_rng(seed)
        self.noise_cache = []
        self.babble_pool = babble_pool
        self.clips = []  # (corpus group, first sample, length) of the last speech track, for error breakdowns
        self.noise_kinds = []  # noises drawn since the last draw() began

    # ---------------------------------------------------------------- parts

    def speech_track(self, quiet_gaps=True):
        """Clips placed one after another with pauses; returns the track, its sample mask and its level (dB)."""
        rng = self.rng
        track = np.zeros(self.n, np.float32)
        mask = np.zeros(self.n, bool)
        self.clips = []
        pos = int(rng.uniform(0, 1.0) * RATE) if rng.random() < 0.6 else 0
        tries = 0
        while pos < self.n - RATE // 5 and tries < 200:
            tries += 1
            entry = self.corpus.speech[rng.integers(len(self.corpus.speech))]
            clip = self.corpus.clip(rng, entry)
            clip_mask = activity_mask(clip, entry["active_db"])
            if clip_mask is None:
                continue
            if self.band_limit and rng.random() < self.band_limit:
                # half of them at the edge of 8 kHz sampling (telephone and low-rate voices), half wider
                cutoff = rng.uniform(3400, 4200) if rng.random() < 0.5 else rng.uniform(4200, 7000)
                sos = signal.butter(10, cutoff, fs=RATE, output="sos")
                clip = signal.sosfilt(sos, clip).astype(np.float32)
            gain = 10 ** (rng.uniform(-6, 6) / 20)
            if self.level_clips:
                gain *= 10 ** ((-20.0 - entry["active_db"]) / 20)
            take = min(clip.size, self.n - pos)
            track[pos:pos + take] += clip[:take] * gain
            mask[pos:pos + take] |= clip_mask[:take]
            self.clips.append((entry["group"], pos, take))
            pos += take + int(rng.exponential(0.6) * RATE) if quiet_gaps else take
        active = track[mask]
        active_db = level_db(active) if active.size else -100.0
        return track, mask, active_db

    def noise_clip(self, kind=None):
        rng = self.rng
        kind = kind or rng.choice([k for k, _ in self.noise_mix], p=[share for _, share in self.noise_mix])
        if kind == "real" and self.corpus.noise:
            entry = self.corpus.noise[rng.integers(len(self.corpus.noise))]
            x = np.asarray(self.corpus.load(entry), np.float32) / 32768.0
            if level_db(x) < -70:
                return self.noise_clip("coloured")
            self.noise_kinds.append("real:" + os.path.basename(entry["source"]))
            reps = int(np.ceil(self.n / x.size)) + 1
            x = np.tile(x, reps)
            start = rng.integers(0, x.size - self.n)
            return x[start:start + self.n]
        if kind != "real" or not self.corpus.noise:
            self.noise_kinds.append(kind if kind != "real" else "coloured")
        if kind == "music":
            if self.corpus.music and rng.random() < 0.5:
                entry = self.corpus.music[rng.integers(len(self.corpus.music))]
                x = np.asarray(self.corpus.load(entry), np.float32) / 32768.0
                x = np.tile(x, int(np.ceil(self.n / x.size)) + 1)
                start = rng.integers(0, x.size - self.n)
                return x[start:start + self.n]
            return self._cached("music")
        if kind == "babble":
            return self._cached("babble")
        if kind == "real":
            kind = "coloured"
        return self._cached(kind)

    def _cached(self, kind):
        """Synthetic noise is costly enough to reuse: a pool of long segments read at random offsets."""
        rng = self.rng
        pool = [c for c in self.noise_cache if c[0] == kind]
        if len(pool) < 12 or rng.random() < 0.05:
            length = self.n * 3
            if kind == "babble":
                clips = [self.corpus.clip(rng, self.corpus.speech[i])
                         for i in rng.integers(0, len(self.corpus.speech), 40)]
                x = synth.babble(rng, length, clips)
            else:
                x = synth.GENERATORS[kind](rng, length)
            self.noise_cache.append((kind, x))
            if len(self.noise_cache) > self.noise_cache_size:
                self.noise_cache.pop(int(rng.integers(len(self.noise_cache))))
        else:
            x = pool[rng.integers(len(pool))][1]
        start = rng.integers(0, x.size - self.n)
        return x[start:start + self.n] * np.float32(rng.choice([1, -1]))

    def reverberate(self, x):
        h = synth.room_response(self.rng)
        return signal.fftconvolve(x, h)[: x.size].astype(np.float32)

    # ---------------------------------------------------------------- mixtures

    def draw(self, kind=None, snr_db=None, noise_kind=None, reverb=0.25, second_noise=0.25):
        """Returns (mixture, labels, info); the mixture is float32 mono at 48 kHz, labels one per frame.
        reverb: the share of speech tracks put in a synthetic room (the clean track keeps the room);
        second_noise: the share of noisy speech with a second, quieter noise of another kind added."""
        rng = self.rng
        self.clips, self.noise_kinds = [], []
        kind = kind or rng.choice(["speech+noise", "noise", "music", "silence", "clean"],
                                  p=[0.62, 0.15, 0.08, 0.05, 0.10])
        level = rng.uniform(-42, -12)  # active speech level or noise level, dBFS
        speech = np.zeros(self.n, np.float32)
        mask = np.zeros(self.n, bool)
        if kind in ("speech+noise", "clean"):
            speech, mask, active_db = self.speech_track()
            if rng.random() < reverb:
                speech = self.reverberate(speech)
            speech *= np.float32(10 ** ((level - active_db) / 20))
        if kind == "speech+noise":
            snr = snr_db if snr_db is not None else rng.choice([rng.uniform(-5, 30), rng.uniform(0, 20)])
            noise = self.noise_clip(noise_kind)
            if noise_kind is None and rng.random() < second_noise:
                noise = noise + self.noise_clip() * np.float32(10 ** (rng.uniform(-15, 0) / 20))
            noise *= np.float32(10 ** ((level - snr - level_db(noise)) / 20))
        elif kind == "noise":
            noise = self.noise_clip(noise_kind)
            noise *= np.float32(10 ** ((level + rng.uniform(-10, 10) - level_db(noise)) / 20))
        elif kind == "music":
            noise = self.noise_clip("music")
            noise *= np.float32(10 ** ((level - level_db(noise)) / 20))
        elif kind == "silence":
            noise = self.noise_clip("coloured") * np.float32(10 ** (rng.uniform(-100, -60) / 20) / 0.1)
            if rng.random() < 0.5:  # digital silence stretches
                s = rng.integers(0, self.n)
                noise[s:s + rng.integers(RATE // 10, RATE * 2)] = 0
        else:  # clean: only a faint floor
            noise = self.noise_clip("coloured") * np.float32(10 ** (rng.uniform(-95, -65) / 20) / 0.1)
        mixture = np.clip(speech + noise, -1, 1).astype(np.float32)
        return mixture, speech_labels(speech, mask), {"kind": kind, "mask": mask, "speech": speech,
                                                      "previous_labels": frame_labels(mask),
                                                      "clips": self.clips, "noise": self.noise_kinds}
