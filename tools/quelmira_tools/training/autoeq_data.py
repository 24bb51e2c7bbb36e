"""Data for the automatic-equaliser networks: band spectra of the corpus, the reference voice balance, random
colourings, the equaliser's band responses and the training targets.

Everything works on the analyser's 128 mel bands (features.eq_band_weights, frames of 4096 samples without
overlap). The clean corpus is reduced once to per-frame band magnitudes (kept as natural logs); a colouring is
then a gain per band taken at the band's centre frequency, which is exact for curves that are smooth across one
band (every colouring here is). Noise is added in power per band.

Reference voice balance: per speaker (corpus group), the long-term band spectrum (power mean over active frames,
in dB) with its mean over the bands removed; the reference is the median of these over the clean, full-band
training speakers.

Target correction of a sequence: t = -(LTAS of the coloured input - reference), both level-normalised, smoothed
across bands, with a 1 dB dead zone; then t - max(t), clamped to [-15, 0] dB (attenuation only).
"""

import json
import math
import os

import numpy as np
import torch

from quelmira_tools import features as feat
from quelmira_tools.corpus import noise as synth

RATE = 48000
BANDS = feat.EQ_BANDS
FRAME = feat.EQ_FFT
WORK = os.path.expanduser("~/.cache/quelmira2-train/autoeq")

# Speakers whose recordings are band-limited, codec-processed, effect-processed or synthetic: never part of the
# reference.
NOT_BALANCED = ("codec2-examples", "asterisk-core-sounds", "fillets-ng-data-nl", "hedgewars-data", "gcin-voice",
                "espeak-ng", "flite")


def band_centres():
    """Peak frequency of each band's triangle, Hz."""
    lo, hi = feat.mel(80.0), feat.mel(8000.0)
    points = lo + np.arange(BANDS + 2) * (hi - lo) / (BANDS + 1)
    return 700.0 * (10 ** (points[1:BANDS + 1] / 2595.0) - 1.0)


CENTRES = band_centres()
METRIC_BANDS = CENTRES >= 100.0  # the goal's range, 100 Hz to 8 kHz


# ---------------------------------------------------------------- corpus reduction

class BandFrames:
    """(frames, 128) band magnitudes of one signal (log), framed as the analyser frames it."""

    def __init__(self):
        window, gain = feat.sqrt_hann(FRAME)
        self.window = torch.from_numpy(window)
        self.gain = float(gain)
        self.weights = torch.from_numpy(feat.eq_band_weights().T.astype(np.float32).copy())  # 2049 x 128

    def __call__(self, x):
        x = torch.as_tensor(np.asarray(x, np.float32))
        count = (x.numel() - 1) // FRAME
        if count <= 0:
            return np.zeros((0, BANDS), np.float32)
        frames = x[: count * FRAME].reshape(count, FRAME) * self.gain * self.window
        mags = torch.fft.rfft(frames, dim=-1).abs()
        return torch.log(torch.clamp(mags @ self.weights, min=1e-12)).numpy()


def frame_activity(clip, entry):
    """Share of each frame's 10 ms stretches whose power lies within 30 dB of the clip's active speech level and
    clearly above its noise floor."""
    hop = RATE // 100
    n = clip.size // hop * hop
    db = 10 * np.log10(np.mean(clip[:n].reshape(-1, hop).astype(np.float64) ** 2, axis=1) + 1e-12)
    mask = np.repeat(db > max(entry["active_db"] - 30.0, entry["floor_db"] + 8.0), hop)
    mask = np.concatenate([mask, np.zeros(clip.size - n, bool)])
    count = (clip.size - 1) // FRAME
    if count <= 0:
        return np.zeros(0, np.float32)
    return mask[: count * FRAME].reshape(count, FRAME).mean(axis=1).astype(np.float32)


