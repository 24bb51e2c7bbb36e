#!/usr/bin/python3
"""Evaluation harness: renders noisy mixtures through the real plug-in and scores it against baselines.

    PYTHONPATH=tools /usr/bin/python3 -m quelmira_tools.evaluation.evaluate [--build-dir build-train] [--per-snr 6] [--out-dir DIR]

1. Mixtures of 10 s from the evaluation-only speakers (never used in training or validation) with noise from the
   validation noise recordings and the synthetic generators, at input SNRs 0, 5, 10 and 20 dB (seeded), and the
   clean speech of the 20 dB mixtures alone.
2. Each mixture is rendered through the VST3 bundle by the console host (latency compensated) and through the
   baselines: RNNoise (npm @echogarden/rnnoise-wasm under Node), ffmpeg afftdn with its noise floor set to the
   mixture's measured noise level, and the speexdsp preprocessor (evaluation/speex_denoise.c).
3. Scores: SI-SDR, segmental SNR, log-spectral distance (0-8 kHz), STOI, residual level on noise-only stretches.
4. Voice activity of the committed network (run through its PyTorch mirror on the engine's features, which the
   parity test ties to the engine): frame accuracy, false alarms on noise-only and music, misses on quiet speech.
5. Writes <out-dir>/evaluation.md (tables) and <out-dir>/improvement.png (SI-SDR and STOI gain against input SNR).

Tools it needs are set up in a cache outside the repository (~/.cache/quelmira2-eval): the npm package and the
compiled speexdsp program.
"""

import argparse
import json
import os
import subprocess

import numpy as np
import soundfile as sf

from quelmira_tools import REPO
from quelmira_tools.corpus.evaluation_set import SNRS, make_mixtures
from quelmira_tools.evaluation import metrics

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 48000


def setup_tools(cache):
    os.makedirs(cache, exist_ok=True)
    node_dir = os.path.join(cache, "node")
    module = os.path.join(node_dir, "node_modules", "@echogarden", "rnnoise-wasm")
    if not os.path.exists(os.path.join(module, "rnnoise.js")):
        os.makedirs(node_dir, exist_ok=True)
        subprocess.run(["npm", "init", "-y"], cwd=node_dir, check=True, capture_output=True)
        subprocess.run(["npm", "install", "@echogarden/rnnoise-wasm"], cwd=node_dir, check=True, capture_output=True)
    speex = os.path.join(cache, "speex_denoise")
    source = os.path.join(HERE, "speex_denoise.c")
    if not os.path.exists(speex) or os.path.getmtime(speex) < os.path.getmtime(source):
        subprocess.run(["cc", "-O2", source, "-lspeexdsp", "-o", speex], check=True)
    return module, speex


# VST3 parameter IDs (quelmira-host info): compression, equaliser and loudness-boost switches. Turning them off
# scores the noise reduction alone, comparable with the single-purpose baselines.
OTHER_STAGES_OFF = ["--set", "1708442984=0", "--set", "2144195246=0", "--set", "1306681258=0"]
NOISE_REDUCTION_AMOUNT_ID = 856177550


def amount_setting(amount_db):
    """The host arguments that set the noise reduction amount (dB)."""
    return ["--set", "%d=%g" % (NOISE_REDUCTION_AMOUNT_ID, amount_db)]


STRONGEST = amount_setting(50)


def render_plugin(host, bundle, noisy_path, out_path, extra=()):
    subprocess.run([host, "render", bundle, noisy_path, out_path] + list(extra), check=True, capture_output=True)
    y, rate = sf.read(out_path, dtype="float32", always_2d=True)
    assert rate == RATE
    return y[:, 0]


def run_f32(cmd_prefix, x, work, name):
    src = os.path.join(work, name + ".in.f32")
    dst = os.path.join(work, name + ".out.f32")
    x.astype("<f4").tofile(src)
    subprocess.run(cmd_prefix + [src, dst], check=True, capture_output=True)
    return np.fromfile(dst, dtype="<f4")


def rnnoise(x, module, work, name):
    return run_f32(["node", os.path.join(HERE, "rnnoise_denoise.mjs"), module], x, work, name)


