"""What the noise-reduction trainer optimises and reports: a differentiable copy of the engine's gain chain, the
losses on the magnitudes it produces, and the validation figures.

Losses (all on the enhanced magnitudes E = gains x noisy against the clean magnitudes S of the whole frame):
    compressed  |E^0.3 - S^0.3|^2, normalised per sequence by the noisy input's compressed energy; with over > 0
                speech taken away (E below S) costs 1 + over times as much as noise left in
    mixed       compressed + the same on linear magnitudes (weighs the loud, speech-dominated bins more)
    logmask     squared error of ln(gain) against ln(clean / noisy) clipped to [floor, 1] (a mask target)
and optionally an intelligibility term: one minus the short-time correlation of third-octave band envelopes
(EnvelopeCorrelation), the quantity the STOI measure averages, and a log-spectral distance term.
"""

import math

import numpy as np
import torch
from scipy import special

from quelmira_tools import features as feat

FFT, HOP, BINS, BANDS = feat.NR_FFT, feat.NR_HOP, feat.NR_BINS, feat.NR_BANDS
FULL_BINS = FFT // 2 + 1
DEFAULT_AMOUNT_DB = 12.0
STRONGEST_AMOUNT_DB = 50.0
GAIN_EXPONENT = math.exp(math.log((60.0 + 50.0) / 150.0) / 0.19) * 11.5 + 0.5
SNR_SCALE_DB, SNR_OFFSET_DB = 22.0, -5.0
TABLE_LOW, TABLE_HIGH, TABLE_POINTS = -60.0, 40.0, 4096


# ---------------------------------------------------------------- the engine's gain chain, differentiable

def lsa_gain_table():
    """G(xi) = xi / (1 + xi) exp(E1(xi) / 2) at the table's points, xi the a-priori SNR (dB) as a ratio."""
    s = TABLE_LOW + (TABLE_HIGH - TABLE_LOW) * np.arange(TABLE_POINTS) / (TABLE_POINTS - 1)
    xi = np.maximum(1e-12, 10.0 ** (s / 10.0))
    return torch.tensor(xi / np.maximum(1e-12, xi + 1.0) * np.exp(0.5 * special.exp1(xi)), dtype=torch.float32)


class EngineGains(torch.nn.Module):
    """Network logits (batch, time, 256) -> bin gains (batch, time, 1025) as the plug-in applies them."""

    def __init__(self, amount_db=DEFAULT_AMOUNT_DB):
        super().__init__()
        self.register_buffer("table", lsa_gain_table())
        self.floor = 10.0 ** (-amount_db / 20.0)
        layout = feat.nr_band_layout()
        self.register_buffer("band_of_bin", torch.tensor([b for b, (_, n) in enumerate(layout) for _ in range(n)]))
        self.top_first = layout[-1][0]

    def snr_db(self, logits):
        p = torch.sigmoid(logits).clamp(1e-7, 1 - 1e-7)
        return SNR_OFFSET_DB + SNR_SCALE_DB * torch.special.ndtri(p)

    def band_gains(self, logits):
        x = self.snr_db(logits)
        position = (x.clamp(TABLE_LOW, TABLE_HIGH) - TABLE_LOW) * ((TABLE_POINTS - 1) / (TABLE_HIGH - TABLE_LOW))
        index = position.detach().floor().clamp(0, TABLE_POINTS - 2)
        frac = position - index
        i = index.long()
        g = self.table[i] * (1 - frac) + self.table[i + 1] * frac
        # below -60 dB the engine gives exactly 0; keep a trickle of gradient so such bands can come back
        return torch.where(x > TABLE_LOW, g, 1e-3 * (g - g.detach()))

    def forward(self, logits, floor=None):
        """floor: the lowest gain as a ratio (default: the amount given at construction)."""
        floor = self.floor if floor is None else floor
        g = self.band_gains(logits)[..., self.band_of_bin] ** GAIN_EXPONENT          # (batch, time, 334)
        g = torch.cat([torch.zeros_like(g[..., :3]), g[..., 3:]], dim=-1)
        # max(g, floor). Below the floor the value is the floor, but the gradient is that of the floor times
        # ln g: with the exponent every ratio below about 0.7 dB lands on the floor, and without a gradient
        # there a band that once fell below it would never come back.
        log_g = torch.log(g + 1e-12)
        g = torch.where(g > floor, g, floor * torch.exp(log_g - log_g.detach()))
        top = g[..., self.top_first:].mean(dim=-1, keepdim=True).clamp(floor, 1.0)
        return torch.cat([g, top.expand(*g.shape[:-1], FULL_BINS - BINS)], dim=-1)