def reduce_corpus(cache_dir, split, out_path):
    """Band frames of every speech clip of a split, grouped by speaker, into one file."""
    with open(os.path.join(cache_dir, "manifest.json")) as f:
        files = [e for e in json.load(f)["files"]
                 if e["split"] == split and e["role"] in ("speech", "eval-speech") and e["seconds"] >= 0.3]
    bands = BandFrames()
    logs, acts, groups, clean = [], [], [], []
    for e in sorted(files, key=lambda e: (e["group"], e["path"])):
        clip = np.asarray(np.load(e["path"], mmap_mode="r"), np.float32) / 32768.0
        b = bands(clip)
        if b.shape[0] == 0:
            continue
        logs.append(b.astype(np.float16))
        acts.append(frame_activity(clip, e)[: b.shape[0]])
        groups += [e["group"]] * b.shape[0]
        clean += [bool(e.get("clean", False))] * b.shape[0]
    names = sorted(set(groups))
    index = {g: i for i, g in enumerate(names)}
    np.savez(out_path, logs=np.concatenate(logs), activity=np.concatenate(acts),
             group=np.array([index[g] for g in groups], np.int32), clean=np.array(clean),
             names=np.array(names))


def reduce_noise(cache_dir, out_path, seed=7):
    """Band frames of the training noise recordings and of synthetic noise, for mild background noise."""
    with open(os.path.join(cache_dir, "manifest.json")) as f:
        files = [e for e in json.load(f)["files"] if e["split"] == "train" and e["role"] == "noise"]
    bands = BandFrames()
    rng = np.random.default_rng(seed)
    out = []
    for e in files:
        x = np.asarray(np.load(e["path"], mmap_mode="r"), np.float32) / 32768.0
        if x.size > FRAME * 4 and 10 * np.log10(np.mean(x.astype(np.float64) ** 2) + 1e-20) > -70:
            out.append(bands(x / (np.sqrt(np.mean(x.astype(np.float64) ** 2)) + 1e-9)))
    for kind in ("coloured", "hum", "fan", "keyboard") * 3:
        x = synth.GENERATORS[kind](rng, RATE * 20)
        out.append(bands(x / (np.sqrt(np.mean(x.astype(np.float64) ** 2)) + 1e-9)))
    np.save(out_path, np.concatenate(out).astype(np.float16))


# ---------------------------------------------------------------- long-term spectra and the reference

def ltas_db(log_bands, weights=None):
    """Power mean over frames (rows) of band magnitudes given as logs -> dB; weights select frames."""
    p = np.exp(2.0 * np.asarray(log_bands, np.float64))
    w = np.ones(p.shape[0]) if weights is None else np.asarray(weights, np.float64)
    return 10 * np.log10(np.sum(p * w[:, None], axis=0) / max(np.sum(w), 1e-9) + 1e-30)


def level_normalised(db, bands=METRIC_BANDS):
    return db - np.mean(db[..., bands], axis=-1, keepdims=True)


def build_reference(data):
    """Median of the level-normalised long-term spectra of the clean, full-band training speakers."""
    curves, used = [], []
    for g, name in enumerate(data["names"]):
        if any(name.startswith(p) for p in NOT_BALANCED):
            continue
        sel = (data["group"] == g) & data["clean"] & (data["activity"] >= 0.5)
        if sel.sum() < 200:
            continue
        curves.append(level_normalised(ltas_db(data["logs"][sel].astype(np.float32))))
        used.append(str(name))
    curves = np.array(curves)
    median = np.median(curves, axis=0)
    # Speakers far from the others (band-limited or processed despite their source) leave the pool.
    spread = np.mean(np.abs(curves - median), axis=1)
    keep = spread < np.percentile(spread, 80)
    reference = level_normalised(np.median(curves[keep], axis=0))
    return reference, [u for u, k in zip(used, keep) if k]


# ---------------------------------------------------------------- the equaliser's bands (float32 / torch)

