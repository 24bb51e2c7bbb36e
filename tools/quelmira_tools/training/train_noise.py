#!/usr/bin/python3
"""Trains the noise-reduction network and exports it to models/weights/noise_reduction_network.{f32,json}.

    PYTHONPATH=tools nice /usr/bin/python3 -m quelmira_tools.training.train_noise [--minutes M] [--threads T] [--workers W] [--loss L]

Mixtures are drawn on the fly from the corpus (quelmira_tools.corpus.build): speech with real and synthetic
noise at -5..25 dB and levels from about -42 to 0 dBFS, optional reverberation, noise-only, near-silence with
digital-silence stretches, and clean stretches. Every sequence starts from zero state, as the engine's network
does after a reset, and is long enough for the network's 57-frame reach.

The loss is computed on what the plug-in applies: the network's band values go through a differentiable copy of
the engine's gain chain (probability -> a-priori SNR through the inverse normal, log-spectral-amplitude gain
table, exponent, lowest bins to the floor, floor at the default amount, region above the bands following the top
band), the gains multiply the noisy magnitudes of the whole frame, and the result is compared with the clean
magnitudes. Loss choices (--loss):
    compressed  |E^0.3 - S^0.3|^2, normalised per sequence by the noisy input's compressed energy
    mixed       compressed + the same on linear magnitudes (weighs the loud, speech-dominated bins more)
    logmask     squared error of ln(gain) against ln(clean / noisy) clipped to [floor, 1] (a mask target)

The run checkpoints to <work-dir>/checkpoint.pt every few minutes and resumes from it; at every validation that
improves on the best so far the weights are exported with the validation figures in the manifest.
"""

import argparse
import json
import math
import os
import time

import numpy as np
import torch
from scipy import special

from quelmira_tools import REPO
from quelmira_tools import features as feat
from quelmira_tools.corpus.mixtures import Corpus, MixtureMaker
from quelmira_tools.networks import mirrors
FFT, HOP, BINS, BANDS = feat.NR_FFT, feat.NR_HOP, feat.NR_BINS, feat.NR_BANDS
FULL_BINS = FFT // 2 + 1
DEFAULT_AMOUNT_DB = 12.0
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

    def forward(self, logits):
        g = self.band_gains(logits)[..., self.band_of_bin] ** GAIN_EXPONENT          # (batch, time, 334)
        g = torch.cat([torch.zeros_like(g[..., :3]), g[..., 3:]], dim=-1)
        # max(g, floor). Below the floor the value is the floor, but the gradient is that of the floor times
        # ln g: with the exponent every ratio below about 0.7 dB lands on the floor, and without a gradient
        # there a band that once fell below it would never come back.
        log_g = torch.log(g + 1e-12)
        g = torch.where(g > self.floor, g, self.floor * torch.exp(log_g - log_g.detach()))
        top = g[..., self.top_first:].mean(dim=-1, keepdim=True).clamp(self.floor, 1.0)
        return torch.cat([g, top.expand(*g.shape[:-1], FULL_BINS - BINS)], dim=-1)


def full_magnitudes(fx, x):
    """(batch, samples) -> (batch, frames, 1025), the engine's framing, window and input gain."""
    frames = fx._frames(x * fx.nr_gain, FFT, HOP) * fx.nr_window
    return torch.fft.rfft(frames, dim=-1).abs()


# ---------------------------------------------------------------- data

class Stream(torch.utils.data.IterableDataset):
    def __init__(self, cache_dir, seed, batch, seconds):
        self.cache_dir, self.seed, self.batch, self.seconds = cache_dir, seed, batch, seconds

    def __iter__(self):
        torch.set_num_threads(1)
        info = torch.utils.data.get_worker_info()
        worker = info.id if info else 0
        corpus = Corpus(self.cache_dir, "train")
        maker = MixtureMaker(corpus, self.seconds, seed=self.seed * 1000 + worker + int(time.time()) % 1000)
        rng = np.random.default_rng(self.seed + worker + int(time.time()))
        while True:
            noisy, clean = zip(*[draw(maker, rng) for _ in range(self.batch)])
            yield torch.from_numpy(np.stack(noisy)), torch.from_numpy(np.stack(clean))


