#!/usr/bin/python3
"""Trains the voice-activity network and exports it to models/weights/vad_network.{f32,json}.

    nice /usr/bin/python3 tools/training/train_vad.py [--minutes M] [--threads T] [--workers W] [--warm-start]

Mixtures are drawn on the fly from the corpus (tools/training/build_corpus.py): speech with real and synthetic
noise at -5..30 dB, noise-only, music-only, near-silence and clean stretches; every sequence starts from zero
state, as the engine's network does after a reset. Features are those of the engine (features.py).

The run checkpoints to <work-dir>/checkpoint.pt every few minutes and resumes from it; at every validation the
best weights so far are exported with the validation figures in the manifest, so a run that stops at any point
leaves usable weights behind.
"""

import argparse
import json
import os
import sys
import time

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import features as feat  # noqa: E402
import mirrors  # noqa: E402
from mixtures import Corpus, MixtureMaker  # noqa: E402
import vad_metrics  # noqa: E402

REPO = mirrors.REPO


class Stream(torch.utils.data.IterableDataset):
    def __init__(self, cache_dir, seed, batch, seconds):
        self.cache_dir, self.seed, self.batch, self.seconds = cache_dir, seed, batch, seconds

    def __iter__(self):
        info = torch.utils.data.get_worker_info()
        worker = info.id if info else 0
        corpus = Corpus(self.cache_dir, "train")
        maker = MixtureMaker(corpus, self.seconds, seed=self.seed * 1000 + worker + int(time.time()) % 1000)
        while True:
            audio, labels = zip(*[maker.draw()[:2] for _ in range(self.batch)])
            yield torch.from_numpy(np.stack(audio)), torch.from_numpy(np.stack(labels))


def validation_set(cache_dir, seed, seconds=4.0):
    """Fixed mixtures from the validation speakers and noise recordings."""
    corpus = Corpus(cache_dir, "validation")
    maker = MixtureMaker(corpus, seconds, seed=seed)
    items = []
    for snr in (0, 5, 10, 20):
        for _ in range(48):
            x, y, info = maker.draw("speech+noise", snr_db=snr)
            items.append(("snr%d" % snr, x, y, info))
    for _ in range(48):
        x, y, info = maker.draw("noise")
        items.append(("noise", x, y, info))
    for _ in range(24):
        x, y, info = maker.draw("music")
        items.append(("music", x, y, info))
    for _ in range(16):
        x, y, info = maker.draw("silence")
        items.append(("silence", x, y, info))
    return items