def biquad_db(b, a, f, rate=RATE):
    """|H| in dB at frequencies f of biquads with coefficient tensors b, a (..., 3)."""
    w = 2 * math.pi * f / rate
    c1, s1, c2, s2 = torch.cos(w), torch.sin(w), torch.cos(2 * w), torch.sin(2 * w)

    def power(k):
        re = k[..., 0:1] + k[..., 1:2] * c1 + k[..., 2:3] * c2
        im = -(k[..., 1:2] * s1 + k[..., 2:3] * s2)
        return re * re + im * im

    return 10 * torch.log10(power(b) / power(a))


def _shelf_terms(freq, q, gain, rate):
    """Terms both shelf designs share: A, A - 1, A + 1, cos(omega) and beta."""
    A = torch.sqrt(torch.clamp(gain, min=1e-6))
    omega = 2 * math.pi * torch.clamp(freq, min=2.0) / rate
    return A, A - 1, A + 1, torch.cos(omega), torch.sin(omega) * torch.sqrt(A) / q


def low_shelf(freq, q, gain, rate=RATE):
    """The equaliser's low shelf (gain linear), coefficients as the plug-in designs them."""
    A, am, ap, coso, beta = _shelf_terms(freq, q, gain, rate)
    b = torch.stack([A * (ap - am * coso + beta), A * 2 * (am - ap * coso), A * (ap - am * coso - beta)], -1)
    a = torch.stack([ap + am * coso + beta, -2 * (am + ap * coso), ap + am * coso - beta], -1)
    return b, a


def high_shelf(freq, q, gain, rate=RATE):
    A, am, ap, coso, beta = _shelf_terms(freq, q, gain, rate)
    b = torch.stack([A * (ap + am * coso + beta), A * -2 * (am + ap * coso), A * (ap + am * coso - beta)], -1)
    a = torch.stack([ap - am * coso + beta, 2 * (am - ap * coso), ap - am * coso - beta], -1)
    return b, a


def peak(freq, q, gain, rate=RATE):
    A = torch.sqrt(torch.clamp(gain, min=1e-6))
    omega = 2 * math.pi * torch.clamp(freq, min=2.0) / rate
    alpha = torch.sin(omega) / (q * 2)
    c2 = -2 * torch.cos(omega)
    one = torch.ones_like(A)
    b = torch.stack([one + alpha * A, c2, one - alpha * A], -1)
    a = torch.stack([one + alpha / A, c2, one - alpha / A], -1)
    return b, a


def band_settings(p):
    """The analyser's mapping of the band network's nine outputs (..., 9) in [0, 1] -> (gains dB, freqs, qualities),
    each (..., 3), at 48 kHz (frequency factor 1)."""
    gains = 15 * p[..., 0::3] - 15
    freqs = torch.stack([100 + 200 * p[..., 1], 300 + 2700 * p[..., 4], 3000 + 5000 * p[..., 7]], -1)
    quals = torch.stack([0.5 + 0.5 * p[..., 2], 0.5 + 7.5 * p[..., 5], 0.5 + 0.5 * p[..., 8]], -1)
    return gains, freqs, quals


def eq_response_db(p, f=None):
    """Sum of the three bands' responses in dB at the band centres (or f), for outputs p (..., 9)."""
    f = torch.as_tensor(CENTRES if f is None else f, dtype=p.dtype)
    gains, freqs, quals = band_settings(p)
    linear = 10 ** (gains / 20)
    total = 0
    for k, design in enumerate((low_shelf, peak, high_shelf)):
        b, a = design(freqs[..., k], quals[..., k], linear[..., k])
        total = total + biquad_db(b, a, f)
    return total


# ---------------------------------------------------------------- colourings (numpy, dB at the band centres)

def _np_design(design, freq, q, gain_db, f=CENTRES):
    b, a = design(torch.tensor([float(freq)], dtype=torch.float64), torch.tensor([float(q)], dtype=torch.float64),
                  torch.tensor([10 ** (gain_db / 20)], dtype=torch.float64))
    return biquad_db(b, a, torch.as_tensor(f, dtype=torch.float64)).numpy()[0]