def draw(maker, rng, kind=None, snr_db=None, noise_kind=None, lift_db=None):
    """One (noisy, clean) pair; the maker places active speech at -42..-12 dBFS, lifted here by up to 12 dB."""
    kind = kind or rng.choice(["speech+noise", "noise", "silence", "clean"], p=[0.78, 0.12, 0.03, 0.07])
    if kind == "speech+noise" and snr_db is None:
        snr_db = rng.uniform(-5, 25)
    mixture, _, info = maker.draw(kind, snr_db=snr_db, noise_kind=noise_kind)
    speech = info["speech"]
    lift = 10 ** ((lift_db if lift_db is not None else rng.uniform(-2, 12)) / 20)
    mixture = np.clip(mixture * lift, -1, 1).astype(np.float32)
    speech = np.clip(speech * lift, -1, 1).astype(np.float32)
    return mixture, speech


def validation_set(cache_dir, seed, seconds=6.0):
    """Fixed mixtures from the validation speakers and noise recordings."""
    corpus = Corpus(cache_dir, "validation")
    maker = MixtureMaker(corpus, seconds, seed=seed)
    rng = np.random.default_rng(seed)
    items = []
    for snr in (0, 5, 10):
        for _ in range(24):
            items.append(("snr%d" % snr,) + draw(maker, rng, "speech+noise", snr_db=snr))
    for _ in range(24):
        items.append(("noise",) + draw(maker, rng, "noise"))
    return items


# ---------------------------------------------------------------- loss and figures

def compressed_loss(enhanced, clean, noisy, c=0.3):
    err = ((enhanced + 1e-9) ** c - (clean + 1e-9) ** c) ** 2
    norm = ((noisy + 1e-9) ** (2 * c)).sum(dim=(1, 2)) + 1e-6
    return (err.sum(dim=(1, 2)) / norm).mean()


def linear_loss(enhanced, clean, noisy):
    norm = (noisy ** 2).sum(dim=(1, 2)) + 1e-9
    return (((enhanced - clean) ** 2).sum(dim=(1, 2)) / norm).mean()


def loss_fn(kind, gains, noisy, clean, floor):
    enhanced = gains * noisy
    if kind == "compressed":
        return compressed_loss(enhanced, clean, noisy)
    if kind == "mixed":
        return compressed_loss(enhanced, clean, noisy) + linear_loss(enhanced, clean, noisy)
    target = (clean / (noisy + 1e-9)).clamp(floor, 1.0)
    weight = (noisy + 1e-9) ** 0.6
    weight = weight / weight.sum(dim=(1, 2), keepdim=True)
    return (((torch.log(gains) - torch.log(target)) ** 2) * weight).sum(dim=(1, 2)).mean()


def low_snr_penalty(chain, logits):
    """Keeps the a-priori ratios out of the far tail below -10 dB, where the floor hides them anyway and the
    inverse normal saturates."""
    return 1e-3 * torch.relu(-10.0 - chain.snr_db(logits)).pow(2).mean()


