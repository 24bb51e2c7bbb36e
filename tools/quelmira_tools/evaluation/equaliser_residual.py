#!/usr/bin/python3
"""How much of a colouring the automatic equaliser takes out, through the real plug-in: the residual share.

    PYTHONPATH=tools /usr/bin/python3 -m quelmira_tools.evaluation.equaliser_residual --bundle NAME=PATH [...] \
        [--split eval|validation] [--out-dir DIR] [--jobs 4]

Clips of clean speech (45 s of one speaker, its recordings one after another) are rendered through the plug-in (automatic
equaliser alone, every other stage off, latency compensated by the console host) as it is and coloured by each
filter of a fixed colouring set (seeded): low and high shelves of +-6 to 12 dB, peaks of +-6 to 10 dB with Q 0.7 to
2 between 200 Hz and 5 kHz, telephone band limits, tilts and a few combinations.

D(a, b): RMS over the third-octave bands 125 Hz - 6.3 kHz of the difference of the long-term spectra of a and b
in dB, its mean over the bands removed (a level change counts as nothing); spectra over the last half of a clip.
Residual share of a colouring c on speech x: D(EQ(c(x)), EQ(x)) / D(c(x), x); 0 when the equaliser makes both
copies alike, 1 when it removed nothing. Moved: D(EQ(x), x), the change made to the uncoloured voice.

Evaluation-only speakers (--split eval) give the reported figures; the validation speakers (--split validation)
are for choosing between candidate weights. Writes <out-dir>/equaliser_residual.md (medians per kind of
colouring and per clip, for every bundle), the data as .json, and equaliser_residual.png (--name changes the
file names).
"""

import argparse
import json
import os
import tempfile
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import soundfile as sf
from scipy import signal

from quelmira_tools import REPO
from quelmira_tools.corpus.mixtures import speaker_stretch
from quelmira_tools.evaluation.evaluate import render_plugin

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 48000
SECONDS = 45
FFT = 4096
# Automatic equaliser alone, every other stage off.
SETTINGS = ["noise_reduction_enabled=0", "compression_enabled=0", "limiter_enabled=0", "eq_enabled=1",
            "eq_static=0", "bypass=0"]
THIRD_OCTAVES = 1000.0 * 2.0 ** (np.arange(-9, 9) / 3.0)  # 125 Hz ... 6.3 kHz
MID_PEAK = (300.0, 4000.0)  # the resonances of small rooms and close microphones


# ---------------------------------------------------------------- colourings (dB on any frequency grid)

def _biquad_db(b, a, f):
    _, h = signal.freqz(b, a, worN=np.asarray(f, np.float64), fs=RATE)
    return 20 * np.log10(np.abs(h) + 1e-12)


def shelf_db(f, corner, gain_db, high, q=0.707):
    A = 10 ** (gain_db / 40)
    w = 2 * np.pi * corner / RATE
    cos, alpha = np.cos(w), np.sin(w) / (2 * q)
    s = 2 * np.sqrt(A) * alpha
    sign = -1 if high else 1
    b = A * np.array([(A + 1) - sign * (A - 1) * cos + s, sign * 2 * ((A - 1) - sign * (A + 1) * cos),
                      (A + 1) - sign * (A - 1) * cos - s])
    a = np.array([(A + 1) + sign * (A - 1) * cos + s, -sign * 2 * ((A - 1) + sign * (A + 1) * cos),
                  (A + 1) + sign * (A - 1) * cos - s])
    return _biquad_db(b, a, f)


def peak_db(f, centre, gain_db, q):
    A = 10 ** (gain_db / 40)
    w = 2 * np.pi * centre / RATE
    alpha = np.sin(w) / (2 * q)
    b = np.array([1 + alpha * A, -2 * np.cos(w), 1 - alpha * A])
    a = np.array([1 + alpha / A, -2 * np.cos(w), 1 - alpha / A])
    return _biquad_db(b, a, f)


def band_limits_db(f, low, high, order):
    f = np.maximum(np.asarray(f, np.float64), 1e-3)
    return -10 * np.log10(1 + (low / f) ** (2 * order)) - 10 * np.log10(1 + (f / high) ** (2 * order))


def tilt_db(f, db_per_octave):
    """A tilt about 1 kHz, levelling off below 80 Hz and above 10 kHz."""
    return db_per_octave * np.log2(np.clip(np.asarray(f, np.float64), 80.0, 10000.0) / 1000.0)