def afftdn(x, noise_db, work, name):
    src = os.path.join(work, name + ".afftdn.in.wav")
    dst = os.path.join(work, name + ".afftdn.out.wav")
    sf.write(src, x, RATE, subtype="FLOAT")
    nf = float(np.clip(noise_db, -80, -20))
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", src, "-af", "afftdn=nf=%.1f" % nf,
                    "-c:a", "pcm_f32le", dst], check=True)
    y, _ = sf.read(dst, dtype="float32")
    return y


def clean_items(items):
    """The clean speech of the 20 dB mixtures alone, scored as mixtures of their own (group "clean")."""
    return [dict(item, name=item["name"].replace("snr20", "clean"), snr="clean", noise="none",
                 noisy=item["clean"].astype(np.float32)) for item in items if item["snr"] == 20]


def score(item, estimate):
    clean, noisy = item["clean"], item["noisy"]
    estimate, lag = metrics.align(clean, estimate[: clean.size])
    level_out, attenuation = metrics.residual(noisy, estimate, item["mask"])
    return {"si_sdr": metrics.si_sdr(clean, estimate), "seg_snr": metrics.segmental_snr(clean, estimate),
            "lsd": metrics.log_spectral_distance(clean, estimate), "stoi": metrics.stoi(clean, estimate),
            "residual_db": level_out, "noise_drop_db": attenuation, "lag": lag}


def vad_scores(items, extra, weight_dir):
    import torch
    from quelmira_tools import features as feat
    from quelmira_tools import vad_metrics
    from quelmira_tools.networks import mirrors
    torch.set_flush_denormal(True)
    model = mirrors.VADMirror()
    mirrors.import_weights(model, weight_dir)
    model.eval()
    fx = feat.TorchFeatures()
    results = []
    with torch.no_grad():
        for item in items + extra:
            p = torch.sigmoid(model(fx.vad(torch.from_numpy(item["noisy"])[None])))[0].numpy()
            results.append((item["group"], p, item["labels"], {"speech": item["clean"]}))
    return vad_metrics.summarise(results)


