#!/usr/bin/python3
"""Trains the noise-reduction network and exports it to <output-dir>/noise_reduction_network.{f32,json}.

    nice /usr/bin/python3 tools/training/train_noise_reduction.py [--minutes M] [--threads T] [--warm-start]

The engine reads the network's value p for a band as a probability and turns it into an a-priori SNR in dB,
x = 22 sqrt(2) erfinv(2p - 1) - 5, before the gain rule. The target for a band is therefore the p whose x is the
band's true a-priori SNR in the mixture, p = (1 + erf((snr_db + 5) / (22 sqrt 2))) / 2, with the SNR measured
from the clean speech and the noise in the engine's band layout (same framing as the network input). The loss
is the binary cross-entropy against these soft targets. Only speech screened as clean serves as target.

Checkpoints go to <work-dir>/checkpoint.pt (resumed when present); the best weights by validation loss are
exported to --output-dir; publish them to models/weights with --publish once a run has been judged.
"""

import argparse
import json
import math
import os
import sys
import time

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import features as feat  # noqa: E402
import mirrors  # noqa: E402
from mixtures import Corpus, MixtureMaker  # noqa: E402

REPO = mirrors.REPO
SNR_MEAN_DB, SNR_SCALE_DB = -5.0, 22.0


def clean_corpus(cache_dir, split):
    corpus = Corpus(cache_dir, split)
    corpus.speech = [f for f in corpus.speech if f.get("clean")]
    return corpus


class Stream(torch.utils.data.IterableDataset):
    def __init__(self, cache_dir, seed, batch, seconds):
        self.cache_dir, self.seed, self.batch, self.seconds = cache_dir, seed, batch, seconds

    def __iter__(self):
        info = torch.utils.data.get_worker_info()
        worker = info.id if info else 0
        maker = MixtureMaker(clean_corpus(self.cache_dir, "train"), self.seconds,
                             seed=self.seed * 1000 + worker + int(time.time()) % 1000)
        while True:
            yield draw_batch(maker, self.batch)


def draw_batch(maker, batch, snr_db=None):
    noisy, speech = [], []
    for _ in range(batch):
        kind = "speech+noise" if maker.rng.random() < 0.9 or snr_db is not None else "noise"
        x, _, info = maker.draw(kind, snr_db=snr_db)
        noisy.append(x)
        speech.append(info["speech"])
    return torch.from_numpy(np.stack(noisy)), torch.from_numpy(np.stack(speech).astype(np.float32))