def butterworth_db(f, corner, order, high):
    r = (corner / f) if high else (f / corner)
    return -10 * np.log10(1 + r ** (2 * order))


def room_db(rng, f=CENTRES):
    """Colouring of a synthetic room: magnitude of its impulse response averaged over each band, plus modes."""
    h = synth.room_response(rng)
    spectrum = np.abs(np.fft.rfft(h, 65536)) ** 2
    freqs = np.fft.rfftfreq(65536, 1 / RATE)
    edges = np.sqrt(f[:-1] * f[1:])
    edges = np.concatenate([[f[0] * f[0] / edges[0]], edges, [f[-1] * f[-1] / edges[-1]]])
    out = np.array([10 * np.log10(np.mean(spectrum[(freqs >= lo) & (freqs < hi)]) + 1e-12)
                    for lo, hi in zip(edges[:-1], edges[1:])])
    for _ in range(rng.integers(0, 3)):  # low room modes
        out += _np_design(peak, rng.uniform(80, 400), rng.uniform(2, 8), rng.uniform(3, 10), f)
    return out - np.mean(out)


def random_colouring(rng, f=CENTRES, resonance_share=0.0):
    """A realistic deviation from a balanced voice, in dB per band; None-like zeros for a balanced one.
    resonance_share: the share of colourings given a resonance as well, a narrowish mid-band peak of a small room
    or a close microphone (with 0 the draws are as they always were)."""
    out = np.zeros_like(f)
    if rng.random() < 0.12:
        return out, "balanced"
    kinds = []
    if rng.random() < 0.45:
        out += _np_design(low_shelf, rng.uniform(80, 400), rng.uniform(0.5, 1.0), rng.uniform(-12, 12), f)
        kinds.append("lowshelf")
    if rng.random() < 0.45:
        out += _np_design(high_shelf, rng.uniform(1500, 8000), rng.uniform(0.5, 1.0), rng.uniform(-12, 12), f)
        kinds.append("highshelf")
    for _ in range(rng.choice([0, 1, 1, 2])):
        out += _np_design(peak, np.exp(rng.uniform(np.log(150), np.log(7000))), rng.uniform(0.5, 5),
                          rng.uniform(-12, 12), f)
        kinds.append("peak")
    if rng.random() < 0.2:  # proximity effect: close-talking directional microphone
        out += _np_design(low_shelf, rng.uniform(150, 400), 0.7, rng.uniform(4, 12), f)
        kinds.append("proximity")
    if rng.random() < 0.12:  # thin, telephone-like band limits
        out += butterworth_db(f, rng.uniform(200, 500), rng.integers(1, 4), True)
        out += butterworth_db(f, rng.uniform(3000, 6000), rng.integers(1, 4), False)
        kinds.append("telephone")
    if rng.random() < 0.3:
        out += rng.uniform(-4, 4) * np.log2(f / 1000.0)  # dB per octave
        kinds.append("tilt")
    if rng.random() < 0.2:
        out += room_db(rng, f)
        kinds.append("room")
    if resonance_share and rng.random() < resonance_share:
        out += _np_design(peak, np.exp(rng.uniform(np.log(250), np.log(4500))), rng.uniform(0.7, 4),
                          rng.uniform(4, 12) * (1 if rng.random() < 0.75 else -1), f)
        kinds.append("resonance")
    if not kinds:
        return random_colouring(rng, f, resonance_share)
    out = np.maximum(out, -40.0)
    return out - np.mean(out), "+".join(kinds)


# ---------------------------------------------------------------- sequences and targets

def smooth_bands(x, sigma=2.5):
    k = np.arange(-8, 9)
    w = np.exp(-0.5 * (k / sigma) ** 2)
    w /= w.sum()
    padded = np.concatenate([np.repeat(x[..., :1], 8, -1), x, np.repeat(x[..., -1:], 8, -1)], -1)
    return np.apply_along_axis(lambda r: np.convolve(r, w, "valid"), -1, padded)