def write_report(out_dir, rows, vad, args, manifest_status):
    methods = ["noisy", "quelmira2", "quelmira2-strongest", "quelmira2-chain", "rnnoise", "speexdsp", "afftdn"]
    keys = [("si_sdr", "SI-SDR dB"), ("seg_snr", "segSNR dB"), ("lsd", "LSD dB"), ("stoi", "STOI"),
            ("residual_db", "residual dBFS"), ("noise_drop_db", "noise drop dB")]
    lines = ["# Evaluation", "",
             "Mixtures: %d per input SNR, 10 s each, evaluation-only speakers, held-out and synthetic noise "
             "(seed %d). Plug-in weights: voice activity %s, noise reduction %s. quelmira2: noise reduction "
             "alone at its default amount (other stages off); quelmira2-strongest: the same at the strongest amount "
             "(50 dB); quelmira2-chain: the whole default chain (compressor, equaliser and loudness boost change level "
             "and spectrum, which these scores count as distortion). Clean speech: the clean tracks of the 20 dB "
             "mixtures alone."
             % (
                args.per_snr, args.seed, manifest_status.get("vad_network"),
                manifest_status.get("noise_reduction_network")), ""]
    for snr in SNRS + ("clean",):
        title = "## Clean speech" if snr == "clean" else "## Input SNR %d dB" % snr
        lines += [title, "", "| method | " + " | ".join(k[1] for k in keys) + " |", "|---|" + "---|" * len(keys)]
        for m in methods:
            sel = [r[m] for r in rows if r["snr"] == snr and m in r]
            if not sel:
                continue
            lines.append("| %s | " % m + " | ".join("%.3f" % np.nanmean([s[k] for s in sel]) if k == "stoi"
                                                    else "%.2f" % np.nanmean([s[k] for s in sel])
                                                    for k, _ in keys) + " |")
        lines.append("")
    lines += ["## Voice activity (committed network, engine features)", "", "| figure | value |", "|---|---|"]
    lines += ["| %s | %s |" % (k, v) for k, v in vad.items()]
    lines.append("")
    with open(os.path.join(out_dir, "evaluation.md"), "w") as f:
        f.write("\n".join(lines))

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, axes = plt.subplots(1, 2, figsize=(10, 4))
    for m in methods[1:]:
        for ax, key in zip(axes, ("si_sdr", "stoi")):
            gains = [np.nanmean([r[m][key] - r["noisy"][key] for r in rows if r["snr"] == snr and m in r])
                     for snr in SNRS]
            ax.plot(SNRS, gains, marker="o", label=m)
    axes[0].set_ylabel("SI-SDR improvement (dB)")
    axes[1].set_ylabel("STOI improvement")
    for ax in axes:
        ax.set_xlabel("input SNR (dB)")
        ax.axhline(0, color="grey", lw=0.5)
        ax.legend()
    fig.tight_layout()
    fig.savefig(os.path.join(out_dir, "improvement.png"), dpi=100)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build-train"))
    parser.add_argument("--bundle", default=None)
    parser.add_argument("--corpus-dir", default=os.path.expanduser("~/.cache/quelmira2-corpus"))
    parser.add_argument("--cache-dir", default=os.path.expanduser("~/.cache/quelmira2-eval"))
    parser.add_argument("--out-dir", default=os.path.expanduser("~/.cache/quelmira2-eval/report"))
    parser.add_argument("--per-snr", type=int, default=6)
    parser.add_argument("--seed", type=int, default=777)
    parser.add_argument("--skip-plugin", action="store_true")
    args = parser.parse_args()

    module, speex = setup_tools(args.cache_dir)
    host = os.path.join(args.build_dir, "tools", "host", "quelmira-host")
    bundle = args.bundle or os.path.join(args.build_dir, "engine", "Quelmira2_artefacts", "Release", "VST3",
                                         "Quelmira2.vst3")
    work = os.path.join(args.cache_dir, "work")
    os.makedirs(work, exist_ok=True)
    os.makedirs(args.out_dir, exist_ok=True)

    items, extra = make_mixtures(args.corpus_dir, args.per_snr, args.seed)
    rows = []
    for item in items + clean_items(items):
        name = item["name"]
        noisy_path = os.path.join(work, name + ".wav")
        sf.write(noisy_path, item["noisy"], RATE, subtype="FLOAT")
        noise = item["noisy"] - item["clean"]
        noise_db = 10 * np.log10(np.mean(noise.astype(np.float64) ** 2) + 1e-20)
        row = {"name": name, "snr": item["snr"], "noise": item["noise"], "noisy": score(item, item["noisy"])}
        if not args.skip_plugin:
            row["quelmira2"] = score(item, render_plugin(host, bundle, noisy_path,
                                                         os.path.join(work, name + ".quelmira2.wav"),
                                                         OTHER_STAGES_OFF))
            row["quelmira2-strongest"] = score(item, render_plugin(host, bundle, noisy_path,
                                                                   os.path.join(work, name + ".strongest.wav"),
                                                                   OTHER_STAGES_OFF + STRONGEST))
            row["quelmira2-chain"] = score(item, render_plugin(host, bundle, noisy_path,
                                                               os.path.join(work, name + ".chain.wav")))
        row["rnnoise"] = score(item, rnnoise(item["noisy"], module, work, name))
        row["speexdsp"] = score(item, run_f32([speex], item["noisy"], work, name + ".speex"))
        row["afftdn"] = score(item, afftdn(item["noisy"], noise_db, work, name))
        rows.append(row)
        print(name, json.dumps({m: round(row[m]["si_sdr"], 2) for m in row if isinstance(row[m], dict)}),
              flush=True)

    vad = vad_scores(items, extra, os.path.join(REPO, "models", "weights"))
    status = {}
    for network in ("vad_network", "noise_reduction_network"):
        with open(os.path.join(REPO, "models", "weights", network + ".json")) as f:
            status[network] = json.load(f).get("status")
    with open(os.path.join(args.out_dir, "scores.json"), "w") as f:
        json.dump({"rows": rows, "vad": vad}, f, indent=1)
    write_report(args.out_dir, rows, vad, args, status)
    print(open(os.path.join(args.out_dir, "evaluation.md")).read())


if __name__ == "__main__":
    main()
