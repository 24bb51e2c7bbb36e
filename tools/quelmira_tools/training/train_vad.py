#!/usr/bin/python3
"""Trains the voice-activity network and exports it to models/weights/vad_network.{f32,json}.

    PYTHONPATH=tools nice /usr/bin/python3 -m quelmira_tools.training.train_vad [--minutes M] [--threads T] [--workers W] [--warm-start [DIR]]
    PYTHONPATH=tools /usr/bin/python3 -m quelmira_tools.training.train_vad --score models/weights      # validation figures of stored weights

Mixtures are drawn on the fly from the corpus (quelmira_tools.corpus.build): speech with real and synthetic
noise at -5..30 dB, noise-only, music-only, near-silence and clean stretches; every sequence starts from zero
state, as the engine's network does after a reset. Features are those of the engine (features.py). Clips are
brought to their own active level before their random gain, and frames are labelled as mixtures.py explains;
the validation figures are given for those labels and, under "previous_labels", for the earlier rule.

The run checkpoints to <work-dir>/checkpoint.pt every few minutes and resumes from it; at every validation the
best weights so far are exported with the validation figures in the manifest, so a run that stops at any point
leaves usable weights behind.
"""

import argparse
import copy
import json
import os
import time

import numpy as np
import torch

from quelmira_tools import REPO, vad_metrics
from quelmira_tools import features as feat
from quelmira_tools.corpus.evaluation_set import make_mixtures as make_evaluation_mixtures
from quelmira_tools.corpus.mixtures import (ACTIVE_RANGE_DB, FLOOR_MARGIN_DB, HANGOVER_FRAMES, PREVIOUS_HANGOVER_FRAMES,
                                            SPEECH_RANGE_DB, Corpus, MixtureMaker, frame_labels)
from quelmira_tools.networks import mirrors


class Stream(torch.utils.data.IterableDataset):
    def __init__(self, cache_dir, seed, batch, seconds, quiet_weight, band_limit):
        self.cache_dir, self.seed, self.batch, self.seconds = cache_dir, seed, batch, seconds
        self.quiet_weight, self.band_limit = quiet_weight, band_limit

    def __iter__(self):
        info = torch.utils.data.get_worker_info()
        worker = info.id if info else 0
        corpus = Corpus(self.cache_dir, "train")
        maker = MixtureMaker(corpus, self.seconds, seed=self.seed * 1000 + worker + int(time.time()) % 1000,
                             level_clips=True, band_limit=self.band_limit)
        while True:
            draws = [maker.draw() for _ in range(self.batch)]
            audio = np.stack([d[0] for d in draws])
            labels = np.stack([d[1] for d in draws])
            # Sequences without any speech (noise, music, silence) carry their false alarms at a higher weight:
            # the gates must stay shut on them, and they are rarer than pauses between words.
            weight = np.where(labels > 0.5, 1.0, 1.3).astype(np.float32)
            for row, d in zip(weight, draws):
                if d[2]["kind"] in ("noise", "music", "silence"):
                    row *= self.quiet_weight / 1.3
            yield torch.from_numpy(audio), torch.from_numpy(labels), torch.from_numpy(weight)