def evaluate(model, chain, fx, items):
    """Per group: spectral SNR of the enhanced magnitudes against the clean ones (dB, and its gain over the
    noisy input), log-spectral distance over the band range on active frames, and noise-only attenuation."""
    model.eval()
    groups = {}
    with torch.no_grad():
        for group, noisy, clean in items:
            x = torch.from_numpy(noisy)[None]
            s = torch.from_numpy(clean)[None]
            X, S = full_magnitudes(fx, x), full_magnitudes(fx, s)
            E = chain(model(fx.nr(x))) * X
            g = groups.setdefault(group, {"snr_in": [], "snr_out": [], "lsd_in": [], "lsd_out": [], "atten": []})
            if group == "noise":
                g["atten"].append(10 * math.log10(float((X ** 2).sum()) / max(1e-20, float((E ** 2).sum()))))
                continue
            for key, Y in (("in", X), ("out", E)):
                g["snr_" + key].append(10 * math.log10(float((S ** 2).sum()) / max(1e-20, float(((Y - S) ** 2).sum()))))
                active = (S[0, :, :BINS] ** 2).sum(-1) > 1e-3 * (S[0, :, :BINS] ** 2).sum(-1).max()
                d = 10 * torch.log10((S[0, active, 3:BINS] ** 2 + 1e-10) / (Y[0, active, 3:BINS] ** 2 + 1e-10))
                g["lsd_" + key].append(float(torch.sqrt((d ** 2).mean(-1)).mean()))
    model.train()
    figures = {}
    for group, g in groups.items():
        if group == "noise":
            figures["noise_only_attenuation_db"] = round(float(np.median(g["atten"])), 2)
        else:
            figures[group] = {"spectral_snr_gain_db": round(float(np.mean(g["snr_out"]) - np.mean(g["snr_in"])), 2),
                              "lsd_in_db": round(float(np.mean(g["lsd_in"])), 2),
                              "lsd_out_db": round(float(np.mean(g["lsd_out"])), 2)}
    figures["score"] = round(float(np.mean([figures[k]["spectral_snr_gain_db"] for k in ("snr0", "snr5", "snr10")])
                                   - 0.5 * np.mean([figures[k]["lsd_out_db"] for k in ("snr0", "snr5", "snr10")])), 3)
    return figures


