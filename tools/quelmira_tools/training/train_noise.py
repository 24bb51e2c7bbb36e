#!/usr/bin/python3
"""Trains the noise-reduction network and exports it to models/weights/noise_reduction_network.{f32,json}.

    PYTHONPATH=tools nice /usr/bin/python3 -m quelmira_tools.training.train_noise [--minutes M] [--threads T]
        [--workers W] [--loss L] [--over X] [--envelope-weight W] [--recipe R] [--init-weights DIR]

Mixtures are drawn on the fly from the corpus (quelmira_tools.corpus.build): speech with real and synthetic
noise, levels from about -44 to 0 dBFS, optional reverberation, noise-only, near-silence with digital-silence
stretches, and clean stretches. Every sequence starts from zero state, as the engine's network does after a
reset, and is long enough for the network's 57-frame reach. Three data recipes (--recipe):
    first   noisy speech at -5..25 dB, 7 % clean, a quarter reverberant, the first noise mix
    second  a third of the noisy speech at 15..40 dB and 15 % clean (so clean speech is left alone), a third
            reverberant, a quarter of the clips band-limited, the wider noise mix with weather, traffic, engines
            and level-modulated noise, and the training-only noise and music recordings
    third   the second with more of the hardest mixtures: a quarter of the noisy speech at 15..40 dB, and of the
            rest three in ten at -5..5 dB (about two fifths of the noisy speech below 5 dB instead of one fifth)

The loss is computed on what the plug-in applies (quelmira_tools.training.noise_objective): the network's band
values go through a differentiable copy of the engine's gain chain, the gains multiply the noisy magnitudes of
the whole frame, and the result is compared with the clean magnitudes. --strongest-share trains that share of
the batches with the floor of the strongest amount, so the gains below the default floor are trained too.

A run can start from committed weights (--init-weights models/weights) instead of the untrained start. It
checkpoints to <work-dir>/checkpoint.pt every few minutes and resumes from it; every validation keeps a snapshot
in <work-dir>/snapshots, and one that improves on the best so far is exported (unless --no-export) with the
validation figures and those of the starting weights on the same mixtures in the manifest. --export-snapshot
exports a snapshot chosen through the plug-in afterwards, or the mean of several (named in the manifest).
"""

import argparse
import hashlib
import json
import math
import os
import re
import time

import numpy as np
import torch

from quelmira_tools import REPO
from quelmira_tools import features as feat
from quelmira_tools.corpus.mixtures import NOISE_MIX, WIDE_NOISE_MIX, Corpus, MixtureMaker
from quelmira_tools.networks import mirrors
from quelmira_tools.training import noise_objective as objective

# Mixture kinds (speech+noise, noise, silence, clean), share of noisy speech drawn at 15..40 dB and share of the
# rest drawn at -5..5 dB instead of -5..25 dB, reverberant and two-noise shares, share of band-limited clips, noise
# kinds, training-only recordings.
RECIPES = {
    "first": {"kinds": (0.78, 0.12, 0.03, 0.07), "high_snr": 0.0, "low_snr": 0.0, "reverb": 0.25,
              "second_noise": 0.25, "band_limit": 0.0, "noise_mix": NOISE_MIX, "train_only_sources": False},
    "second": {"kinds": (0.72, 0.10, 0.03, 0.15), "high_snr": 0.35, "low_snr": 0.0, "reverb": 0.35,
               "second_noise": 0.35, "band_limit": 0.25, "noise_mix": WIDE_NOISE_MIX, "train_only_sources": True},
}
RECIPES["third"] = dict(RECIPES["second"], high_snr=0.25, low_snr=0.3)


# ---------------------------------------------------------------- data

def training_corpus(cache_dir, recipe):
    corpus = Corpus(cache_dir, "train")
    if not recipe["train_only_sources"]:
        corpus.noise = [e for e in corpus.noise if not e.get("train_only")]
        corpus.music = [e for e in corpus.music if not e.get("train_only")]
    return corpus