def validation_set(cache_dir, seed, seconds=4.0, level_clips=True):
    """Fixed mixtures from the validation speakers and noise recordings."""
    corpus = Corpus(cache_dir, "validation")
    maker = MixtureMaker(corpus, seconds, seed=seed, level_clips=level_clips)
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
    figures = vad_metrics.summarise(results)
    previous = [(group, p, info["previous_labels"], info) for group, p, _, info in results]
    figures["previous_labels"] = vad_metrics.summarise(previous)
    return figures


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
    parser.add_argument("--average", type=float, default=0.999, help="decay per step of the weight average that is "
                        "validated and exported")
    parser.add_argument("--quiet-weight", type=float, default=2.5,
                        help="loss weight of the frames of noise-, music- and silence-only sequences")
    parser.add_argument("--band-limit", type=float, default=0.4, help="share of training clips low-passed at "
                        "3.4 to 7 kHz")
    parser.add_argument("--warm-start", nargs="?", const=os.path.join(REPO, "models", "weights"), metavar="DIR",
                        help="start from the weights in DIR (default: the committed weights)")
    parser.add_argument("--score", metavar="DIR", help="print the validation figures of the weights in DIR, on "
                        "mixtures with levelled clips (as trained) and with recorded clip levels, and stop")
    parser.add_argument("--eval-speakers", type=int, default=0, metavar="N", help="with --score: also score the "
                        "evaluation harness's mixtures of the evaluation-only speakers, N per SNR")
    parser.add_argument("--breakdown", action="store_true", help="with --score: where the errors lie, by onsets, "
                        "hangover, frame SNR, noise kind and corpus group, for the new labels and the previous ones")
    parser.add_argument("--publish", metavar="DIR", help="copy the best exported weights of a finished run from "
                        "--output-dir to DIR (e.g. models/weights), rewriting the manifest, and stop")
    parser.add_argument("--runs", help="with --publish: how the weights came about, for the manifest")
    parser.add_argument("--compare", metavar="DIR", help="with --publish: also record the validation figures of the "
                        "weights in DIR (those being replaced) on the same mixtures and labels")
    parser.add_argument("--last", action="store_true", help="with --publish: the run's last validated weights "
                        "(the checkpoint) instead of the best by score")
    args = parser.parse_args()
    if args.publish:
        publish(args)
        return
    if args.score:
        score_weights(args)
        return

    torch.set_num_threads(args.threads)
    torch.set_flush_denormal(True)
    torch.manual_seed(args.seed)
    os.makedirs(args.work_dir, exist_ok=True)
    checkpoint_path = os.path.join(args.work_dir, "checkpoint.pt")

    model = mirrors.VADMirror()
    optimiser = torch.optim.AdamW(model.parameters(), lr=args.lr, weight_decay=1e-4)
    step, best, history = 0, None, []
    resumed = os.path.exists(checkpoint_path)
    if resumed:
        state = torch.load(checkpoint_path)
        model.load_state_dict(state["model"])
        optimiser.load_state_dict(state["optimiser"])
        step, best, history = state["step"], state["best"], state["history"]
        print("resumed at step %d" % step, flush=True)
    elif args.warm_start:
        mirrors.import_weights(model, args.warm_start)
        print("warm start from %s" % args.warm_start, flush=True)
    # The weights validated and exported are a running average of the trained ones: the decision threshold of
    # single steps swings between misses and false alarms, the average settles between them.
    average = copy.deepcopy(model)
    if resumed and "average" in state:
        average.load_state_dict(state["average"])

    fx = feat.TorchFeatures()
    items = validation_set(args.cache_dir, args.seed + 1)
    stream = Stream(args.cache_dir, args.seed, args.batch, args.seconds, args.quiet_weight, args.band_limit)
    loader = torch.utils.data.DataLoader(stream,
                                         batch_size=None, num_workers=args.workers, prefetch_factor=4,
                                         persistent_workers=True)
    # Speech and non-speech frames weigh about alike; false alarms cost a little more (see Stream).
    loss_fn = torch.nn.BCEWithLogitsLoss(reduction="none")
    start, last_checkpoint = time.time(), time.time()
    frames_seen = 0

    def save_checkpoint():
        torch.save({"model": model.state_dict(), "average": average.state_dict(), "optimiser": optimiser.state_dict(),
                    "step": step, "best": best, "history": history}, checkpoint_path + ".tmp")
        os.replace(checkpoint_path + ".tmp", checkpoint_path)

    for audio, labels, weights in loader:
        with torch.no_grad():
            x = fx.vad(audio)
        y = labels[:, : x.shape[1]]
        logits = model(x)
        weight = weights[:, : x.shape[1]]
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
        with torch.no_grad():
            decay = min(args.average, step / (step + 10))
            for kept, trained in zip(average.parameters(), model.parameters()):
                kept.mul_(decay).add_(trained, alpha=1 - decay)
        frames_seen += y.numel()

        if step % 50 == 0:
            elapsed = time.time() - start
            print("step %d loss %.4f  %.0f frames/s" % (step, loss.item(), frames_seen / elapsed), flush=True)
        if step % args.validate_every == 0 or time.time() - start > args.minutes * 60:
            figures = evaluate(average, fx, items)
            history.append({"step": step, **figures})
            print(json.dumps(figures), flush=True)
            score = figures["accuracy_10db"] - 2 * figures["false_alarm_noise"]
            if best is None or score > best["score"]:
                best = {"score": score, "step": step, "figures": figures}
                export(average, args, figures, step)
            save_checkpoint()
            last_checkpoint = time.time()
        elif time.time() - last_checkpoint > 180:
            save_checkpoint()
            last_checkpoint = time.time()
        if time.time() - start > args.minutes * 60:
            break
    save_checkpoint()
    print("best: %s" % json.dumps(best), flush=True)


