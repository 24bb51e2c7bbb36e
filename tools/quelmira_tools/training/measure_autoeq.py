#!/usr/bin/python3
"""Measures the automatic equaliser through the real plug-in: validation speakers, coloured and balanced, rendered
by the console host in automatic mode with only the equaliser enabled (latency compensated by the host).

    PYTHONPATH=tools nice /usr/bin/python3 -m quelmira_tools.training.measure_autoeq --build build-eqtrain [--plot results/autoeq.png]

For each signal (15 s of one validation speaker, coloured by a fixed linear-phase filter) the figures compare the
long-term spectra (power mean) of input and output over the last 5 s, i.e. after 10 s of speech, with the
reference voice balance over 100 Hz - 8 kHz, in three ways:
- the analyser's 128 mel bands, level removed by subtracting the mean over the bands ("mel");
- third-octave bands (20 bands, 100 Hz - 7.9 kHz, bin powers averaged in each), level removed by subtracting the
  median of the deviation over the bands ("third-octave"); the reference here is the same speakers' per-bin
  balance (autoeq_data.build_bin_reference).
- a figure that leaves out what the last 5 s of speech happen to say: the equaliser's settled response
  (output over input over the last 5 s, analyser's bands) applied to the input's long-term spectrum over the
  whole 15 s ("whole-signal"); its oracle is fitted to that whole-signal spectrum. With short clips of single
  words, the last 5 s alone differ from the speaker's long-term balance by several dB, which no setting chosen
  from what was heard can follow.
Figures, in each banding:
- deviation in / out: mean absolute dB deviation from the reference;
- oracle: the deviation left by the best three-band setting within the equaliser's ranges, found by direct
  optimisation against the reference on the input's spectrum: what any band network could reach at best;
  "heard oracle" (first figure only): the best setting for the whole 15 s judged on the last 5 s, the bound for
  a setting that stays still once it has heard the voice; "share of best improvement": (in - out) / (in - heard
  oracle), the share of what that setting gains that the equaliser gains;
- balanced voices (the speaker equalised to the reference beforehand): mean absolute change from input to
  output; the goal is under 1 dB;
- movement: the equaliser's measured response (output over input per band, per 1 s window) over the last 5 s;
  the spread of each band's value, median and 90th percentile over the bands.
Summaries are given over all signals and again without the speakers that are never part of the reference
(synthetic or band-limited voices, autoeq_data.NOT_BALANCED), whose missing high band no attenuation restores.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import wave

from concurrent.futures import ThreadPoolExecutor

import numpy as np
import soundfile
import torch
from scipy import signal

from quelmira_tools import REPO
from quelmira_tools.corpus.mixtures import speaker_stretch
from quelmira_tools.training import autoeq_data as d

RATE = 48000
SECONDS = 15
SETTINGS = ["noise_reduction_enabled=0", "compression_enabled=0", "limiter_enabled=0", "eq_enabled=1",
            "eq_static=0", "bypass=0"]


def write_wav(path, x):
    pcm = np.clip(np.round(x * 32767), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def read_wav(path):
    x, rate = soundfile.read(path, dtype="float32", always_2d=True)
    return x.mean(axis=1)


def colouring_filter(db):
    """Linear-phase FIR with the given dB per band at the band centres (flat continuation outside)."""
    f = np.concatenate([[0.0], d.CENTRES, [RATE / 2]])
    g = 10 ** (np.concatenate([[db[0]], db, [db[-1]]]) / 20)
    return signal.firwin2(4097, f, g, fs=RATE)


def band_power(x, start, stop):
    """(frames, 128) band powers of the analyser's framing between start and stop (s)."""
    bands = d.BandFrames()
    logs = bands(x[int(start * RATE):int(stop * RATE)])
    return np.exp(2.0 * logs.astype(np.float64))


def ltas(x, start=SECONDS - 5, stop=SECONDS):
    p = band_power(x, start, stop)
    loud = p.sum(1) > 1e-3 * np.median(p.sum(1))
    return 10 * np.log10(p[loud].mean(0) + 1e-30)


def bin_ltas(x, start=SECONDS - 5, stop=SECONDS):
    """Long-term power per FFT bin over the same frames as ltas."""
    p = d.bin_power(x[int(start * RATE):int(stop * RATE)])
    loud = p.sum(1) > 1e-3 * np.median(p.sum(1))
    return p[loud].mean(0)


def render(host, bundle, x, workdir, name):
    src, dst = os.path.join(workdir, name + "_in.wav"), os.path.join(workdir, name + "_out.wav")
    write_wav(src, x)
    cmd = [host, "render", bundle, src, dst, "--block", "512"]
    for s in SETTINGS:
        cmd += ["--set", s]
    subprocess.run(cmd, check=True, capture_output=True)
    return read_wav(dst)