# ---------------------------------------------------------------- run

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cache-dir", default=os.path.expanduser("~/.cache/quelmira2-corpus"))
    parser.add_argument("--work-dir", default=os.path.expanduser("~/.cache/quelmira2-train/noise"))
    parser.add_argument("--output-dir", default=os.path.join(REPO, "models", "weights"))
    parser.add_argument("--seed", type=int, default=20261213)
    parser.add_argument("--minutes", type=float, default=60.0, help="time budget of this sitting")
    parser.add_argument("--schedule-minutes", type=float, default=None,
                        help="length of the whole learning-rate schedule (default: --minutes)")
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--workers", type=int, default=1)
    parser.add_argument("--batch", type=int, default=6)
    parser.add_argument("--seconds", type=float, default=4.0)
    parser.add_argument("--lr", type=float, default=1e-3)
    parser.add_argument("--loss", choices=["compressed", "mixed", "logmask"], default="compressed")
    parser.add_argument("--validate-every", type=int, default=250, help="steps")
    parser.add_argument("--no-export", action="store_true", help="only report the validation figures")
    args = parser.parse_args()
    schedule = (args.schedule_minutes or args.minutes) * 60

    torch.set_num_threads(args.threads)
    torch.set_flush_denormal(True)
    torch.manual_seed(args.seed)
    os.makedirs(args.work_dir, exist_ok=True)
    checkpoint_path = os.path.join(args.work_dir, "checkpoint.pt")

    model = mirrors.NoiseReductionMirror()
    with torch.no_grad():  # start with gentle gains (p about 0.8) rather than at random
        model.output_conv.conv.bias.fill_(1.4)
    optimiser = torch.optim.AdamW(model.parameters(), lr=args.lr, weight_decay=1e-4)
    step, seconds_trained, best, history = 0, 0.0, None, []
    if os.path.exists(checkpoint_path):
        state = torch.load(checkpoint_path)
        model.load_state_dict(state["model"])
        optimiser.load_state_dict(state["optimiser"])
        step, seconds_trained, best, history = state["step"], state["seconds"], state["best"], state["history"]
        print("resumed at step %d (%.0f s trained)" % (step, seconds_trained), flush=True)

    fx = feat.TorchFeatures()
    chain = EngineGains()
    items = validation_set(args.cache_dir, args.seed + 1)
    loader = torch.utils.data.DataLoader(Stream(args.cache_dir, args.seed + step, args.batch, args.seconds),
                                         batch_size=None, num_workers=args.workers, prefetch_factor=6,
                                         persistent_workers=True)
    start, last_checkpoint, frames_seen = time.time(), time.time(), 0
    base_seconds = seconds_trained

    def save_checkpoint():
        torch.save({"model": model.state_dict(), "optimiser": optimiser.state_dict(), "step": step,
                    "seconds": seconds_trained, "best": best, "history": history, "loss": args.loss},
                   checkpoint_path + ".tmp")
        os.replace(checkpoint_path + ".tmp", checkpoint_path)

    for noisy, clean in loader:
        with torch.no_grad():
            inputs = fx.nr(noisy)
            X, S = full_magnitudes(fx, noisy), full_magnitudes(fx, clean)
        logits = model(inputs)
        loss = loss_fn(args.loss, chain(logits), X, S, chain.floor) + low_snr_penalty(chain, logits)
        optimiser.zero_grad()
        loss.backward()
        torch.nn.utils.clip_grad_norm_(model.parameters(), 1.0)
        seconds_trained = base_seconds + time.time() - start
        progress = min(1.0, seconds_trained / schedule)
        for group in optimiser.param_groups:  # warm-up, then cosine decay over the schedule
            group["lr"] = args.lr * (0.05 + 0.95 * 0.5 * (1 + math.cos(math.pi * progress))) * min(1.0, (step + 1) / 150)
        optimiser.step()
        step += 1
        frames_seen += inputs.shape[0] * inputs.shape[1]

        if step % 50 == 0:
            print("step %d loss %.4f  %.0f frames/s" % (step, loss.item(), frames_seen / (time.time() - start)),
                  flush=True)
        out_of_time = time.time() - start > args.minutes * 60
        if step % args.validate_every == 0 or out_of_time:
            figures = evaluate(model, chain, fx, items)
            history.append({"step": step, **figures})
            print(json.dumps(figures), flush=True)
            if best is None or figures["score"] > best["score"]:
                best = {"score": figures["score"], "step": step, "figures": figures}
                torch.save(model.state_dict(), os.path.join(args.work_dir, "best.pt"))
                if not args.no_export:
                    export(model, args, figures, step)
            save_checkpoint()
            last_checkpoint = time.time()
        elif time.time() - last_checkpoint > 180:
            save_checkpoint()
            last_checkpoint = time.time()
        if out_of_time:
            break
    save_checkpoint()
    print("best: %s" % json.dumps(best), flush=True)


def export(model, args, figures, step):
    with open(os.path.join(args.cache_dir, "manifest.json")) as f:
        corpus = json.load(f)
    minutes = {}
    for entry in corpus["files"]:
        if entry["split"] == "train":
            minutes[entry["role"]] = minutes.get(entry["role"], 0.0) + entry["seconds"] / 60
    provenance = {
        "trainer": "tools/quelmira_tools/training/train_noise.py",
        "seed": args.seed,
        "step": step,
        "loss": args.loss,
        "data": {"corpus": "tools/quelmira_tools/corpus/build.py (seed %d), sources in "
                           "tools/quelmira_tools/corpus/CREDITS.md" % corpus["seed"],
                 "training_minutes": {role: round(m, 1) for role, m in minutes.items()},
                 "mixtures": "%.0f s sequences from zero state: speech+noise -5..25 dB (optionally reverberant), "
                             "noise, near-silence with digital silence, clean; levels about -44..0 dBFS; synthetic "
                             "noise from tools/quelmira_tools/corpus/noise.py" % args.seconds},
        "validation": {"set": "6 s mixtures of validation speakers and noise recordings, 24 per group; "
                              "spectral figures at the default amount (12 dB)", **figures},
    }
    mirrors.export_weights(model, args.output_dir, "trained", provenance)
    print("exported weights at step %d" % step, flush=True)


if __name__ == "__main__":
    main()