def score_weights(args):
    torch.set_num_threads(args.threads)
    torch.set_flush_denormal(True)
    model = mirrors.VADMirror()
    mirrors.import_weights(model, args.score)
    fx = feat.TorchFeatures()
    out = {}
    for name, level_clips in (("levelled_clips", True), ("recorded_clip_levels", False)):
        items = validation_set(args.cache_dir, args.seed + 1, level_clips=level_clips)
        out[name] = evaluate(model, fx, items)
        if args.breakdown:
            with torch.no_grad():
                p = [torch.sigmoid(model(fx.vad(torch.from_numpy(x)[None])))[0].numpy() for _, x, _, _ in items]
            out[name]["breakdown"] = vad_metrics.breakdown(
                [(g, pi, y, x, info) for pi, (g, x, y, info) in zip(p, items)], HANGOVER_FRAMES)
            out[name]["breakdown_previous_labels"] = vad_metrics.breakdown(
                [(g, pi, info["previous_labels"], x, info) for pi, (g, x, y, info) in zip(p, items)],
                PREVIOUS_HANGOVER_FRAMES)
    if args.eval_speakers:
        out["evaluation_speakers"] = score_evaluation_speakers(model, fx, args)
    print(json.dumps(out, indent=1))


def score_evaluation_speakers(model, fx, args):
    """The evaluation harness's mixtures (corpus/evaluation_set.py: 10 s, evaluation-only speakers at their
    recorded levels, validation noises, eight noise kinds per SNR), scored with both label rules."""
    items, extra = make_evaluation_mixtures(args.cache_dir, args.eval_speakers, 777)
    results = []
    with torch.no_grad():
        for item in items + extra:
            p = torch.sigmoid(model(fx.vad(torch.from_numpy(item["noisy"])[None])))[0].numpy()
            results.append((item, p))
    figures = vad_metrics.summarise([(i["group"], p, i["labels"], {"speech": i["clean"]}) for i, p in results])
    figures["previous_labels"] = vad_metrics.summarise(
        [(i["group"], p, frame_labels(i["mask"]) if "mask" in i else i["labels"], {"speech": i["clean"]})
         for i, p in results])
    return figures


def publish(args):
    """Re-exports the best weights of the run (and the figures they were chosen by) into another directory."""
    state = torch.load(os.path.join(args.work_dir, "checkpoint.pt"))
    model = mirrors.VADMirror()
    if args.last:
        model.load_state_dict(state.get("average", state["model"]))
        chosen = state["history"][-1]
        figures = {k: v for k, v in chosen.items() if k != "step"}
        step = chosen["step"]
    else:
        mirrors.import_weights(model, args.output_dir)
        figures, step = state["best"]["figures"], state["best"]["step"]
    extra = {"runs": args.runs} if args.runs else {}
    if args.compare:
        torch.set_num_threads(args.threads)
        torch.set_flush_denormal(True)
        replaced = mirrors.VADMirror()
        mirrors.import_weights(replaced, args.compare)
        extra["validation_of_replaced_weights"] = evaluate(replaced, feat.TorchFeatures(),
                                                           validation_set(args.cache_dir, args.seed + 1))
    args.output_dir = args.publish
    export(model, args, figures, step, extra)


def export(model, args, figures, step, extra=None):
    with open(os.path.join(args.cache_dir, "manifest.json")) as f:
        corpus = json.load(f)
    minutes = {}
    for entry in corpus["files"]:
        if entry["split"] == "train":
            minutes[entry["role"]] = minutes.get(entry["role"], 0.0) + entry["seconds"] / 60
    minutes = {role: round(m, 1) for role, m in minutes.items()}
    provenance = {
        "trainer": "tools/quelmira_tools/training/train_vad.py",
        "seed": args.seed,
        "step": step,
        "data": {"corpus": "tools/quelmira_tools/corpus/build.py (seed %d), sources in "
                           "tools/quelmira_tools/corpus/CREDITS.md" % corpus["seed"],
                 "training_minutes": minutes,
                 "mixtures": "%.0f s sequences from zero state: speech+noise -5..30 dB, noise, music, silence, "
                             "clean; synthetic noise from tools/quelmira_tools/corpus/noise.py; clips levelled to "
                             "their own active level, then +-6 dB; %g of the clips low-passed at 3.4 to 4.2 or 4.2 to 7 kHz; "
                             "false alarms weigh 1.3, on speech-free sequences %g"
                             % (args.seconds, args.band_limit, args.quiet_weight)},
        "labels": "10 ms stretches within %g dB of the clip's active level and %g dB above its noise floor, and "
                  "within %g dB of the track's active speech level; a frame is speech when a quarter of its newest "
                  "hop is; %d frames of hangover (tools/quelmira_tools/corpus/mixtures.py)"
                  % (ACTIVE_RANGE_DB, FLOOR_MARGIN_DB, SPEECH_RANGE_DB, HANGOVER_FRAMES),
        "validation": figures,
    }
    provenance.update(extra or {})
    mirrors.export_weights(model, args.output_dir, "trained", provenance)
    print("exported weights at step %d" % step, flush=True)


if __name__ == "__main__":
    main()
