"""Network input features exactly as the plug-in computes them, in numpy (reference) and torch (training).

The numpy functions follow the engine's arithmetic step by step (single-precision window and input gain,
magnitudes in single precision, band sums rounded to single precision after each addition) and are what the
feature parity test compares with the engine. The torch functions compute the same quantities in float32 on
batches, for training, and agree with the numpy ones to rounding.

Framing (all three analysers): the window is the square root of the periodic Hann window of N points; samples
are scaled by 2 / sum(window) as they enter; frame j (j = 1, 2, ...) holds pushed samples j*hop - N .. j*hop - 1,
where the analyser was primed with N - hop zeros (overlapping analysers only).
"""

import math

import numpy as np

try:
    import torch
except ImportError:  # the parity golden files can be written and checked without torch
    torch = None

VAD_FFT, VAD_HOP, VAD_BINS, VAD_BANDS, VAD_FLOOR = 1024, 512, 171, 48, -14.0
NR_FFT, NR_HOP, NR_BINS, NR_BANDS, NR_FLOOR = 2048, 1024, 334, 256, -14.0
EQ_FFT, EQ_HOP, EQ_BANDS, EQ_FLOOR = 4096, 4096, 128, -13.0
EQ_SIDE_INPUTS = np.array([0.5174794, 0.30501002, 0.775424, 0.54996735], dtype=np.float32)


# ---------------------------------------------------------------- window and framing

def sqrt_hann(n):
    """The analysis window and the input gain 2 / S, in the engine's precision."""
    i = np.arange(n)
    angle = (np.float32(2) * i.astype(np.float32)) * np.float32(3.1415927) / np.float32(n)
    c = np.cos(angle.astype(np.float32)).astype(np.float32)
    hann = (0.5 - 0.5 * c.astype(np.float64)).astype(np.float32)
    window = np.sqrt(hann).astype(np.float32)
    total = np.float32(0)
    for v in window:  # single-precision sum in index order
        total = np.float32(total + v)
    return window, np.float32(np.float32(2) / total)


def frame_signal(x, n, hop, primed):
    """(channels, samples) float32 -> (channels, frames, n) scaled samples, frames as the analyser takes them.

    A frame is taken only when the sample after it arrives, so the last full frame of the signal is dropped
    exactly as the engine drops it until more input comes."""
    x = np.atleast_2d(np.asarray(x, dtype=np.float32))
    _, gain = sqrt_hann(n)
    scaled = (x * gain).astype(np.float32)
    prime = n - hop if primed else 0
    padded = np.concatenate([np.zeros((x.shape[0], prime), np.float32), scaled], axis=1)
    pushed = x.shape[1]
    count = (pushed - 1) // hop if pushed > 0 else 0  # frame j needs sample j*hop (0-based) to arrive
    starts = [j * hop - n + prime for j in range(1, count + 1)]
    frames = np.stack([padded[:, s:s + n] for s in starts if s >= 0], axis=1) if count else \
        np.zeros((x.shape[0], 0, n), np.float32)
    return frames


def magnitudes(frames, n, bins):
    """Windowed real FFT of each frame; magnitudes of bins 0 .. bins-1 in single precision."""
    window, _ = sqrt_hann(n)
    windowed = (frames * window).astype(np.float32)
    spectrum = np.fft.rfft(windowed.astype(np.float64), axis=-1)[..., :bins]
    re = spectrum.real.astype(np.float32)
    im = spectrum.imag.astype(np.float32)
    return np.sqrt(re * re + im * im).astype(np.float32)


def channel_mean(mags):
    """Per-bin mean over the channel axis 0, summed in channel order in single precision."""
    out = np.zeros(mags.shape[1:], np.float32)
    for c in range(mags.shape[0]):
        out = (out + mags[c]).astype(np.float32)
    return (out / np.float32(mags.shape[0])).astype(np.float32)


def log_normalise(values, floor):
    with np.errstate(divide="ignore", invalid="ignore"):
        v = np.log(values.astype(np.float32)).astype(np.float32)
    v = np.where(np.isfinite(v) & (v >= floor), v, np.float32(floor)).astype(np.float32)
    return ((v - np.float32(floor)) / np.float32(-floor)).astype(np.float32)