def full_magnitudes(fx, x):
    """(batch, samples) -> (batch, frames, 1025), the engine's framing, window and input gain."""
    frames = fx._frames(x * fx.nr_gain, FFT, HOP) * fx.nr_window
    return torch.fft.rfft(frames, dim=-1).abs()


# ---------------------------------------------------------------- losses

def compressed_loss(enhanced, clean, noisy, c=0.3, over=0.0):
    diff = (enhanced + 1e-9) ** c - (clean + 1e-9) ** c
    err = diff ** 2
    if over:
        err = err + over * torch.relu(-diff) ** 2
    norm = ((noisy + 1e-9) ** (2 * c)).sum(dim=(1, 2)) + 1e-6
    return (err.sum(dim=(1, 2)) / norm).mean()


def linear_loss(enhanced, clean, noisy):
    norm = (noisy ** 2).sum(dim=(1, 2)) + 1e-9
    return (((enhanced - clean) ** 2).sum(dim=(1, 2)) / norm).mean()


def loss_fn(kind, gains, noisy, clean, floor, over=0.0):
    enhanced = gains * noisy
    if kind == "compressed":
        return compressed_loss(enhanced, clean, noisy, over=over)
    if kind == "mixed":
        return compressed_loss(enhanced, clean, noisy, over=over) + linear_loss(enhanced, clean, noisy)
    target = (clean / (noisy + 1e-9)).clamp(floor, 1.0)
    weight = (noisy + 1e-9) ** 0.6
    weight = weight / weight.sum(dim=(1, 2), keepdim=True)
    return (((torch.log(gains) - torch.log(target)) ** 2) * weight).sum(dim=(1, 2)).mean()


def log_spectral_loss(enhanced, clean, dynamic_range_db=60.0):
    """Log-spectral distance in dB / 10 over the band range, on frames within 40 dB of the loudest: the RMS over
    bins of the dB difference, averaged over frames. Bins more than dynamic_range_db below the sequence's loudest
    clean bin count as equally silent, as they do for a listener."""
    e, s = enhanced[..., 3:BINS] ** 2, clean[..., 3:BINS] ** 2
    floor = s.amax(dim=(1, 2), keepdim=True) * 10.0 ** (-dynamic_range_db / 10.0) + 1e-20
    d = torch.log10((s + floor) / (e + floor))
    per_frame = torch.sqrt((d ** 2).mean(-1) + 1e-8)
    energy = s.sum(-1)
    active = (energy > 1e-4 * energy.amax(dim=1, keepdim=True)).float()
    return ((per_frame * active).sum(1) / (active.sum(1) + 1e-9)).mean()


def low_snr_penalty(chain, logits):
    """Keeps the a-priori ratios out of the far tail below -10 dB, where the floor hides them anyway and the
    inverse normal saturates."""
    return 1e-3 * torch.relu(-10.0 - chain.snr_db(logits)).pow(2).mean()