def evaluate(model, fx, items):
    model.eval()
    results = []
    with torch.no_grad():
        for group, x, y, info in items:
            f = fx.vad(torch.from_numpy(x)[None])
            p = torch.sigmoid(model(f))[0].numpy()
            results.append((group, p, y, info))
    model.train()
    return vad_metrics.summarise(results)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cache-dir", default=os.path.expanduser("~/.cache/quelmira2-corpus"))
    parser.add_argument("--work-dir", default=os.path.expanduser("~/.cache/quelmira2-train/vad"))
    parser.add_argument("--output-dir", default=os.path.join(REPO, "models", "weights"))
    parser.add_argument("--seed", type=int, default=20261213)
    parser.add_argument("--minutes", type=float, default=60.0)
    parser.add_argument("--threads", type=int, default=3)
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--batch", type=int, default=16)
    parser.add_argument("--seconds", type=float, default=4.0)
    parser.add_argument("--lr", type=float, default=3e-3)
    parser.add_argument("--validate-every", type=int, default=300, help="steps")
    parser.add_argument("--warm-start", action="store_true", help="start from the committed weights")
    parser.add_argument("--publish", metavar="DIR", help="copy the best exported weights of a finished run from "
                        "--output-dir to DIR (e.g. models/weights), rewriting the manifest, and stop")
    parser.add_argument("--last", action="store_true", help="with --publish: the run's last validated weights "
                        "(the checkpoint) instead of the best by score")
    args = parser.parse_args()
    if args.publish:
        publish(args)
        return

    torch.set_num_threads(args.threads)
    torch.set_flush_denormal(True)
    torch.manual_seed(args.seed)
    os.makedirs(args.work_dir, exist_ok=True)
    checkpoint_path = os.path.join(args.work_dir, "checkpoint.pt")

    model = mirrors.VADMirror()
    optimiser = torch.optim.AdamW(model.parameters(), lr=args.lr, weight_decay=1e-4)
    step, best, history = 0, None, []
    if os.path.exists(checkpoint_path):
        state = torch.load(checkpoint_path)
        model.load_state_dict(state["model"])
        optimiser.load_state_dict(state["optimiser"])
        step, best, history = state["step"], state["best"], state["history"]
        print("resumed at step %d" % step, flush=True)
    elif args.warm_start:
        mirrors.import_weights(model, args.output_dir)
        print("warm start from %s" % args.output_dir, flush=True)

    fx = feat.TorchFeatures()
    items = validation_set(args.cache_dir, args.seed + 1)
    loader = torch.utils.data.DataLoader(Stream(args.cache_dir, args.seed, args.batch, args.seconds),
                                         batch_size=None, num_workers=args.workers, prefetch_factor=4,
                                         persistent_workers=True)
    # Speech and non-speech frames weigh alike; false alarms on noise cost a little more.
    loss_fn = torch.nn.BCEWithLogitsLoss(reduction="none")
    start, last_checkpoint = time.time(), time.time()
    frames_seen = 0

    def save_checkpoint():
        torch.save({"model": model.state_dict(), "optimiser": optimiser.state_dict(), "step": step,
                    "best": best, "history": history}, checkpoint_path + ".tmp")
        os.replace(checkpoint_path + ".tmp", checkpoint_path)

    for audio, labels in loader:
        with torch.no_grad():
            x = fx.vad(audio)
        y = labels[:, : x.shape[1]]
        logits = model(x)
        weight = torch.where(y > 0.5, torch.tensor(1.0), torch.tensor(1.3))
        loss = (loss_fn(logits, y) * weight).mean()
        optimiser.zero_grad()
        loss.backward()
        torch.nn.utils.clip_grad_norm_(model.parameters(), 1.0)
        for group in optimiser.param_groups:
            # warm-up, then linear decay over this run's time budget
            progress = (time.time() - start) / (args.minutes * 60)
            group["lr"] = args.lr * max(0.03, 1 - progress) * min(1.0, (step + 1) / 200)
        optimiser.step()
        step += 1
        frames_seen += y.numel()

        if step % 50 == 0:
            elapsed = time.time() - start
            print("step %d loss %.4f  %.0f frames/s" % (step, loss.item(), frames_seen / elapsed), flush=True)
        if step % args.validate_every == 0 or time.time() - start > args.minutes * 60:
            figures = evaluate(model, fx, items)
            history.append({"step": step, **figures})
            print(json.dumps(figures), flush=True)
            score = figures["accuracy_10db"] - 2 * figures["false_alarm_noise"]
            if best is None or score > best["score"]:
                best = {"score": score, "step": step, "figures": figures}
                export(model, args, figures, step)
            save_checkpoint()
            last_checkpoint = time.time()
        elif time.time() - last_checkpoint > 180:
            save_checkpoint()
            last_checkpoint = time.time()
        if time.time() - start > args.minutes * 60:
            break
    save_checkpoint()
    print("best: %s" % json.dumps(best), flush=True)


def publish(args):
    """Re-exports the best weights of the run (and the figures they were chosen by) into another directory."""
    state = torch.load(os.path.join(args.work_dir, "checkpoint.pt"))
    model = mirrors.VADMirror()
    if args.last:
        model.load_state_dict(state["model"])
        chosen = state["history"][-1]
        figures = {k: v for k, v in chosen.items() if k != "step"}
        step = chosen["step"]
    else:
        mirrors.import_weights(model, args.output_dir)
        figures, step = state["best"]["figures"], state["best"]["step"]
    args.output_dir = args.publish
    export(model, args, figures, step)


def export(model, args, figures, step):
    with open(os.path.join(args.cache_dir, "manifest.json")) as f:
        corpus = json.load(f)
    minutes = {}
    for entry in corpus["files"]:
        if entry["split"] == "train":
            minutes[entry["role"]] = minutes.get(entry["role"], 0.0) + entry["seconds"] / 60
    minutes = {role: round(m, 1) for role, m in minutes.items()}
    provenance = {
        "trainer": "tools/training/train_vad.py",
        "seed": args.seed,
        "step": step,
        "data": {"corpus": "tools/training/build_corpus.py (seed %d), sources in tools/training/CREDITS.md"
                           % corpus["seed"],
                 "training_minutes": minutes,
                 "mixtures": "%.0f s sequences from zero state: speech+noise -5..30 dB, noise, music, silence, "
                             "clean; synthetic noise from tools/training/noise.py" % args.seconds},
        "validation": figures,
    }
    mirrors.export_weights(model, args.output_dir, "trained", provenance)
    print("exported weights at step %d" % step, flush=True)


if __name__ == "__main__":
    main()
