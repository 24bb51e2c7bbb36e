#!/usr/bin/python3
"""Compares built plug-in bundles (e.g. candidate noise-network weights) with RNNoise on the evaluation mixtures:
the noise reduction alone at its default amount, or at its strongest with --strongest.

    PYTHONPATH=tools /usr/bin/python3 -m quelmira_tools.evaluation.compare_bundles --host build/tools/host/quelmira-host \
        candidate-a/Quelmira2.vst3 candidate-b/Quelmira2.vst3 [--per-snr 16] [--jobs 6]

The mixtures, renders and scores are those of the evaluation harness (evaluate.py, same seed), so with --per-snr 6
its figures are the harness's own; renders and scoring run several at a time. RNNoise's and the input's scores are
kept in the cache after the first run. Prints one row per bundle: per input SNR (and the clean speech of the 20 dB
mixtures) mean SI-SDR dB, STOI, LSD dB and noise drop in speech gaps dB.
"""

import argparse
import json
import os
from concurrent.futures import ProcessPoolExecutor, ThreadPoolExecutor

import numpy as np
import soundfile as sf

from quelmira_tools.corpus.evaluation_set import SNRS, make_mixtures
from quelmira_tools.evaluation import evaluate as ev

GROUPS = SNRS + ("clean",)
FIGURES = ("si_sdr", "stoi", "lsd", "noise_drop_db")


def score_pair(pair):
    item, estimate = pair
    return ev.score(item, estimate)


def means(items, scores):
    return {str(g): {k: float(np.mean([s[k] for s, i in zip(scores, items) if i["snr"] == g])) for k in FIGURES}
            for g in GROUPS}


def row(name, table):
    return "%-14s " % name[:14] + " | ".join(
        "%s: %6.2f %5.3f %5.2f %5.1f" % (g, v["si_sdr"], v["stoi"], v["lsd"], v["noise_drop_db"])
        for g, v in table.items())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bundles", nargs="+")
    parser.add_argument("--host", required=True, help="the console host (quelmira-host) of any build")
    parser.add_argument("--per-snr", type=int, default=16)
    parser.add_argument("--seed", type=int, default=777)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--strongest", action="store_true")
    parser.add_argument("--corpus-dir", default=os.path.expanduser("~/.cache/quelmira2-corpus"))
    parser.add_argument("--cache-dir", default=os.path.expanduser("~/.cache/quelmira2-eval"))
    args = parser.parse_args()

    module, _ = ev.setup_tools(args.cache_dir)
    work = os.path.join(args.cache_dir, "compare_%d_%d" % (args.per_snr, args.seed))
    os.makedirs(work, exist_ok=True)
    items, _ = make_mixtures(args.corpus_dir, args.per_snr, args.seed)
    items += ev.clean_items(items)
    for i in items:
        path = os.path.join(work, i["name"] + ".wav")
        if not os.path.exists(path):
            sf.write(path, i["noisy"], ev.RATE, subtype="FLOAT")

    baseline_path = os.path.join(work, "baselines.json")
    if os.path.exists(baseline_path):
        with open(baseline_path) as f:
            baselines = json.load(f)
    else:
        rnnoise = [ev.rnnoise(i["noisy"], module, work, i["name"]) for i in items]
        with ProcessPoolExecutor(args.jobs) as pool:
            baselines = {"noisy": means(items, list(pool.map(score_pair, [(i, i["noisy"]) for i in items]))),
                         "rnnoise": means(items, list(pool.map(score_pair, zip(items, rnnoise))))}
        with open(baseline_path, "w") as f:
            json.dump(baselines, f)
    for name in ("noisy", "rnnoise"):
        print(row(name, baselines[name]))

    settings = ev.OTHER_STAGES_OFF + (ev.STRONGEST if args.strongest else [])
    for n, bundle in enumerate(args.bundles):
        def render(item):
            return ev.render_plugin(args.host, bundle, os.path.join(work, item["name"] + ".wav"),
                                    os.path.join(work, "%s.bundle%d.out.wav" % (item["name"], n)), settings)
        with ThreadPoolExecutor(args.jobs) as pool:
            outputs = list(pool.map(render, items))
        with ProcessPoolExecutor(args.jobs) as pool:
            scores = list(pool.map(score_pair, zip(items, outputs)))
        print(row(os.path.basename(os.path.dirname(os.path.abspath(bundle))), means(items, scores)), flush=True)


if __name__ == "__main__":
    main()