def correction_target(coloured_ltas, reference, dead_zone=1.0, clamp=True):
    """Attenuation-only correction (dB, 128 bands, max 0, min -15) toward the reference. Unclamped (clamp=False)
    it is what the three bands are fitted to: their own gain limits apply there, and clamping the target first
    would hide the shape below -15 dB that a sum of bands can still follow."""
    t = -smooth_bands(level_normalised(coloured_ltas) - reference)
    t = np.sign(t) * np.maximum(np.abs(t) - dead_zone, 0.0)
    t = t - np.max(t)
    return np.clip(t, -15.0, 0.0) if clamp else t


class SequenceMaker:
    """Sequences of analysed frames (the frames the speech gate lets through) of one speaker with a colouring."""

    def __init__(self, data, noise_logs, reference, seed, inactive_share=0.1, resonance_share=0.0,
                 balanced_share=0.08):
        self.logs = data["logs"]
        self.activity = data["activity"]
        self.group = data["group"]
        self.names = data["names"]
        self.noise = noise_logs
        self.reference = reference
        self.rng = np.random.default_rng(seed)
        self.inactive_share = inactive_share
        self.resonance_share = resonance_share
        self.balanced_share = balanced_share  # of the random draws, voices equalised to the reference
        self.groups = []
        for g in range(len(self.names)):
            rows = np.nonzero(self.group == g)[0]
            if rows.size >= 40 and np.sum(self.activity[rows] >= 0.5) >= 30:
                self.groups.append(rows)
        sizes = np.array([r.size for r in self.groups], np.float64)
        self.p = np.sqrt(sizes) / np.sum(np.sqrt(sizes))

    def draw(self, frames, colouring=None, snr_db=None, level_db=None, strength=1.0):
        """-> features (frames, 128), per-frame speech flags, coloured LTAS (dB), colouring (dB), kind. strength
        scales a random colouring (a curriculum starts with mild ones)."""
        coloured, _, active, colouring, kind = self.draw_pair(frames, colouring, snr_db, level_db, strength,
                                                              uncoloured=False)
        return coloured[0], active, coloured[1], colouring, kind

    def draw_pair(self, frames, colouring=None, snr_db=None, level_db=None, strength=1.0, uncoloured=True):
        """The same speech and noise coloured and as it is -> (features, LTAS dB) of the coloured copy, the same of
        the uncoloured copy (None unless asked for), per-frame speech flags, colouring (dB), kind."""
        rng = self.rng
        rows = self.groups[rng.choice(len(self.groups), p=self.p)]
        start = rng.integers(rows.size)
        picked = []
        i = start
        while len(picked) < frames:
            r = rows[i % rows.size]
            if self.activity[r] >= 0.5 or rng.random() < self.inactive_share:
                picked.append(r)
            i += 1
        picked = np.array(picked)
        speech = self.logs[picked].astype(np.float32)
        active = self.activity[picked] >= 0.5
        if isinstance(colouring, str) or (colouring is None and rng.random() < self.balanced_share):
            # A balanced voice: this stretch of speech equalised to the reference beforehand.
            own = ltas_db(speech[active] if active.any() else speech)
            colouring, kind = -smooth_bands(level_normalised(own) - self.reference), "balanced-voice"
        elif colouring is None:
            colouring, kind = random_colouring(rng, resonance_share=self.resonance_share)
            colouring = colouring * strength
        else:
            kind = "given"
        level = rng.uniform(-25, 10) if level_db is None else level_db  # dB on the clip's own level
        snr = rng.uniform(20, 45) if snr_db is None else snr_db
        n0 = rng.integers(0, self.noise.shape[0] - frames)
        noise = np.exp(2 * self.noise[n0:n0 + frames].astype(np.float32))

        def observed(gain_db):
            """Features and LTAS of the speech with a gain per band, and the noise at the coloured copy's SNR."""
            power = np.exp(2 * (speech + gain_db * (math.log(10) / 20)))
            total = power + noise * noise_scale
            mags = np.sqrt(total).astype(np.float32)
            y = np.log(np.maximum(mags, 1e-30))
            y = np.where(y < feat.EQ_FLOOR, feat.EQ_FLOOR, y)
            features = ((y - feat.EQ_FLOOR) / -feat.EQ_FLOOR).astype(np.float32)
            return features, 10 * np.log10(np.mean(total[active] if active.any() else total, axis=0) + 1e-30)

        power = np.exp(2 * (speech + (colouring[None, :] + level) * (math.log(10) / 20)))
        speech_level = np.mean(power[active].sum(axis=1)) if active.any() else np.mean(power.sum(axis=1))
        noise_scale = speech_level / max(np.mean(noise.sum(axis=1)), 1e-30) * 10 ** (-snr / 10)
        return observed(colouring[None, :] + level), observed(level) if uncoloured else None, active, colouring, kind


