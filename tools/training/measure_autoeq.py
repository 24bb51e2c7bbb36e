#!/usr/bin/python3
"""Measures the automatic equaliser through the real plug-in: validation speakers, coloured and balanced, rendered
by the console host in automatic mode with only the equaliser enabled (latency compensated by the host).

    nice /usr/bin/python3 tools/training/measure_autoeq.py --build build-eqtrain [--plot results/autoeq.png]

For each signal (15 s of one validation speaker, coloured by a fixed linear-phase filter) the figures compare the
long-term band spectra (the analyser's 128 bands, power mean) of input and output over the last 5 s, i.e. after
10 s of speech, level-normalised, with the reference voice balance over 100 Hz - 8 kHz:
- deviation in / out: mean absolute dB deviation from the reference; the goal is out <= in / 2;
- balanced voices (the speaker equalised to the reference beforehand): mean absolute change from input to
  output; the goal is under 1 dB;
- movement: the equaliser's measured response (output over input per band, per 1 s window) over the last 5 s;
  the spread of each band's value, median and 90th percentile over the bands.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np
import soundfile
from scipy import signal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import autoeq_data as d  # noqa: E402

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


def speaker_signal(corpus_files, rng, level_db=-26.0):
    """15 s of one speaker: clips one after another with short pauses."""
    out = np.zeros(SECONDS * RATE, np.float32)
    pos = 0
    order = rng.permutation(len(corpus_files))
    i = 0
    while pos < out.size - RATE // 4:
        e = corpus_files[order[i % len(order)]]
        i += 1
        x = np.asarray(np.load(e["path"], mmap_mode="r"), np.float32) / 32768.0
        take = min(x.size, out.size - pos)
        out[pos:pos + take] = x[:take]
        pos += take + int(rng.uniform(0.1, 0.4) * RATE)
    active = out[np.abs(out) > 1e-4]
    return out * np.float32(10 ** ((level_db - 10 * np.log10(np.mean(active ** 2) + 1e-20)) / 20))


def band_power(x, start, stop):
    """(frames, 128) band powers of the analyser's framing between start and stop (s)."""
    bands = d.BandFrames()
    logs = bands(x[int(start * RATE):int(stop * RATE)])
    return np.exp(2.0 * logs.astype(np.float64))