def colouring_set(seed=36):
    """(name, kind, dB function of frequency) for every colouring; kinds: low-shelf, high-shelf, mid-band boost
    and mid-band cut (peaks centred between 300 Hz and 4 kHz), outer peak, telephone, tilt, combination."""
    rng = np.random.default_rng(seed)
    out = []

    def sign(i):
        return 1.0 if i % 2 == 0 else -1.0

    for i in range(4):
        corner, gain = rng.uniform(100, 300), sign(i) * rng.uniform(6, 12)
        out.append(("low shelf %+.0f dB at %.0f Hz" % (gain, corner), "low-shelf",
                    lambda f, c=corner, g=gain: shelf_db(f, c, g, False)))
    for i in range(4):
        corner, gain = rng.uniform(2000, 6000), sign(i) * rng.uniform(6, 12)
        out.append(("high shelf %+.0f dB at %.0f Hz" % (gain, corner), "high-shelf",
                    lambda f, c=corner, g=gain: shelf_db(f, c, g, True)))
    # A boxy peak near 500 Hz, the usual fault of a small room; boosts spread over the mid band (one per quarter
    # of it in log frequency), cuts anywhere from 200 Hz to 5 kHz, and one boost just outside the mid band.
    edges = np.geomspace(MID_PEAK[0], MID_PEAK[1], 5)
    peaks = [(500.0, 8.0, 1.4)]
    peaks += [(float(np.exp(rng.uniform(np.log(lo), np.log(hi)))), rng.uniform(6, 10), rng.uniform(0.7, 2.0))
              for lo, hi in zip(edges[:-1], edges[1:])]
    peaks += [(float(np.exp(rng.uniform(np.log(200), np.log(5000)))), -rng.uniform(6, 10), rng.uniform(0.7, 2.0))
              for _ in range(4)]
    peaks.append((rng.choice([rng.uniform(200, 300), rng.uniform(4000, 5000)]), rng.uniform(6, 10),
                  rng.uniform(0.7, 2.0)))
    for centre, gain, q in peaks:
        kind = "outer peak" if not MID_PEAK[0] <= centre <= MID_PEAK[1] else \
            "mid-band boost" if gain > 0 else "mid-band cut"
        out.append(("peak %+.0f dB at %.0f Hz, Q %.1f" % (gain, centre, q), kind,
                    lambda f, c=centre, g=gain, q=q: peak_db(f, c, g, q)))
    for _ in range(2):
        low, high, order = rng.uniform(250, 400), rng.uniform(3000, 4000), int(rng.integers(2, 5))
        out.append(("telephone %.0f-%.0f Hz, order %d" % (low, high, order), "telephone",
                    lambda f, lo=low, hi=high, n=order: band_limits_db(f, lo, hi, n)))
    for i in range(2):
        slope = sign(i) * rng.uniform(2, 4)
        out.append(("tilt %+.1f dB/octave" % slope, "tilt", lambda f, s=slope: tilt_db(f, s)))
    boxy, dull = rng.uniform(400, 700), rng.uniform(2500, 4000)
    out.append(("peak +8 dB at %.0f Hz, Q 1.2, high shelf -8 dB at %.0f Hz" % (boxy, dull), "combination",
                lambda f, b=boxy, h=dull: peak_db(f, b, 8.0, 1.2) + shelf_db(f, h, -8.0, True)))
    boom, harsh = rng.uniform(120, 250), rng.uniform(2500, 4500)
    out.append(("low shelf +9 dB at %.0f Hz, peak +7 dB at %.0f Hz, Q 1.5" % (boom, harsh), "combination",
                lambda f, b=boom, h=harsh: shelf_db(f, b, 9.0, False) + peak_db(f, h, 7.0, 1.5)))
    out.append(("telephone 300-3400 Hz, peak +6 dB at 1 kHz, Q 1", "combination",
                lambda f: band_limits_db(f, 300, 3400, 3) + peak_db(f, 1000, 6.0, 1.0)))
    return out


def colour(x, db_of_frequency):
    """x through a linear-phase filter with the given response (delay removed)."""
    grid = np.concatenate([[0.0], np.geomspace(10.0, RATE / 2 - 1, 2000), [RATE / 2]])
    gains = 10 ** (db_of_frequency(np.maximum(grid, 1.0)) / 20)
    taps = signal.firwin2(8191, grid, gains, fs=RATE)
    return signal.fftconvolve(x, taps)[4095:4095 + x.size].astype(np.float32)


# ---------------------------------------------------------------- speech and spectra