# ---------------------------------------------------------------- third-octave spectra

BIN_FREQS = np.arange(FRAME // 2 + 1) * (RATE / FRAME)
THIRD_OCTAVE_CENTRES = 1000.0 * 2.0 ** (np.arange(-10, 10) / 3.0)  # 100 Hz ... 7.9 kHz (IEC 61260 base-two)


def third_octave_matrix():
    """(2049, 20) averaging of bin powers over each third-octave band: a flat spectrum stays flat. A band too
    narrow for a bin centre takes its nearest bin."""
    m = np.zeros((BIN_FREQS.size, THIRD_OCTAVE_CENTRES.size))
    for j, fc in enumerate(THIRD_OCTAVE_CENTRES):
        sel = (BIN_FREQS >= fc * 2 ** (-1 / 6)) & (BIN_FREQS < fc * 2 ** (1 / 6))
        if not sel.any():
            sel = np.abs(BIN_FREQS - fc) == np.min(np.abs(BIN_FREQS - fc))
        m[sel, j] = 1.0 / sel.sum()
    return m


THIRD_OCTAVES = third_octave_matrix()


def bin_power(x):
    """(frames, 2049) power of the analyser's frames (window and input gain as in BandFrames)."""
    window, gain = feat.sqrt_hann(FRAME)
    x = np.asarray(x, np.float32)
    count = (x.size - 1) // FRAME
    if count <= 0:
        return np.zeros((0, FRAME // 2 + 1))
    frames = x[: count * FRAME].reshape(count, FRAME) * gain * window
    return np.abs(np.fft.rfft(frames.astype(np.float64), axis=-1)) ** 2


def third_octave_db(bin_psd):
    return 10 * np.log10(np.asarray(bin_psd) @ THIRD_OCTAVES + 1e-30)


def offset_removed(deviation):
    """A deviation in dB with its median across the bands removed: level changes (make-up, loudness) do not
    count, and a few far-off bands do not shift the rest."""
    return deviation - np.median(deviation, axis=-1, keepdims=True)


def build_bin_reference(cache_dir, speakers, out_path):
    """Per-bin long-term power of the reference speakers (clean, active frames), each level-normalised over
    100 Hz - 8 kHz in dB, median over the speakers: the reference voice balance at any banding."""
    with open(os.path.join(cache_dir, "manifest.json")) as f:
        files = [e for e in json.load(f)["files"] if e["split"] == "train" and e["group"] in speakers
                 and e["role"] in ("speech", "eval-speech") and e["seconds"] >= 0.3 and e.get("clean", False)]
    sums = {g: [np.zeros(FRAME // 2 + 1), 0] for g in speakers}
    for e in files:
        clip = np.asarray(np.load(e["path"], mmap_mode="r"), np.float32) / 32768.0
        p = bin_power(clip)
        act = frame_activity(clip, e)[: p.shape[0]] >= 0.5
        sums[e["group"]][0] += p[act].sum(0)
        sums[e["group"]][1] += int(act.sum())
    band = (BIN_FREQS >= 100) & (BIN_FREQS <= 8000)
    curves = []
    for total, count in sums.values():
        if count:
            db = 10 * np.log10(total / count + 1e-30)
            curves.append(db - db[band].mean())
    reference = np.median(np.array(curves), axis=0)
    np.save(out_path, reference - reference[band].mean())
    return reference


# ---------------------------------------------------------------- the best three-band setting (oracle)

def fit_bands(corrected_deviation, count, penalty=0.0, iterations=250, seed=0):
    """Best outputs p (count, 9) of the band network by direct optimisation. corrected_deviation(p) gives
    (deviation of the corrected spectrum from the reference, offset removed; the response r in dB at the same
    points, offset removed), each (count, points). The objective is the mean absolute deviation (smoothed near
    zero) plus penalty times the mean absolute response, so that a band is used only where it buys more than it
    changes. Several starting points of the peak's frequency avoid its local minima."""
    starts = torch.tensor([0.05, 0.3, 0.55, 0.8, 0.97], dtype=torch.float64)
    r = starts.numel()
    z = torch.zeros(r, count, 9, dtype=torch.float64)
    z[..., 0::3] = 2.0                                 # about -1.8 dB each
    z[..., 4] = torch.logit(starts)[:, None]
    z[..., 5] = -1.0
    z.requires_grad_(True)
    optimiser = torch.optim.Adam([z], lr=0.08)
    for i in range(iterations):
        dev, resp = corrected_deviation(torch.sigmoid(z).reshape(r * count, 9))
        huber = torch.where(dev.abs() < 0.25, dev * dev / 0.5 + 0.125, dev.abs())
        loss_each = huber.mean(-1) + penalty * resp.abs().mean(-1)
        optimiser.zero_grad()
        loss_each.sum().backward()
        optimiser.step()
        if i == iterations * 3 // 4:
            for g in optimiser.param_groups:
                g["lr"] = 0.02
    with torch.no_grad():
        p = torch.sigmoid(z).reshape(r * count, 9)
        dev, resp = corrected_deviation(p)
        loss_each = (dev.abs().mean(-1) + penalty * resp.abs().mean(-1)).reshape(r, count)
        best = torch.argmin(loss_each, dim=0)
        return torch.sigmoid(z)[best, torch.arange(count)].detach()


def mel_deviation(ltas, reference, bands=METRIC_BANDS):
    """corrected_deviation for fit_bands on the analyser's bands: ltas (count, 128) dB."""
    ltas = torch.as_tensor(np.asarray(ltas), dtype=torch.float64)
    ref = torch.as_tensor(np.asarray(reference), dtype=torch.float64)
    sel = torch.as_tensor(bands)

    def f(p):
        reps = p.shape[0] // ltas.shape[0]
        resp = eq_response_db(p)[..., sel]
        dev = (ltas[..., sel] - ref[sel]).repeat(reps, 1) + resp
        return dev - dev.mean(-1, keepdim=True), resp - resp.mean(-1, keepdim=True)
    return f


def third_octave_deviation(bin_psd, bin_reference):
    """corrected_deviation for fit_bands on third-octave bands: bin_psd (count, 2049) long-term bin powers."""
    psd = torch.as_tensor(np.asarray(bin_psd), dtype=torch.float64)
    ref = torch.as_tensor(third_octave_db(10 ** (np.asarray(bin_reference) / 10)), dtype=torch.float64)
    m = torch.as_tensor(THIRD_OCTAVES)
    f = torch.as_tensor(BIN_FREQS[1:], dtype=torch.float64)  # the response is not evaluated at 0 Hz

    def g(p):
        reps = p.shape[0] // psd.shape[0]
        h = eq_response_db(p, f)
        h = torch.cat([h[..., :1], h], -1)
        out = 10 * torch.log10(psd.repeat(reps, 1) * 10 ** (h / 10) @ m + 1e-30)
        dev = out - ref
        resp = 10 * torch.log10(10 ** (h / 10) @ m)
        return dev - dev.median(-1, keepdim=True).values, resp - resp.median(-1, keepdim=True).values
    return g
