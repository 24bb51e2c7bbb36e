#!/usr/bin/python3
"""Attenuation of noise-only recordings through the real plug-in (noise reduction alone, default amount) and
through RNNoise.

    PYTHONPATH=tools /usr/bin/python3 -m quelmira_tools.evaluation.noise_only [--build-dir build-train] [--count 8] [--seconds 10]

Clips of held-out noise (validation noise recordings and the synthetic generators, one kind after another) at
levels from -50 to -20 dBFS. The first second is left out of the figure, so that the plug-in's latency and the
network's start from a cleared state do not count. Also the median spectral flatness (0-8 kHz) of input and
outputs: isolated residual peaks (musical noise) lower it. With --pictures DIR, one spectrogram per clip
(input, plug-in, RNNoise). Prints one row per clip and the medians per method.
"""

import argparse
import json
import os

import numpy as np
import soundfile as sf

from quelmira_tools.corpus.evaluation_set import NOISE_KINDS
from quelmira_tools.corpus.mixtures import Corpus, MixtureMaker
from quelmira_tools.evaluation import evaluate as ev


RATE = ev.RATE


def level_db(x):
    return 10 * np.log10(np.mean(x.astype(np.float64) ** 2) + 1e-20)


def flatness(x):
    """Median over frames of the spectral flatness of 0..8 kHz (geometric over arithmetic mean of the power)."""
    from scipy import signal
    _, _, z = signal.stft(x, RATE, nperseg=2048, noverlap=1024)
    p = np.abs(z[1:342]) ** 2 + 1e-20
    return float(np.median(np.exp(np.mean(np.log(p), axis=0)) / np.mean(p, axis=0)))


def picture(path, title, signals):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, axes = plt.subplots(1, len(signals), figsize=(4 * len(signals), 3), sharey=True)
    for ax, (label, y) in zip(axes, signals):
        ax.specgram(y + 1e-9, NFFT=2048, Fs=RATE, noverlap=1024, vmin=-150, vmax=-40, cmap="magma")
        ax.set_ylim(0, 12000)
        ax.set_title("%s: %s" % (title, label), fontsize=8)
    fig.tight_layout()
    fig.savefig(path, dpi=80)
    plt.close(fig)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ev.REPO, "build-train"))
    parser.add_argument("--corpus-dir", default=os.path.expanduser("~/.cache/quelmira2-corpus"))
    parser.add_argument("--cache-dir", default=os.path.expanduser("~/.cache/quelmira2-eval"))
    parser.add_argument("--count", type=int, default=8)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--seed", type=int, default=778)
    parser.add_argument("--pictures", default=None, help="directory for one spectrogram picture per clip")
    args = parser.parse_args()

    module, _ = ev.setup_tools(args.cache_dir)
    host = os.path.join(args.build_dir, "tools", "host", "quelmira-host")
    bundle = os.path.join(args.build_dir, "engine", "Quelmira2_artefacts", "Release", "VST3", "Quelmira2.vst3")
    work = os.path.join(args.cache_dir, "work")
    os.makedirs(work, exist_ok=True)

    corpus = Corpus(args.corpus_dir, "validation")
    maker = MixtureMaker(corpus, args.seconds, seed=args.seed)
    rng = np.random.default_rng(args.seed)
    rows = []
    for i in range(args.count):
        kind = NOISE_KINDS[i % len(NOISE_KINDS)]
        x = maker.noise_clip(kind)
        x = (x * 10 ** ((rng.uniform(-50, -20) - level_db(x)) / 20)).astype(np.float32)
        name = "noiseonly_%02d_%s" % (i, kind)
        path = os.path.join(work, name + ".wav")
        sf.write(path, x, RATE, subtype="FLOAT")
        plugin = ev.render_plugin(host, bundle, path, os.path.join(work, name + ".quelmira2.wav"),
                                  ev.OTHER_STAGES_OFF)
        rnnoise = ev.rnnoise(x, module, work, name)
        skip = RATE
        row = {"name": name, "input_dbfs": round(level_db(x[skip:]), 1), "flatness_in": round(flatness(x[skip:]), 3)}
        for method, y in (("quelmira2", plugin), ("rnnoise", rnnoise)):
            n = min(x.size, y.size)
            row[method] = round(level_db(x[skip:n]) - level_db(y[skip:n]), 2)
            row["flatness_" + method] = round(flatness(y[skip:n]), 3)
        if args.pictures:
            os.makedirs(args.pictures, exist_ok=True)
            picture(os.path.join(args.pictures, name + ".png"), kind,
                    [("input", x), ("quelmira2", plugin), ("rnnoise", rnnoise)])
        rows.append(row)
        print(json.dumps(row), flush=True)
    keys = ("quelmira2", "rnnoise", "flatness_in", "flatness_quelmira2", "flatness_rnnoise")
    print(json.dumps({"median": {k: round(float(np.median([r[k] for r in rows])), 3) for k in keys}}))


if __name__ == "__main__":
    main()