def movement(x, y):
    """Spread of the measured equaliser response per band over the last five 1 s windows."""
    rows = []
    for k in range(5):
        a, b = SECONDS - 5 + k, SECONDS - 4 + k
        px, py = band_power(x, a, b).sum(0), band_power(y, a, b).sum(0)
        rows.append(d.level_normalised(10 * np.log10((py + 1e-30) / (px + 1e-30))))
    rows = np.array(rows)[:, d.METRIC_BANDS]
    spread = rows.max(0) - rows.min(0)
    return float(np.median(spread)), float(np.percentile(spread, 90))


def summarise(results):
    coloured = [r for r in results if r["colouring"] != "balanced-voice"]
    balanced = [r for r in results if r["colouring"] == "balanced-voice"]
    out = {"signals": len(results), "coloured": len(coloured)}
    for tag in ("", "third_octave_", "whole_signal_"):
        din = np.array([r[tag + "deviation_in_db"] for r in coloured])
        dout = np.array([r[tag + "deviation_out_db"] for r in coloured])
        best = np.array([r[tag + "oracle_db"] for r in coloured])
        if tag == "":
            heard = np.array([r["heard_oracle_db"] for r in coloured])
            out["heard_oracle_ratio"] = round(float(heard.mean() / din.mean()), 3)
            # The share of the improvement the best setting for the whole signal gives the last 5 s that the
            # equaliser achieves: (in - out) / (in - heard oracle).
            out["share_of_best_improvement"] = round(float((din.mean() - dout.mean())
                                                           / (din.mean() - heard.mean())), 3)
        out.update({tag + "deviation_in_db": round(float(din.mean()), 2),
                    tag + "deviation_out_db": round(float(dout.mean()), 2),
                    tag + "deviation_ratio": round(float(dout.mean() / din.mean()), 3),
                    tag + "oracle_ratio": round(float(best.mean() / din.mean()), 3),
                    tag + "share_halved": round(float(np.mean(dout <= 0.5 * din)), 3),
                    tag + "share_improved": round(float(np.mean(dout < din)), 3),
                    tag + "balanced_change_db": round(float(np.mean([r[tag + "change_db"] for r in balanced])), 2),
                    tag + "balanced_within_1db": round(float(np.mean([r[tag + "change_db"] < 1.0
                                                                       for r in balanced])), 3)})
    out.update({"movement_median_db": round(float(np.mean([r["movement_median_db"] for r in results])), 2),
                "movement_p90_db": round(float(np.mean([r["movement_p90_db"] for r in results])), 2)})
    return out


ORACLE_KEYS = ("oracle_db", "third_octave_oracle_db", "whole_signal_oracle_db", "heard_oracle_db", "oracle_bands")


def fit_oracles(results, spectra, reference, bin_reference):
    """The best three-band settings for every input, in each banding's own measure; adds their figures to results
    and returns the settings for the analyser's bands."""
    metric = d.METRIC_BANDS
    lxs = np.array([s[0] for s in spectra])
    bxs = np.array([s[2] for s in spectra])
    mel_best = d.fit_bands(d.mel_deviation(lxs, reference), len(spectra), iterations=400)
    third_best = d.fit_bands(d.third_octave_deviation(bxs, bin_reference), len(spectra), iterations=400)
    lws = np.array([s[3] for s in spectra])
    whole_best = d.fit_bands(d.mel_deviation(lws, reference), len(spectra), iterations=400)
    with torch.no_grad():
        mel_dev = d.mel_deviation(lxs, reference)(mel_best)[0].abs().mean(-1).numpy()
        third_dev = d.third_octave_deviation(bxs, bin_reference)(third_best)[0].abs().mean(-1).numpy()
        whole_dev = d.mel_deviation(lws, reference)(whole_best)[0].abs().mean(-1).numpy()
        # What the best setting for the whole 15 s does to the last 5 s, as the first figure measures it.
        heard = d.eq_response_db(whole_best).numpy()
        heard_dev = np.abs((d.level_normalised(lxs + heard) - reference)[:, metric]).mean(-1)
    for r, a, b, c, e, p in zip(results, mel_dev, third_dev, whole_dev, heard_dev, mel_best.numpy()):
        r["oracle_db"], r["third_octave_oracle_db"], r["whole_signal_oracle_db"] = float(a), float(b), float(c)
        r["heard_oracle_db"] = float(e)
        gains, freqs, quals = d.band_settings(torch.as_tensor(p))
        r["oracle_bands"] = [[round(float(g), 1), round(float(f)), round(float(q), 2)]
                             for g, f, q in zip(gains, freqs, quals)]
    return mel_best


