#!/usr/bin/python3
"""Attenuation of noise-only recordings through the real plug-in (noise reduction alone, default amount) and
through RNNoise.

    /usr/bin/python3 tools/eval/noise_only.py [--build-dir build-train] [--count 8] [--seconds 10]

Clips of held-out noise (validation noise recordings and the synthetic generators, one kind after another) at
levels from -50 to -20 dBFS. The first second is left out of the figure, so that the plug-in's latency and the
network's start from a cleared state do not count. Prints one row per clip and the medians per method.
"""

import argparse
import json
import os
import sys

import numpy as np
import soundfile as sf

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import evaluate as ev  # noqa: E402
from mixtures import Corpus, MixtureMaker  # noqa: E402

RATE = ev.RATE


def level_db(x):
    return 10 * np.log10(np.mean(x.astype(np.float64) ** 2) + 1e-20)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ev.REPO, "build-train"))
    parser.add_argument("--corpus-dir", default=os.path.expanduser("~/.cache/quelmira2-corpus"))
    parser.add_argument("--cache-dir", default=os.path.expanduser("~/.cache/quelmira2-eval"))
    parser.add_argument("--count", type=int, default=8)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--seed", type=int, default=778)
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
        kind = ev.NOISE_KINDS[i % len(ev.NOISE_KINDS)]
        x = maker.noise_clip(kind)
        x = (x * 10 ** ((rng.uniform(-50, -20) - level_db(x)) / 20)).astype(np.float32)
        name = "noiseonly_%02d_%s" % (i, kind)
        path = os.path.join(work, name + ".wav")
        sf.write(path, x, RATE, subtype="FLOAT")
        plugin = ev.render_plugin(host, bundle, path, os.path.join(work, name + ".quelmira2.wav"),
                                  ev.OTHER_STAGES_OFF)
        rnnoise = ev.run_f32(["node", os.path.join(HERE, "rnnoise_denoise.mjs"), module], x, work, name)
        skip = RATE
        row = {"name": name, "input_dbfs": round(level_db(x[skip:]), 1)}
        for method, y in (("quelmira2", plugin), ("rnnoise", rnnoise)):
            n = min(x.size, y.size)
            row[method] = round(level_db(x[skip:n]) - level_db(y[skip:n]), 2)
        rows.append(row)
        print(json.dumps(row), flush=True)
    print(json.dumps({m: round(float(np.median([r[m] for r in rows])), 2) for m in ("quelmira2", "rnnoise")}))


if __name__ == "__main__":
    main()