class Stream(torch.utils.data.IterableDataset):
    def __init__(self, cache_dir, seed, batch, seconds, recipe):
        self.cache_dir, self.seed, self.batch, self.seconds, self.recipe = cache_dir, seed, batch, seconds, recipe

    def __iter__(self):
        torch.set_num_threads(1)
        info = torch.utils.data.get_worker_info()
        worker = info.id if info else 0
        recipe = RECIPES[self.recipe]
        maker = MixtureMaker(training_corpus(self.cache_dir, recipe), self.seconds,
                             seed=self.seed * 1000 + worker + int(time.time()) % 1000,
                             band_limit=recipe["band_limit"], noise_mix=recipe["noise_mix"])
        rng = np.random.default_rng(self.seed + worker + int(time.time()))
        while True:
            noisy, clean = zip(*[draw(maker, rng, recipe=recipe) for _ in range(self.batch)])
            yield torch.from_numpy(np.stack(noisy)), torch.from_numpy(np.stack(clean))


def draw(maker, rng, kind=None, snr_db=None, noise_kind=None, lift_db=None, recipe=RECIPES["first"]):
    """One (noisy, clean) pair; the maker places active speech at -42..-12 dBFS, lifted here by up to 12 dB."""
    kind = kind or rng.choice(["speech+noise", "noise", "silence", "clean"], p=recipe["kinds"])
    if kind == "speech+noise" and snr_db is None:
        if recipe["high_snr"] and rng.random() < recipe["high_snr"]:
            snr_db = rng.uniform(15, 40)
        elif recipe["low_snr"] and rng.random() < recipe["low_snr"]:
            snr_db = rng.uniform(-5, 5)
        else:
            snr_db = rng.uniform(-5, 25)
    mixture, _, info = maker.draw(kind, snr_db=snr_db, noise_kind=noise_kind, reverb=recipe["reverb"],
                                  second_noise=recipe["second_noise"])
    speech = info["speech"]
    lift = 10 ** ((lift_db if lift_db is not None else rng.uniform(-2, 12)) / 20)
    mixture = np.clip(mixture * lift, -1, 1).astype(np.float32)
    speech = np.clip(speech * lift, -1, 1).astype(np.float32)
    return mixture, speech


def validation_set(cache_dir, seed, seconds=6.0):
    """Fixed mixtures from the validation speakers and noise recordings: 24 per input SNR of 0, 5 and 10 dB and
    noise-only, then 24 at 20 dB and 12 clean (drawn after the others, so those stay as they were)."""
    corpus = Corpus(cache_dir, "validation")
    maker = MixtureMaker(corpus, seconds, seed=seed)
    rng = np.random.default_rng(seed)
    items = []
    for snr in (0, 5, 10):
        for _ in range(24):
            items.append(("snr%d" % snr,) + draw(maker, rng, "speech+noise", snr_db=snr))
    for _ in range(24):
        items.append(("noise",) + draw(maker, rng, "noise"))
    for _ in range(24):
        items.append(("snr20",) + draw(maker, rng, "speech+noise", snr_db=20))
    for _ in range(12):
        items.append(("clean",) + draw(maker, rng, "clean"))
    return items