def reuse_oracles(path, results):
    """Copies the best settings' figures of an earlier measurement, which must hold the same input signals: the
    inputs depend only on the seed, the corpus and the reference, never on the plug-in."""
    with open(path) as f:
        earlier = json.load(f)["signals"]

    def inputs(rows):
        return [(r["speaker"], r["colouring"], round(r["deviation_in_db"], 6),
                 round(r["third_octave_deviation_in_db"], 6)) for r in rows]
    if inputs(earlier) != inputs(results):
        sys.exit("%s measured other input signals: fit the best settings again" % path)
    for r, e in zip(results, earlier):
        r.update({k: e[k] for k in ORACLE_KEYS})
    return None


def measurement_signals(corpus_dir, reference, seed, speakers=8, colourings=3):
    """The signals measured: for each of `speakers` validation speakers drawn by `seed`, the voice balanced to the
    reference and `colourings` random colourings of it, as (speaker, kind, tag, samples)."""
    with open(os.path.join(corpus_dir, "manifest.json")) as f:
        files = [e for e in json.load(f)["files"] if e["split"] == "validation" and e["role"] == "speech"]
    groups = {}
    for e in files:
        groups.setdefault(e["group"], []).append(e)
    names = sorted([g for g, v in groups.items() if sum(e["seconds"] for e in v) > 30
                    and not g.startswith(("codec2", "gcin"))])
    rng = np.random.default_rng(seed)
    chosen = [names[i] for i in rng.permutation(len(names))[:speakers]]
    signals = []
    for si, name in enumerate(chosen):
        clean = speaker_stretch(groups[name], rng, SECONDS)
        own = d.level_normalised(ltas(clean, 0, SECONDS))
        cases = [("balanced-voice", -d.smooth_bands(own - reference))]
        for _ in range(colourings):
            db, kind = d.random_colouring(rng)
            cases.append((kind, db))
        for ci, (kind, db) in enumerate(cases):
            x = signal.fftconvolve(clean, colouring_filter(db))[2048:2048 + clean.size].astype(np.float32)
            x *= np.float32(min(1.0, 0.5 / (np.max(np.abs(x)) + 1e-9)))
            signals.append((name, kind, "s%d_c%d" % (si, ci), x))
    return signals


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build-eqtrain"))
    parser.add_argument("--speakers", type=int, default=8)
    parser.add_argument("--colourings", type=int, default=3)
    parser.add_argument("--seed", type=int, default=4242)
    parser.add_argument("--plot", default=None)
    parser.add_argument("--json", default=None)
    parser.add_argument("--corpus-dir", default=os.path.expanduser("~/.cache/quelmira2-corpus"))
    parser.add_argument("--work-dir", default=d.WORK, help="the trainer's work directory (reference balance)")
    parser.add_argument("--jobs", type=int, default=1, help="renders at a time")
    parser.add_argument("--oracles-from", default=None, metavar="JSON", help="take the best settings' figures from "
                        "an earlier measurement of the same signals (same seed, corpus and reference) instead of "
                        "fitting them again")
    args = parser.parse_args()

    host = os.path.join(args.build, "tools", "host", "quelmira-host")
    bundle = os.path.join(args.build, "engine", "Quelmira2_artefacts", "Release", "VST3", "Quelmira2.vst3")
    with open(os.path.join(args.work_dir, "reference.json")) as f:
        stored = json.load(f)
    reference = np.array(stored["reference_db"])
    bins_path = os.path.join(args.work_dir, "reference_bins.npy")
    if not os.path.exists(bins_path):  # made once from the reference speakers the trainer chose
        d.build_bin_reference(args.corpus_dir, stored["speakers"], bins_path)
    bin_reference = np.load(bins_path)
    third_reference = d.third_octave_db(10 ** (bin_reference / 10))
    metric = d.METRIC_BANDS
    results, spectra = [], []
    signals = measurement_signals(args.corpus_dir, reference, args.seed, args.speakers, args.colourings)
    with tempfile.TemporaryDirectory() as work:
        with ThreadPoolExecutor(args.jobs) as pool:
            outputs = list(pool.map(lambda c: render(host, bundle, c[3], work, c[2]), signals))
        for (name, kind, _, x), y in zip(signals, outputs):
            lx, ly = ltas(x), ltas(y)
            bx, by = bin_ltas(x), bin_ltas(y)
            tx, ty = d.third_octave_db(bx), d.third_octave_db(by)
            lw = ltas(x, 0, SECONDS)
            before = d.level_normalised(lx) - reference
            after = d.level_normalised(ly) - reference
            change = d.level_normalised(ly - lx)
            med, p90 = movement(x, y)
            r = {"speaker": name, "colouring": kind,
                 "deviation_in_db": float(np.mean(np.abs(before[metric]))),
                 "deviation_out_db": float(np.mean(np.abs(after[metric]))),
                 "change_db": float(np.mean(np.abs(change[metric]))),
                 "third_octave_deviation_in_db": float(np.mean(np.abs(d.offset_removed(tx - third_reference)))),
                 "third_octave_deviation_out_db": float(np.mean(np.abs(d.offset_removed(ty - third_reference)))),
                 "third_octave_change_db": float(np.mean(np.abs(d.offset_removed(ty - tx)))),
                 "whole_signal_deviation_in_db": float(np.mean(np.abs((d.level_normalised(lw)
                                                                      - reference)[metric]))),
                 "whole_signal_deviation_out_db": float(np.mean(np.abs((d.level_normalised(lw + ly - lx)
                                                                       - reference)[metric]))),
                 "whole_signal_change_db": float(np.mean(np.abs(change[metric]))),
                 "movement_median_db": med, "movement_p90_db": p90}
            results.append(r)
            spectra.append((lx, ly, bx, lw))
            print(json.dumps({k: (round(v, 2) if isinstance(v, float) else v) for k, v in r.items()}),
                  flush=True)

    if args.oracles_from:
        mel_best = reuse_oracles(args.oracles_from, results)
    else:
        mel_best = fit_oracles(results, spectra, reference, bin_reference)

    summary = summarise(results)
    summary["without_unbalanced_speakers"] = summarise(
        [r for r in results if not r["speaker"].startswith(d.NOT_BALANCED)])
    print("summary " + json.dumps(summary), flush=True)
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"summary": summary, "signals": results}, f, indent=1)
    if args.plot:
        if mel_best is None:
            mel_best = d.fit_bands(d.mel_deviation(np.array([s[0] for s in spectra]), reference), len(spectra),
                                   iterations=400)
        with torch.no_grad():
            best_responses = d.eq_response_db(mel_best).numpy()
        plot(args.plot, results, spectra, best_responses, reference)