# ---------------------------------------------------------------- band tables

def mel(f):
    return 2595.0 * np.log10(1.0 + np.asarray(f, dtype=np.float64) / 700.0)


def vad_band_weights():
    """48 x 171 triangular mel filters from 40 Hz to 8 kHz on bins 46.875 Hz apart, each row summing to 1."""
    edges = mel(40.0) + np.arange(VAD_BANDS + 2) * (mel(8000.0) - mel(40.0)) / (VAD_BANDS + 1)
    m = mel(np.arange(VAD_BINS) * (48000.0 / 1024.0))
    w = np.zeros((VAD_BANDS, VAD_BINS))
    for b in range(VAD_BANDS):
        lo, mid, hi = edges[b], edges[b + 1], edges[b + 2]
        rising = (m > lo) & (m <= mid)
        falling = (m > mid) & (m < hi)
        w[b, rising] = (m[rising] - lo) / (mid - lo)
        w[b, falling] = (hi - m[falling]) / (hi - mid)
        w[b] /= w[b].sum()
    return w.astype(np.float32)


def eq_band_weights():
    """128 x 2049 triangular mel filters from 80 Hz to 8 kHz on bins 11.71875 Hz apart, rows summing to 1."""
    points = mel(80.0) + np.arange(EQ_BANDS + 2) * (mel(8000.0) - mel(80.0)) / (EQ_BANDS + 1)
    m = mel(np.arange(EQ_FFT // 2 + 1) * (48000.0 / 4096.0))
    w = np.zeros((EQ_BANDS, m.size))
    for j in range(EQ_BANDS):
        up = (m - points[j]) / (points[j + 1] - points[j])
        down = (points[j + 2] - m) / (points[j + 2] - points[j + 1])
        w[j] = np.maximum(0.0, np.minimum(up, down))
        w[j] /= w[j].sum()
    return w  # double precision, as the engine may hold it


def nr_band_layout():
    """(first bin, bin count) of each of the 256 bands over bins 0 .. 333."""
    layout = [(b, 1) for b in range(210)]
    layout += [(210 + 2 * (b - 210), 2) for b in range(210, 240)]
    layout += [(270 + 4 * (b - 240), 4) for b in range(240, 256)]
    return layout


def nr_band_matrix():
    m = np.zeros((NR_BANDS, NR_BINS), np.float32)
    for b, (first, count) in enumerate(nr_band_layout()):
        m[b, first:first + count] = 1.0 / count
    return m


def weighted_bands(spectrum, weights, double_products=True):
    """Band sums in ascending bin order, the running sum rounded to single precision after every addition."""
    out = np.zeros(spectrum.shape[:-1] + (weights.shape[0],), np.float32)
    for b in range(weights.shape[0]):
        nz = np.nonzero(weights[b])[0]
        total = np.zeros(spectrum.shape[:-1], np.float32)
        for k in nz:
            if double_products:
                total = (total.astype(np.float64) + spectrum[..., k].astype(np.float64) * float(weights[b, k])) \
                    .astype(np.float32)
            else:
                total = (total + spectrum[..., k] * np.float32(weights[b, k])).astype(np.float32)
        out[..., b] = total
    return out


# ---------------------------------------------------------------- reference features (numpy)

def vad_features(x, extra_zeros=0):
    """(channels, samples) at 48 kHz -> (frames, 48) normalised voice-activity features and the frames'
    channel-mean spectra (frames, 171). extra_zeros: zeros pushed after priming (the processor pushes 256)."""
    x = np.atleast_2d(np.asarray(x, np.float32))
    if extra_zeros:
        x = np.concatenate([np.zeros((x.shape[0], extra_zeros), np.float32), x], axis=1)
    frames = frame_signal(x, VAD_FFT, VAD_HOP, primed=True)
    mean = channel_mean(magnitudes(frames, VAD_FFT, VAD_BINS))
    return log_normalise(weighted_bands(mean, vad_band_weights()), VAD_FLOOR), mean


def nr_features(x):
    """(channels, samples) at 48 kHz -> (frames, 256) normalised noise-reduction band values."""
    frames = frame_signal(x, NR_FFT, NR_HOP, primed=True)
    mean = channel_mean(magnitudes(frames, NR_FFT, NR_BINS))
    bands = np.zeros(mean.shape[:-1] + (NR_BANDS,), np.float32)
    for b, (first, count) in enumerate(nr_band_layout()):
        total = np.zeros(mean.shape[:-1], np.float32)
        for k in range(first, first + count):
            total = (total + mean[..., k]).astype(np.float32)
        bands[..., b] = (total / np.float32(count)).astype(np.float32)
    return log_normalise(bands, NR_FLOOR), mean


def eq_features(x):
    """(channels, samples) at 48 kHz -> (frames, 128) normalised equaliser band values (no overlap)."""
    frames = frame_signal(x, EQ_FFT, EQ_HOP, primed=False)
    mean = channel_mean(magnitudes(frames, EQ_FFT, EQ_FFT // 2 + 1))
    return log_normalise(weighted_bands(mean, eq_band_weights(), double_products=True), EQ_FLOOR), mean


# ---------------------------------------------------------------- training features (torch, float32)

class TorchFeatures:
    """Batched float32 features for training; mono input (batch, samples) at 48 kHz."""

    def __init__(self, device="cpu"):
        w, gain = sqrt_hann(VAD_FFT)
        self.vad_window = torch.from_numpy(w).to(device)
        self.vad_gain = float(gain)
        self.vad_weights = torch.from_numpy(vad_band_weights().T.copy()).to(device)  # 171 x 48
        w, gain = sqrt_hann(NR_FFT)
        self.nr_window = torch.from_numpy(w).to(device)
        self.nr_gain = float(gain)
        self.nr_matrix = torch.from_numpy(nr_band_matrix().T.copy()).to(device)  # 334 x 256

    @staticmethod
    def _frames(x, n, hop):
        """(batch, samples) -> (batch, frames, n), primed with n - hop zeros like the engine."""
        padded = torch.nn.functional.pad(x, (n - hop, 0))
        count = (x.shape[1] - 1) // hop
        return padded[:, : count * hop + n - hop].unfold(1, n, hop)[:, :count]

    def vad_magnitudes(self, x):
        frames = self._frames(x * self.vad_gain, VAD_FFT, VAD_HOP) * self.vad_window
        return torch.fft.rfft(frames, dim=-1)[..., :VAD_BINS].abs()

    def vad(self, x):
        """(batch, samples) -> (batch, frames, 48)."""
        bands = self.vad_magnitudes(x) @ self.vad_weights
        return (torch.clamp(torch.log(torch.clamp(bands, min=1e-30)), min=VAD_FLOOR) - VAD_FLOOR) / -VAD_FLOOR

    def nr_magnitudes(self, x):
        frames = self._frames(x * self.nr_gain, NR_FFT, NR_HOP) * self.nr_window
        return torch.fft.rfft(frames, dim=-1)[..., :NR_BINS].abs()

    def nr(self, x):
        bands = self.nr_magnitudes(x) @ self.nr_matrix
        return (torch.clamp(torch.log(torch.clamp(bands, min=1e-30)), min=NR_FLOOR) - NR_FLOOR) / -NR_FLOOR


def frame_energy_db(x, n=VAD_FFT, hop=VAD_HOP):
    """Mean-square level in dB of each analysis frame (the same framing as vad_features), numpy."""
    x = np.asarray(x, np.float32)[None]
    prime = n - hop
    padded = np.concatenate([np.zeros((1, prime), np.float32), x], axis=1)
    count = (x.shape[1] - 1) // hop
    idx = np.arange(count)[:, None] * hop + np.arange(n)[None, :]
    frames = padded[0][idx]
    return 10 * np.log10(np.mean(frames.astype(np.float64) ** 2, axis=1) + 1e-20)


def _self_check():
    w = vad_band_weights()
    assert np.count_nonzero(w) == 330, np.count_nonzero(w)
    assert math.isclose(w[0, 1], 0.2328, abs_tol=1e-4) and math.isclose(w[47, 162], 0.1072, abs_tol=1e-4)
    e = eq_band_weights()
    assert math.isclose(e[0, 7], 0.10265, abs_tol=1e-5) and np.nonzero(e[127])[0][[0, -1]].tolist() == [656, 682]


_self_check()