# ---------------------------------------------------------------- run

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cache-dir", default=os.path.expanduser("~/.cache/quelmira2-corpus"))
    parser.add_argument("--work-dir", default=os.path.expanduser("~/.cache/quelmira2-train/noise"))
    parser.add_argument("--output-dir", default=os.path.join(REPO, "models", "weights"))
    parser.add_argument("--init-weights", default=None,
                        help="start from the weights in this directory (e.g. models/weights) instead of untrained")
    parser.add_argument("--seed", type=int, default=20261213)
    parser.add_argument("--minutes", type=float, default=60.0, help="time budget of this sitting")
    parser.add_argument("--schedule-minutes", type=float, default=None,
                        help="length of the whole learning-rate schedule (default: --minutes)")
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--workers", type=int, default=1)
    parser.add_argument("--batch", type=int, default=6)
    parser.add_argument("--seconds", type=float, default=4.0)
    parser.add_argument("--lr", type=float, default=1e-3)
    parser.add_argument("--warmup-steps", type=int, default=150)
    parser.add_argument("--recipe", choices=sorted(RECIPES), default="first")
    parser.add_argument("--loss", choices=["compressed", "mixed", "logmask"], default="compressed")
    parser.add_argument("--over", type=float, default=0.0,
                        help="extra cost of speech taken away in the compressed loss (0: symmetric)")
    parser.add_argument("--envelope-weight", type=float, default=0.0, help="weight of the intelligibility term")
    parser.add_argument("--lsd-weight", type=float, default=0.0, help="weight of the log-spectral distance term")
    parser.add_argument("--strongest-share", type=float, default=0.0,
                        help="share of batches trained with the floor of the strongest amount")
    parser.add_argument("--validate-every", type=int, default=250, help="steps")
    parser.add_argument("--no-export", action="store_true", help="only report the validation figures")
    parser.add_argument("--export-snapshot", nargs="+", default=None, metavar="PT",
                        help="export this saved state (e.g. a snapshot chosen through the plug-in), or the mean "
                             "of several, with its validation figures and those of --init-weights, then stop")
    parser.add_argument("--note", default=None, help="a line for the manifest on how the exported state came about")
    args = parser.parse_args()
    if args.export_snapshot:
        export_snapshot(args)
        return
    schedule = (args.schedule_minutes or args.minutes) * 60

    torch.set_num_threads(args.threads)
    torch.set_flush_denormal(True)
    torch.manual_seed(args.seed)
    os.makedirs(os.path.join(args.work_dir, "snapshots"), exist_ok=True)
    checkpoint_path = os.path.join(args.work_dir, "checkpoint.pt")

    model = mirrors.NoiseReductionMirror()
    if args.init_weights:
        mirrors.import_weights(model, args.init_weights)
    else:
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
    chain = objective.EngineGains()
    envelope = objective.EnvelopeCorrelation()
    strongest_floor = 10.0 ** (-objective.STRONGEST_AMOUNT_DB / 20.0)
    items = validation_set(args.cache_dir, args.seed + 1)
    if step == 0:  # the starting weights' figures on the same mixtures, for the manifest
        history.append({"step": 0, **objective.evaluate(model, chain, fx, items, envelope)})
        print(json.dumps(history[-1]), flush=True)
    loader = torch.utils.data.DataLoader(Stream(args.cache_dir, args.seed + step, args.batch, args.seconds,
                                                args.recipe),
                                         batch_size=None, num_workers=args.workers, prefetch_factor=6,
                                         persistent_workers=True)
    rng = np.random.default_rng(args.seed + step)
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
            X, S = objective.full_magnitudes(fx, noisy), objective.full_magnitudes(fx, clean)
        floor = strongest_floor if args.strongest_share and rng.random() < args.strongest_share else chain.floor
        logits = model(inputs)
        gains = chain(logits, floor)
        loss = objective.loss_fn(args.loss, gains, X, S, floor, args.over) + objective.low_snr_penalty(chain, logits)
        if args.envelope_weight:
            loss = loss + args.envelope_weight * (1 - envelope(gains * X, S)).mean()
        if args.lsd_weight:
            loss = loss + args.lsd_weight * objective.log_spectral_loss(gains * X, S)
        optimiser.zero_grad()
        loss.backward()
        torch.nn.utils.clip_grad_norm_(model.parameters(), 1.0)
        seconds_trained = base_seconds + time.time() - start
        progress = min(1.0, seconds_trained / schedule)
        for group in optimiser.param_groups:  # warm-up, then cosine decay over the schedule
            group["lr"] = args.lr * (0.05 + 0.95 * 0.5 * (1 + math.cos(math.pi * progress))) \
                * min(1.0, (step + 1) / args.warmup_steps)
        optimiser.step()
        step += 1
        frames_seen += inputs.shape[0] * inputs.shape[1]

        if step % 50 == 0:
            print("step %d loss %.4f  %.0f frames/s" % (step, loss.item(), frames_seen / (time.time() - start)),
                  flush=True)
        out_of_time = time.time() - start > args.minutes * 60
        if step % args.validate_every == 0 or out_of_time:
            figures = objective.evaluate(model, chain, fx, items, envelope)
            history.append({"step": step, **figures})
            print(json.dumps(history[-1]), flush=True)
            torch.save(model.state_dict(), os.path.join(args.work_dir, "snapshots", "step%06d.pt" % step))
            if best is None or figures["score"] > best["score"]:
                best = {"score": figures["score"], "step": step, "figures": figures}
                torch.save(model.state_dict(), os.path.join(args.work_dir, "best.pt"))
                if not args.no_export:
                    export(model, args, figures, step, history[0] if history[0]["step"] == 0 else None)
            save_checkpoint()
            last_checkpoint = time.time()
        elif time.time() - last_checkpoint > 180:
            save_checkpoint()
            last_checkpoint = time.time()
        if out_of_time:
            break
    save_checkpoint()
    print("best: %s" % json.dumps(best), flush=True)