class EnvelopeCorrelation(torch.nn.Module):
    """Mean short-time correlation of third-octave band envelopes (15 bands from 150 Hz) between enhanced and clean
    magnitudes (batch, frames, 1025), per sequence. As in the STOI measure (Taal et al. 2011) the enhanced envelope
    of each segment is scaled to the clean one's norm and clipped 15 dB above it, and segments are about 384 ms
    (18 frames of 21.3 ms); segments where the clean speech is mostly more than 40 dB below its loudest frame are
    left out."""

    def __init__(self, segment=18, stride=3, bands=15, min_hz=150.0, beta_db=-15.0):
        super().__init__()
        f = np.fft.rfftfreq(FFT, 1 / 48000.0)
        k = np.arange(bands)
        lo, hi = min_hz * 2.0 ** ((2 * k - 1) / 6), min_hz * 2.0 ** ((2 * k + 1) / 6)
        matrix = ((f[:, None] >= lo[None]) & (f[:, None] < hi[None])).astype(np.float32)
        self.register_buffer("matrix", torch.from_numpy(matrix))
        self.segment, self.stride = segment, stride
        self.clip = 1 + 10 ** (-beta_db / 20)

    def forward(self, enhanced, clean):
        x = torch.sqrt((clean ** 2) @ self.matrix + 1e-12)
        y = torch.sqrt((enhanced ** 2) @ self.matrix + 1e-12)
        xs = x.unfold(1, self.segment, self.stride)  # (batch, segments, bands, frames)
        ys = y.unfold(1, self.segment, self.stride)
        alpha = xs.norm(dim=-1, keepdim=True) / (ys.norm(dim=-1, keepdim=True) + 1e-9)
        yc = torch.minimum(ys * alpha, xs * self.clip)
        xm = xs - xs.mean(-1, keepdim=True)
        ym = yc - yc.mean(-1, keepdim=True)
        d = (xm * ym).sum(-1) / (xm.norm(dim=-1) * ym.norm(dim=-1) + 1e-9)  # (batch, segments, bands)
        energy = (clean ** 2).sum(-1)
        active = (energy > 1e-4 * energy.amax(dim=1, keepdim=True)).float()
        weight = (active.unfold(1, self.segment, self.stride).mean(-1) > 0.5).float()  # (batch, segments)
        return (d.mean(-1) * weight).sum(1) / (weight.sum(1) + 1e-9)


# ---------------------------------------------------------------- validation figures

def evaluate(model, chain, fx, items, envelope):
    """Per group: spectral SNR of the enhanced magnitudes against the clean ones (dB, and its gain over the
    noisy input), log-spectral distance over the band range on active frames, envelope correlation, and for
    noise-only items the attenuation at the default and the strongest amount."""
    model.eval()
    groups = {}
    strongest = 10.0 ** (-STRONGEST_AMOUNT_DB / 20.0)
    with torch.no_grad():
        for group, noisy, clean in items:
            x = torch.from_numpy(noisy)[None]
            s = torch.from_numpy(clean)[None]
            X, S = full_magnitudes(fx, x), full_magnitudes(fx, s)
            logits = model(fx.nr(x))
            E = chain(logits) * X
            g = groups.setdefault(group, {})
            if group == "noise":
                for key, Y in (("atten", E), ("atten_strongest", chain(logits, strongest) * X)):
                    g.setdefault(key, []).append(10 * math.log10(float((X ** 2).sum())
                                                                 / max(1e-20, float((Y ** 2).sum()))))
                continue
            for key, Y in (("in", X), ("out", E)):
                error = max(1e-20, float(((Y - S) ** 2).sum()))
                g.setdefault("snr_" + key, []).append(10 * math.log10(float((S ** 2).sum()) / error))
                active = (S[0, :, :BINS] ** 2).sum(-1) > 1e-3 * (S[0, :, :BINS] ** 2).sum(-1).max()
                d = 10 * torch.log10((S[0, active, 3:BINS] ** 2 + 1e-10) / (Y[0, active, 3:BINS] ** 2 + 1e-10))
                g.setdefault("lsd_" + key, []).append(float(torch.sqrt((d ** 2).mean(-1)).mean()))
                g.setdefault("env_" + key, []).append(float(envelope(Y, S)[0]))
    model.train()
    figures = {}
    for group, g in groups.items():
        if group == "noise":
            figures["noise_only_attenuation_db"] = round(float(np.median(g["atten"])), 2)
            figures["noise_only_attenuation_strongest_db"] = round(float(np.median(g["atten_strongest"])), 2)
            continue
        figures[group] = {"spectral_snr_gain_db": round(float(np.mean(g["snr_out"]) - np.mean(g["snr_in"])), 2),
                          "spectral_snr_db": round(float(np.mean(g["snr_out"])), 2),
                          "lsd_in_db": round(float(np.mean(g["lsd_in"])), 2),
                          "lsd_out_db": round(float(np.mean(g["lsd_out"])), 2),
                          "envelope_in": round(float(np.mean(g["env_in"])), 4),
                          "envelope_out": round(float(np.mean(g["env_out"])), 4)}
    low = [k for k in ("snr0", "snr5", "snr10") if k in figures]
    figures["score"] = round(float(np.mean([figures[k]["spectral_snr_gain_db"] for k in low])
                                   - 0.5 * np.mean([figures[k]["lsd_out_db"] for k in low])
                                   + 20 * np.mean([figures[k]["envelope_out"] for k in low])), 3)
    return figures
