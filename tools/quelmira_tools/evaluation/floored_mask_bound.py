#!/usr/bin/python3
"""How close a bundle's log-spectral distance is to what an ideal gain mask floored at the noise reduction's amount can
reach, and where its remaining distance lies.

    PYTHONPATH=tools /usr/bin/python3 -m quelmira_tools.evaluation.floored_mask_bound \
        --host build/tools/host/quelmira-host build/.../Quelmira2.vst3 [--per-snr 6] [--amount 12]

The bound is the ideal magnitude mask (clean over noisy magnitude, clipped to [10^(-amount/20), 1]) applied in the
score's own STFT, finer than the plug-in's bands, so their masks are not expected to do better. RNNoise (kept by
compare_bundles) is printed beside the bundle. The breakdown groups the clean spectrum's bins by how far each lies
below its frame's loudest bin and gives, per group, its share of the bins, its share of the squared dB differences
and their mean (positive: the output lies below the clean speech, i.e. speech taken away; negative: noise left in).
"""

import argparse
import os

import numpy as np
from scipy import signal

from quelmira_tools.corpus.evaluation_set import SNRS, make_mixtures
from quelmira_tools.evaluation import evaluate as ev
from quelmira_tools.evaluation import metrics

STFT = dict(fs=ev.RATE, nperseg=metrics.LSD_FRAME, noverlap=metrics.LSD_OVERLAP)
LEVELS_DB = (0, -10, -20, -40, -60, -np.inf)


def floored_ideal_mask(clean, noisy, amount_db):
    _, _, c = signal.stft(clean, **STFT)
    _, _, n = signal.stft(noisy, **STFT)
    gain = np.clip(np.abs(c) / (np.abs(n) + metrics.EPS), 10 ** (-amount_db / 20), 1)
    _, y = signal.istft(n * gain, **STFT)
    return y[: clean.size]


def breakdown(clean, estimate):
    """The log-spectral distance, and per level group: share of bins, share of squared differences, mean difference
    (dB)."""
    reference_db, d = metrics.log_spectral_differences(clean, estimate)
    below_peak = reference_db - reference_db.max(axis=0, keepdims=True)
    total = np.sum(d ** 2)
    rows = []
    for high, low in zip(LEVELS_DB[:-1], LEVELS_DB[1:]):
        group = (below_peak <= high) & (below_peak > low)
        rows.append((group.mean(), np.sum(d[group] ** 2) / total, d[group].mean() if group.any() else 0.0))
    return metrics.distance_of_differences(d), np.array(rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bundle")
    parser.add_argument("--host", required=True, help="the console host (quelmira-host) of any build")
    parser.add_argument("--per-snr", type=int, default=6)
    parser.add_argument("--seed", type=int, default=777)
    parser.add_argument("--amount", type=float, default=12.0, help="the noise reduction amount, dB (default 12)")
    parser.add_argument("--corpus-dir", default=os.path.expanduser("~/.cache/quelmira2-corpus"))
    parser.add_argument("--cache-dir", default=os.path.expanduser("~/.cache/quelmira2-eval"))
    args = parser.parse_args()

    work = os.path.join(args.cache_dir, "compare_%d_%d" % (args.per_snr, args.seed))
    if not os.path.isdir(work):
        parser.error("no mixtures or RNNoise outputs in %s: run compare_bundles with the same --per-snr and --seed "
                     "first" % work)
    settings = ev.OTHER_STAGES_OFF + ev.amount_setting(args.amount)
    items, _ = make_mixtures(args.corpus_dir, args.per_snr, args.seed)
    for snr in SNRS:
        group = [i for i in items if i["snr"] == snr]
        estimates = {"bound": [floored_ideal_mask(i["clean"], i["noisy"], args.amount) for i in group],
                     "rnnoise": [np.fromfile(os.path.join(work, i["name"] + ".out.f32"), dtype="<f4") for i in group],
                     "bundle": [ev.render_plugin(args.host, args.bundle, os.path.join(work, i["name"] + ".wav"),
                                                 os.path.join(work, i["name"] + ".bound.out.wav"), settings)
                                for i in group]}
        print("input %d dB" % snr)
        for name, outputs in estimates.items():
            aligned = [metrics.align(i["clean"], y[: i["clean"].size])[0] for i, y in zip(group, outputs)]
            distances, tables = zip(*[breakdown(i["clean"], y) for i, y in zip(group, aligned)])
            lsd, table = np.mean(distances), np.mean(tables, axis=0)
            print("  %-8s LSD %5.2f dB |" % (name, lsd) + " |".join(
                " %g..%g: %.2f %.2f %+5.1f" % (high, low, *r) for high, low, r in zip(LEVELS_DB, LEVELS_DB[1:], table)))


if __name__ == "__main__":
    main()