def export_snapshot(args):
    torch.set_num_threads(args.threads)
    torch.set_flush_denormal(True)
    fx, chain, envelope = feat.TorchFeatures(), objective.EngineGains(), objective.EnvelopeCorrelation()
    items = validation_set(args.cache_dir, args.seed + 1)
    model = mirrors.NoiseReductionMirror()
    start_figures = None
    if args.init_weights:
        mirrors.import_weights(model, args.init_weights)
        start_figures = {"step": 0, **objective.evaluate(model, chain, fx, items, envelope)}
    paths = args.export_snapshot
    model.load_state_dict(mirrors.mean_state([torch.load(path) for path in paths]))
    # Scored as it will ship, so the manifest's figures and the next export's figures for its start agree.
    mirrors.round_to_plugin_precision(model)
    figures = objective.evaluate(model, chain, fx, items, envelope)
    print(json.dumps({"start": start_figures, "snapshot": figures}), flush=True)
    if len(paths) == 1:  # one snapshot: its step, from the name the trainer saved it under
        named = re.fullmatch(r"step(\d+)\.pt", os.path.basename(paths[0]))
        step, snapshots = int(named.group(1)) if named else None, None
    else:  # a mean has no one step: the manifest names its snapshots, relative to the runs' folder
        runs_dir = os.path.dirname(os.path.abspath(args.work_dir))
        step, snapshots = None, [os.path.relpath(path, runs_dir) for path in paths]
    export(model, args, figures, step, start_figures, snapshots)


def export(model, args, figures, step, start_figures, snapshots=None):
    """Writes the weights with their provenance: data, seed, commit (by the exporter), settings, the validation
    figures and those of the starting weights on the same mixtures."""
    with open(os.path.join(args.cache_dir, "manifest.json")) as f:
        corpus = json.load(f)
    recipe = RECIPES[args.recipe]
    minutes = {}
    for entry in corpus["files"]:
        if entry["split"] == "train" and (recipe["train_only_sources"] or not entry.get("train_only")):
            minutes[entry["role"]] = minutes.get(entry["role"], 0.0) + entry["seconds"] / 60
    start = {"weights": "untrained start"}
    if args.init_weights:
        with open(os.path.join(args.init_weights, model.network + ".f32"), "rb") as f:
            start = {"weights": "warm start from %s (sha256 %s)" % (os.path.relpath(args.init_weights, REPO),
                                                                   hashlib.sha256(f.read()).hexdigest())}
    provenance = {
        "trainer": "tools/quelmira_tools/training/train_noise.py",
        "seed": args.seed,
        "step": step,
        "loss": args.loss,
        "settings": {"recipe": args.recipe, "over": args.over, "envelope_weight": args.envelope_weight,
                     "lsd_weight": args.lsd_weight,
                     "strongest_share": args.strongest_share, "lr": args.lr, "batch": args.batch},
        "data": {"corpus": "tools/quelmira_tools/corpus/build.py (seed %d), sources in "
                           "tools/quelmira_tools/corpus/CREDITS.md" % corpus["seed"],
                 "training_minutes": {role: round(m, 1) for role, m in minutes.items()},
                 "mixtures": "%.0f s sequences from zero state, recipe '%s' (see the trainer); levels about "
                             "-44..0 dBFS; synthetic noise from tools/quelmira_tools/corpus/noise.py"
                             % (args.seconds, args.recipe)},
        "validation": {"set": "6 s mixtures of validation speakers and noise recordings, 24 per group (12 clean); "
                              "spectral figures at the default amount (12 dB)", **figures},
    }
    if snapshots:
        provenance["mean_of_snapshots"] = snapshots
    if args.note:
        provenance["note"] = args.note
    if start_figures:
        start["validation"] = {k: v for k, v in start_figures.items() if k != "step"}
    provenance["start"] = start
    mirrors.export_weights(model, args.output_dir, "trained", provenance)
    print("exported weights at step %s" % step, flush=True)


if __name__ == "__main__":
    main()