def speaker_clips(corpus_dir, split, count, seed):
    """(speaker, files) for `count` clips of the split's speakers with enough speech for a clip, drawn by seed:
    the speakers taken in turn, each clip of a speaker from files its earlier clips did not use, while there
    are enough."""
    with open(os.path.join(corpus_dir, "manifest.json")) as f:
        files = [e for e in json.load(f)["files"] if e["split"] == split and e["role"] in ("speech", "eval-speech")
                 and e["seconds"] >= 0.3]
    groups = {}
    for e in files:
        groups.setdefault(e["group"], []).append(e)
    names = sorted(g for g, v in groups.items() if sum(e["seconds"] for e in v) > SECONDS * 0.6)
    rng = np.random.default_rng(seed)
    names = [names[i] for i in rng.permutation(len(names))]
    pools = {name: [groups[name][i] for i in rng.permutation(len(groups[name]))] for name in names}
    clips = []
    for k in range(count):
        name = names[k % len(names)]
        pool, taken, seconds = pools[name], [], 0.0
        while pool and seconds < SECONDS:
            taken.append(pool.pop())
            seconds += taken[-1]["seconds"]
        if seconds < SECONDS * 0.6:  # this speaker's unused files are too few: start again from all of them
            taken = groups[name]
        clips.append((name, taken))
    return clips