def plot(path, results, spectra, best_responses, reference):
    """Before/after spectra of the coloured signal the equaliser improved most, and of a balanced voice."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    coloured = [i for i, r in enumerate(results) if r["colouring"] != "balanced-voice"]
    balanced = [i for i, r in enumerate(results) if r["colouring"] == "balanced-voice"]
    # Band-limited and synthetic voices aside: their missing high band dominates any picture of them.
    usual = [i for i in coloured if not results[i]["speaker"].startswith(d.NOT_BALANCED)] or coloured
    best = max(usual, key=lambda i: results[i]["deviation_in_db"] - results[i]["deviation_out_db"])
    typical = sorted(coloured, key=lambda i: results[i]["deviation_out_db"] / results[i]["deviation_in_db"])
    typical = typical[len(typical) // 2]
    calm = balanced[0]
    fig, axes = plt.subplots(1, 3, figsize=(15, 3.8), dpi=70)
    for ax, i, what in zip(axes, (best, typical, calm), ("largest improvement", "median ratio", "balanced voice")):
        r = results[i]
        lx, ly = spectra[i][:2]
        ax.semilogx(d.CENTRES, reference, "k-", lw=2, label="reference balance")
        ax.semilogx(d.CENTRES, d.level_normalised(lx), "r-", label="input (%.1f dB off)" % r["deviation_in_db"])
        ax.semilogx(d.CENTRES, d.level_normalised(ly), "b-", label="output (%.1f dB off)" % r["deviation_out_db"])
        ax.semilogx(d.CENTRES, d.level_normalised(lx + best_responses[i]), "g--", lw=1,
                    label="best three bands (%.1f dB off)" % r["oracle_db"])
        ax.set_xlim(80, 8000)
        ax.set_ylim(max(ax.get_ylim()[0], -40), ax.get_ylim()[1])
        ax.set_xlabel("Hz")
        ax.set_ylabel("dB (level-normalised)")
        ax.set_title("%s: %s, %s" % (what, r["speaker"], r["colouring"]), fontsize=8)
        ax.grid(True, which="both", alpha=0.3)
        ax.legend(fontsize=7)
    fig.suptitle("Long-term spectra over the last 5 s of 15 s of speech (automatic mode, through the plug-in)",
                 fontsize=9)
    fig.tight_layout()
    fig.savefig(path)


if __name__ == "__main__":
    main()