def targets(fx, noisy, speech):
    """Soft targets (batch, frames, 256) from the true band SNRs of the mixture."""
    noise = noisy - speech
    s = fx.nr_magnitudes(speech) ** 2 @ fx.nr_matrix
    n = fx.nr_magnitudes(noise) ** 2 @ fx.nr_matrix
    snr_db = torch.clamp(10 * torch.log10((s + 1e-12) / (n + 1e-12)), -60.0, 40.0)
    return 0.5 * (1 + torch.erf((snr_db - SNR_MEAN_DB) / (SNR_SCALE_DB * math.sqrt(2)))), snr_db


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cache-dir", default=os.path.expanduser("~/.cache/quelmira2-corpus"))
    parser.add_argument("--work-dir", default=os.path.expanduser("~/.cache/quelmira2-train/noise_reduction"))
    parser.add_argument("--output-dir", default=os.path.expanduser("~/.cache/quelmira2-train/noise_reduction/export"))
    parser.add_argument("--seed", type=int, default=20261214)
    parser.add_argument("--minutes", type=float, default=120.0)
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--batch", type=int, default=8)
    parser.add_argument("--seconds", type=float, default=3.0)
    parser.add_argument("--lr", type=float, default=1e-3)
    parser.add_argument("--validate-every", type=int, default=500)
    parser.add_argument("--warm-start", action="store_true", help="start from the weights in --output-dir")
    parser.add_argument("--publish", metavar="DIR", help="copy the best exported weights to DIR and stop")
    args = parser.parse_args()

    torch.set_num_threads(args.threads)
    torch.set_flush_denormal(True)
    torch.manual_seed(args.seed)
    os.makedirs(args.work_dir, exist_ok=True)
    os.makedirs(args.output_dir, exist_ok=True)
    checkpoint_path = os.path.join(args.work_dir, "checkpoint.pt")

    model = mirrors.NoiseReductionMirror()
    if args.publish:
        state = torch.load(checkpoint_path)
        mirrors.import_weights(model, args.output_dir)
        args.output_dir = args.publish
        export(model, args, state["best"]["figures"], state["best"]["step"])
        return

    optimiser = torch.optim.AdamW(model.parameters(), lr=args.lr, weight_decay=1e-4)
    step, best = 0, None
    if os.path.exists(checkpoint_path):
        state = torch.load(checkpoint_path)
        model.load_state_dict(state["model"])
        optimiser.load_state_dict(state["optimiser"])
        step, best = state["step"], state["best"]
        print("resumed at step %d" % step, flush=True)
    elif args.warm_start:
        mirrors.import_weights(model, args.output_dir)

    fx = feat.TorchFeatures()
    maker = MixtureMaker(clean_corpus(args.cache_dir, "validation"), args.seconds, seed=args.seed + 1)
    validation = [draw_batch(maker, 4, snr_db=snr) for snr in (0, 5, 10, 20) for _ in range(4)]
    loader = torch.utils.data.DataLoader(Stream(args.cache_dir, args.seed, args.batch, args.seconds),
                                         batch_size=None, num_workers=args.workers, prefetch_factor=4,
                                         persistent_workers=True)
    bce = torch.nn.BCEWithLogitsLoss()
    start, last_checkpoint, frames = time.time(), time.time(), 0

    def save():
        torch.save({"model": model.state_dict(), "optimiser": optimiser.state_dict(), "step": step, "best": best},
                   checkpoint_path + ".tmp")
        os.replace(checkpoint_path + ".tmp", checkpoint_path)

    def validate():
        model.eval()
        losses, errors = [], []
        with torch.no_grad():
            for noisy, speech in validation:
                p, snr = targets(fx, noisy, speech)
                logits = model(fx.nr(noisy))
                losses.append(bce(logits, p).item())
                q = torch.sigmoid(logits).clamp(1e-6, 1 - 1e-6)
                estimate = SNR_SCALE_DB * math.sqrt(2) * torch.erfinv(2 * q - 1) + SNR_MEAN_DB
                errors.append(torch.mean(torch.abs(estimate - snr)).item())
        model.train()
        return {"loss": round(float(np.mean(losses)), 5), "snr_error_db": round(float(np.mean(errors)), 2)}

    for noisy, speech in loader:
        with torch.no_grad():
            x = fx.nr(noisy)
            p, _ = targets(fx, noisy, speech)
        loss = bce(model(x), p)
        optimiser.zero_grad()
        loss.backward()
        torch.nn.utils.clip_grad_norm_(model.parameters(), 1.0)
        progress = (time.time() - start) / (args.minutes * 60)
        for group in optimiser.param_groups:
            group["lr"] = args.lr * max(0.03, 1 - progress) * min(1.0, (step + 1) / 300)
        optimiser.step()
        step += 1
        frames += p.shape[0] * p.shape[1]
        if step % 50 == 0:
            print("step %d loss %.4f  %.0f frames/s" % (step, loss.item(), frames / (time.time() - start)), flush=True)
        done = time.time() - start > args.minutes * 60
        if step % args.validate_every == 0 or done:
            figures = validate()
            print(json.dumps(figures), flush=True)
            if best is None or figures["loss"] < best["figures"]["loss"]:
                best = {"step": step, "figures": figures}
                export(model, args, figures, step)
            save()
            last_checkpoint = time.time()
        elif time.time() - last_checkpoint > 300:
            save()
            last_checkpoint = time.time()
        if done:
            break
    print("best: %s" % json.dumps(best), flush=True)


def export(model, args, figures, step):
    mirrors.export_weights(model, args.output_dir, "trained", {
        "trainer": "tools/training/train_noise_reduction.py", "seed": args.seed, "step": step,
        "data": "clean-screened speech of tools/training/build_corpus.py with real and synthetic noise "
                "(tools/training/noise.py), -5..30 dB; targets: band a-priori SNR through the engine's mapping",
        "validation": figures})
    print("exported weights at step %d" % step, flush=True)


if __name__ == "__main__":
    main()