def ltas(x, start=SECONDS - 5, stop=SECONDS):
    p = band_power(x, start, stop)
    loud = p.sum(1) > 1e-3 * np.median(p.sum(1))
    return 10 * np.log10(p[loud].mean(0) + 1e-30)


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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(d.__file__.rsplit("/tools/", 1)[0], "build-eqtrain"))
    parser.add_argument("--speakers", type=int, default=8)
    parser.add_argument("--colourings", type=int, default=3)
    parser.add_argument("--seed", type=int, default=4242)
    parser.add_argument("--plot", default=None)
    parser.add_argument("--json", default=None)
    args = parser.parse_args()

    host = os.path.join(args.build, "tools", "host", "quelmira-host")
    bundle = os.path.join(args.build, "engine", "Quelmira2_artefacts", "Release", "VST3", "Quelmira2.vst3")
    with open(os.path.join(d.WORK, "reference.json")) as f:
        reference = np.array(json.load(f)["reference_db"])
    with open(os.path.expanduser("~/.cache/quelmira2-corpus/manifest.json")) as f:
        files = [e for e in json.load(f)["files"] if e["split"] == "validation" and e["role"] == "speech"]
    groups = {}
    for e in files:
        groups.setdefault(e["group"], []).append(e)
    names = sorted([g for g, v in groups.items() if sum(e["seconds"] for e in v) > 30
                    and not g.startswith(("codec2", "gcin"))])
    rng = np.random.default_rng(args.seed)
    chosen = [names[i] for i in rng.permutation(len(names))[:args.speakers]]
    metric = d.METRIC_BANDS
    results, example = [], None
    with tempfile.TemporaryDirectory() as work:
        for si, name in enumerate(chosen):
            clean = speaker_signal(groups[name], rng)
            own = d.level_normalised(ltas(clean, 0, SECONDS))
            cases = [("balanced-voice", -d.smooth_bands(own - reference))]
            for _ in range(args.colourings):
                db, kind = d.random_colouring(rng)
                cases.append((kind, db))
            for ci, (kind, db) in enumerate(cases):
                x = signal.fftconvolve(clean, colouring_filter(db))[2048:2048 + clean.size].astype(np.float32)
                x *= np.float32(min(1.0, 0.5 / (np.max(np.abs(x)) + 1e-9)))
                y = render(host, bundle, x, work, "s%d_c%d" % (si, ci))
                lx, ly = ltas(x), ltas(y)
                before = d.level_normalised(lx) - reference
                after = d.level_normalised(ly) - reference
                change = d.level_normalised(ly - lx)
                med, p90 = movement(x, y)
                r = {"speaker": name, "colouring": kind,
                     "deviation_in_db": float(np.mean(np.abs(before[metric]))),
                     "deviation_out_db": float(np.mean(np.abs(after[metric]))),
                     "change_db": float(np.mean(np.abs(change[metric]))),
                     "movement_median_db": med, "movement_p90_db": p90}
                results.append(r)
                print(json.dumps({k: (round(v, 2) if isinstance(v, float) else v) for k, v in r.items()}),
                      flush=True)
                gain = r["deviation_in_db"] - r["deviation_out_db"]
                if kind != "balanced-voice" and (example is None or gain > example[0]["deviation_in_db"]
                                                 - example[0]["deviation_out_db"]):
                    example = (r, lx, ly)
    coloured = [r for r in results if r["colouring"] != "balanced-voice"]
    balanced = [r for r in results if r["colouring"] == "balanced-voice"]
    din = np.array([r["deviation_in_db"] for r in coloured])
    dout = np.array([r["deviation_out_db"] for r in coloured])
    summary = {"signals": len(results), "coloured": len(coloured),
               "deviation_in_db": round(float(din.mean()), 2), "deviation_out_db": round(float(dout.mean()), 2),
               "deviation_ratio": round(float(dout.mean() / din.mean()), 3),
               "share_halved": round(float(np.mean(dout <= 0.5 * din)), 3),
               "share_improved": round(float(np.mean(dout < din)), 3),
               "balanced_change_db": round(float(np.mean([r["change_db"] for r in balanced])), 2),
               "balanced_within_1db": round(float(np.mean([r["change_db"] < 1.0 for r in balanced])), 3),
               "movement_median_db": round(float(np.mean([r["movement_median_db"] for r in results])), 2),
               "movement_p90_db": round(float(np.mean([r["movement_p90_db"] for r in results])), 2)}
    print("summary " + json.dumps(summary), flush=True)
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"summary": summary, "signals": results}, f, indent=1)
    if args.plot and example is not None:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        r, lx, ly = example
        fig, ax = plt.subplots(figsize=(6.4, 3.6), dpi=80)
        ax.semilogx(d.CENTRES, reference, "k-", lw=2, label="reference balance")
        ax.semilogx(d.CENTRES, d.level_normalised(lx), "r-", label="input (%.1f dB off)" % r["deviation_in_db"])
        ax.semilogx(d.CENTRES, d.level_normalised(ly), "b-", label="output (%.1f dB off)" % r["deviation_out_db"])
        ax.set_xlim(80, 8000)
        ax.set_xlabel("Hz")
        ax.set_ylabel("dB (level-normalised)")
        ax.set_title("%s, %s: last 5 s of 15 s" % (r["speaker"], r["colouring"]), fontsize=9)
        ax.grid(True, which="both", alpha=0.3)
        ax.legend(fontsize=8)
        fig.tight_layout()
        fig.savefig(args.plot)


if __name__ == "__main__":
    main()