def third_octave_db(x):
    """Long-term power per third-octave band (dB) over the last half of x."""
    half = x[x.size // 2:].astype(np.float64)
    freqs, psd = signal.welch(half, RATE, window="hann", nperseg=FFT, noverlap=FFT // 2)
    bands = []
    for fc in THIRD_OCTAVES:
        sel = (freqs >= fc * 2 ** (-1 / 6)) & (freqs < fc * 2 ** (1 / 6))
        bands.append(np.mean(psd[sel]))
    return 10 * np.log10(np.array(bands) + 1e-30)


def distance(a_db, b_db):
    """D: RMS over the bands of the dB difference with its mean over the bands removed."""
    d = np.asarray(a_db) - np.asarray(b_db)
    return float(np.sqrt(np.mean((d - d.mean()) ** 2)))


# ---------------------------------------------------------------- rendering and figures

def render(host, bundle, x, work, name):
    src, dst = os.path.join(work, name + "_in.wav"), os.path.join(work, name + "_out.wav")
    sf.write(src, x, RATE, subtype="FLOAT")
    return render_plugin(host, bundle, src, dst, ["--block", "512"] + [a for s in SETTINGS for a in ("--set", s)])


def signals(corpus_dir, split, count, seed):
    """(clip, colouring index or -1 for the uncoloured voice, samples); each coloured copy is scaled to stay
    below full scale."""
    rng = np.random.default_rng(seed)
    colourings = colouring_set()
    out = []
    for c, (speaker, files) in enumerate(speaker_clips(corpus_dir, split, count, seed)):
        name = "%s #%d" % (speaker, c + 1)
        clean = speaker_stretch(files, rng, SECONDS)
        out.append((name, -1, clean))
        for k, (_, _, db) in enumerate(colourings):
            x = colour(clean, db)
            out.append((name, k, x * np.float32(min(1.0, 0.5 / (np.max(np.abs(x)) + 1e-9)))))
    return out


def measure(host, bundle, items, jobs):
    """Residual share of every (clip, colouring) and moved of every clip."""
    with tempfile.TemporaryDirectory() as work:
        with ThreadPoolExecutor(jobs) as pool:
            outputs = list(pool.map(lambda i: render(host, bundle, items[i][2], work, "signal_%d" % i),
                                    range(len(items))))
    spectra = {(name, k): (third_octave_db(x), third_octave_db(y)) for (name, k, x), y in zip(items, outputs)}
    moved = {name: distance(spectra[(name, -1)][1], spectra[(name, -1)][0]) for name, k, _ in items if k < 0}
    shares = []
    for (name, k), (x_db, y_db) in spectra.items():
        if k < 0:
            continue
        clean_in, clean_out = spectra[(name, -1)]
        shares.append({"clip": name, "colouring": k, "input_distance_db": distance(x_db, clean_in),
                       "residual_share": distance(y_db, clean_out) / distance(x_db, clean_in)})
    return {"moved": moved, "shares": shares}


def colouring_medians(result, count):
    """Residual share of each colouring, median over the clips."""
    return [float(np.median([r["residual_share"] for r in result["shares"] if r["colouring"] == k]))
            for k in range(count)]


def summary(result, colourings):
    kinds = sorted({c[1] for c in colourings})
    shares = result["shares"]

    def median(rows):
        return float(np.median([r["residual_share"] for r in rows])) if rows else float("nan")
    out = {"median": median(shares), "moved_mean_db": float(np.mean(list(result["moved"].values())))}
    out.update({kind: median([r for r in shares if colourings[r["colouring"]][1] == kind]) for kind in kinds})
    return out


def write_report(out_dir, results, colourings, args):
    labels = list(results)
    lines = ["# Automatic equaliser: residual share of colourings", "",
             "Speech: %s split, %d clips of %d s (seed %d); %d colourings (seeded). Automatic equaliser alone "
             "through the plug-in. Residual share: D(EQ(c(x)), EQ(x)) / D(c(x), x), D the RMS over third-octave "
             "bands 125 Hz - 6.3 kHz of the dB difference of the long-term spectra (last half of each clip), mean "
             "over the bands removed; 0: the colouring is taken out, 1: nothing is. Moved: D(EQ(x), x)."
             % (args.split, len(next(iter(results.values()))["moved"]), SECONDS, args.seed, len(colourings)), "",
             "## Medians", "", "| weights | " + " | ".join(labels) + " |", "|---|" + "---|" * len(labels)]
    sums = {label: summary(r, colourings) for label, r in results.items()}
    rows = [("all colourings", "median")]
    rows += [(kind, kind) for kind in sorted({c[1] for c in colourings})]
    for title, key in rows:
        lines.append("| %s | " % title + " | ".join("%.3f" % sums[l][key] for l in labels) + " |")
    lines.append("| moved, mean over clips (dB) | " + " | ".join("%.2f" % sums[l]["moved_mean_db"]
                                                                    for l in labels) + " |")
    lines += ["", "## Per colouring (median over clips)", "",
              "| colouring | kind | D(c(x), x) dB | " + " | ".join(labels) + " |", "|---|---|---|" + "---|" * len(labels)]
    medians = {label: colouring_medians(results[label], len(colourings)) for label in labels}
    for k, (name, kind, _) in enumerate(colourings):
        first = results[labels[0]]["shares"]
        d_in = np.median([r["input_distance_db"] for r in first if r["colouring"] == k])
        lines.append("| %s | %s | %.2f | " % (name, kind, d_in) + " | ".join(
            "%.3f" % medians[l][k] for l in labels) + " |")
    lines += ["", "## Per clip", "", "| clip | " + " | ".join("%s: median share / moved dB" % l for l in labels)
              + " |", "|---|" + "---|" * len(labels)]
    for name in results[labels[0]]["moved"]:
        lines.append("| %s | " % name + " | ".join(
            "%.3f / %.2f" % (np.median([r["residual_share"] for r in results[l]["shares"] if r["clip"] == name]),
                             results[l]["moved"][name]) for l in labels) + " |")
    lines.append("")
    stem = os.path.join(out_dir, args.name)
    with open(stem + ".md", "w") as f:
        f.write("\n".join(lines))
    with open(stem + ".json", "w") as f:
        json.dump({"summary": sums, "results": results,
                   "colourings": [[c[0], c[1]] for c in colourings]}, f, indent=1)
    plot(stem + ".png", medians, colourings)
    return sums


def plot(path, medians, colourings):
    """Residual share per colouring (median over clips, one marker per set of weights)."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(11, 5.5), dpi=80)
    y = np.arange(len(colourings))
    for j, (label, med) in enumerate(medians.items()):
        ax.plot(med, y + (j - (len(medians) - 1) / 2) * 0.15, "o", label=label, ms=5)
    ax.set_yticks(y)
    ax.set_yticklabels([c[0] for c in colourings], fontsize=7)
    ax.invert_yaxis()
    ax.axvline(0.35, color="grey", lw=0.8, ls="--", label="0.35")
    ax.set_xlim(0, max(1.0, ax.get_xlim()[1]))
    ax.set_xlabel("residual share: D(EQ(c(x)), EQ(x)) / D(c(x), x), median over clips (0 = colouring removed)")
    ax.grid(True, axis="x", alpha=0.3)
    ax.legend(fontsize=8, loc="lower right")
    fig.tight_layout()
    fig.savefig(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bundle", action="append", required=True, metavar="NAME=PATH",
                        help="a label and a built Quelmira2.vst3; repeat to compare several")
    parser.add_argument("--host", default=os.path.join(REPO, "build", "tools", "host", "quelmira-host"),
                        help="quelmira-host (default: the main build tree's)")
    parser.add_argument("--split", default="eval", choices=("eval", "validation"))
    parser.add_argument("--clips", type=int, default=8, help="clips of %d s, the split's speakers in turn" % SECONDS)
    parser.add_argument("--seed", type=int, default=3601)
    parser.add_argument("--corpus-dir", default=os.path.expanduser("~/.cache/quelmira2-corpus"))
    parser.add_argument("--out-dir", default=os.path.join(HERE, "results"))
    parser.add_argument("--name", default="equaliser_residual", help="file name of the table, data and plot")
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()

    host = args.host
    bundles = dict(b.split("=", 1) for b in args.bundle)
    items = signals(args.corpus_dir, args.split, args.clips, args.seed)
    colourings = colouring_set()
    results = {}
    for label, bundle in bundles.items():
        results[label] = measure(host, bundle, items, args.jobs)
        print(label, json.dumps(summary(results[label], colourings)), flush=True)
    os.makedirs(args.out_dir, exist_ok=True)
    write_report(args.out_dir, results, colourings, args)


if __name__ == "__main__":
    main()
