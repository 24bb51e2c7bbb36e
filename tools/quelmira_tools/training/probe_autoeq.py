#!/usr/bin/python3
"""Runs the equaliser's networks in Python on the signals measure_autoeq.py renders through the plug-in, with the
plug-in's framing, speech gate (the voice-activity network and the processor's smoothing) and band responses, so
that weights can be compared on those signals in seconds rather than through a build and a render.

    PYTHONPATH=tools nice /usr/bin/python3 -m quelmira_tools.training.probe_autoeq --weights DIR|best.pt [...]

It also reports what the training target (the charged best setting fitted to the whole signal) would give on the
same signals, which bounds what training toward that target can reach.
"""

import argparse
import json
import os
import tempfile

import numpy as np
import torch

from quelmira_tools import REPO
from quelmira_tools import features as feat
from quelmira_tools import vad_metrics
from quelmira_tools.networks import mirrors
from quelmira_tools.training import autoeq_data as d
from quelmira_tools.training import measure_autoeq as m

SUB_BLOCK = vad_metrics.SUB_BLOCK


class Gate:
    """The plug-in's speech probability as the equaliser's analyser reads it: the voice-activity network per
    512-sample hop, smoothed once per 64-sample sub-block."""

    def __init__(self, weight_dir):
        self.vad = mirrors.VADMirror()
        mirrors.import_weights(self.vad, weight_dir)
        self.vad.eval()

    def __call__(self, x):
        f, spectra = feat.vad_features(x[None], extra_zeros=256)
        with torch.no_grad():
            prob = torch.sigmoid(self.vad(torch.from_numpy(np.asarray(f, np.float32))[None]))[0].numpy()
        silent = np.asarray(spectra).sum(-1) < 1e-12
        run = 0
        for j in range(prob.size):  # a long run of digital silence resets the detector to 0
            run = run + 1 if silent[j] else 0
            if run >= 100:
                prob[j] = 0.0
        # The detector's frame k is taken when sample (k + 1) * 512 of its input arrives; the processor pushed
        # 256 zeros ahead of the signal.
        ready = (np.arange(prob.size) + 1) * feat.VAD_HOP - 256
        blocks = x.size // SUB_BLOCK
        smoothed = np.zeros(blocks)
        s, k = 0.0, -1
        for b in range(blocks):
            end = (b + 1) * SUB_BLOCK - 1
            while k + 1 < prob.size and ready[k + 1] <= end:
                k += 1
            p = prob[k] if k >= 0 else 0.0
            s = vad_metrics.smoothing_step(p, s)
            smoothed[b] = s
        # Equaliser frame j (no overlap) is taken when sample (j + 1) * 4096 arrives.
        frames = (x.size - 1) // feat.EQ_FFT
        at = np.minimum(((np.arange(frames) + 1) * feat.EQ_FFT) // SUB_BLOCK, blocks - 1)
        return smoothed[at] > 0.5


def load_networks(source):
    curve, band = mirrors.AutoEQCurveMirror(), mirrors.AutoEQBandMirror()
    if os.path.isdir(source):
        mirrors.import_weights(curve, source)
        mirrors.import_weights(band, source)
    else:
        state = torch.load(source)
        curve.load_state_dict(state["curve"])
        band.load_state_dict(state["band"])
        # What the plug-in computes with: the export rounds the streamed matrices to half precision.
        with tempfile.TemporaryDirectory() as tmp:
            for model in (curve, band):
                mirrors.export_weights(model, tmp, "probe", {})
    curve.eval()
    band.eval()
    return curve, band


def analysed(x, gate):
    """Features of the frames the analyser runs on and the sample from which each one's estimate applies."""
    f, _ = feat.eq_features(x[None])
    keep = gate(x)[: f.shape[0]]
    applies = (np.arange(f.shape[0]) + 1) * feat.EQ_FFT
    return np.asarray(f, np.float32)[keep], applies[keep]


def movement(p, applies, length):
    """The measurement's movement figure from the estimates: the response in force in each of the last five 1 s
    windows (time-weighted mean in dB), level removed; median over the bands of each band's spread."""
    with torch.no_grad():
        r = d.eq_response_db(p.double()).numpy()
    rows = []
    for k in range(5):
        a, b = (m.SECONDS - 5 + k) * m.RATE, (m.SECONDS - 4 + k) * m.RATE
        starts = np.concatenate([applies, [length]])
        acc, total = np.zeros(r.shape[1]), 0.0
        for j in range(len(applies)):
            lo, hi = max(a, starts[j]), min(b, starts[j + 1])
            if hi > lo:
                acc += (hi - lo) * r[j]
                total += hi - lo
        rows.append(d.level_normalised(acc / total if total else np.zeros(r.shape[1])))
    rows = np.array(rows)[:, d.METRIC_BANDS]
    return float(np.median(rows.max(0) - rows.min(0)))


def settled_response(curve, band, feats):
    """Band outputs after the last analysed frame and the response in dB at the band centres."""
    with torch.no_grad():
        logits, bottleneck, _ = curve(torch.from_numpy(feats)[None], torch.from_numpy(feat.EQ_SIDE_INPUTS))
        p = torch.sigmoid(band(bottleneck))[0]
    return p, d.eq_response_db(p[-1].double()).numpy()


def figures(rows):
    coloured = [r for r in rows if r["kind"] != "balanced-voice"]
    balanced = [r for r in rows if r["kind"] == "balanced-voice"]
    din = np.mean([r["in"] for r in coloured])
    heard = np.mean([r["heard"] for r in coloured])
    out = {}
    for key in [k for k in rows[0] if k.startswith("out_")]:
        dout = np.mean([r[key] for r in coloured])
        out[key[4:]] = {"share": round(float((din - dout) / (din - heard)), 3),
                        "balanced_change_db": round(float(np.mean([r[key.replace("out", "change")]
                                                                   for r in balanced])), 2)}
        if key.replace("out", "move") in rows[0]:
            out[key[4:]]["movement_median_db"] = round(float(np.mean([r[key.replace("out", "move")]
                                                                      for r in rows])), 2)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--weights", nargs="+", default=[os.path.join(REPO, "models", "weights")])
    parser.add_argument("--vad-weights", default=os.path.join(REPO, "models", "weights"))
    parser.add_argument("--work-dir", default=d.WORK)
    parser.add_argument("--corpus-dir", default=os.path.expanduser("~/.cache/quelmira2-corpus"))
    parser.add_argument("--seed", type=int, default=4242)
    parser.add_argument("--speakers", type=int, default=8)
    parser.add_argument("--measurement", help="measure_autoeq json of the same signals, to compare per signal")
    parser.add_argument("--json")
    parser.add_argument("--threads", type=int, default=2)
    args = parser.parse_args()
    torch.set_num_threads(args.threads)

    with open(os.path.join(args.work_dir, "reference.json")) as f:
        reference = np.array(json.load(f)["reference_db"])
    metric = d.METRIC_BANDS
    gate = Gate(args.vad_weights)
    sigs = [(name, kind, x) for name, kind, _, x in
            m.measurement_signals(args.corpus_dir, reference, args.seed, args.speakers)]
    nets = {os.path.basename(os.path.normpath(w)) if os.path.isdir(w) else w: load_networks(w) for w in args.weights}
    lxs = np.array([m.ltas(x) for _, _, x in sigs])
    lws = np.array([m.ltas(x, 0, m.SECONDS) for _, _, x in sigs])
    heard_p = d.fit_bands(d.mel_deviation(lws, reference), len(sigs), iterations=400)
    target_p = d.fit_bands(d.mel_deviation(lws, reference), len(sigs), penalty=0.2, iterations=150)
    with torch.no_grad():
        heard_r = d.eq_response_db(heard_p).numpy()
        target_r = d.eq_response_db(target_p).numpy()
    measured = None
    if args.measurement:
        with open(args.measurement) as f:
            measured = json.load(f)["signals"]
    rows = []
    for i, (name, kind, x) in enumerate(sigs):
        feats, applies = analysed(x, gate)
        row = {"speaker": name, "kind": kind, "frames": int(feats.shape[0]),
               "in": float(np.mean(np.abs((d.level_normalised(lxs[i]) - reference)[metric]))),
               "heard": float(np.mean(np.abs((d.level_normalised(lxs[i] + heard_r[i]) - reference)[metric])))}

        def score(tag, r):
            row["out_" + tag] = float(np.mean(np.abs((d.level_normalised(lxs[i] + r) - reference)[metric])))
            row["change_" + tag] = float(np.mean(np.abs(d.level_normalised(r)[metric])))
        score("target", target_r[i])
        for label, (curve, band) in nets.items():
            p, r = settled_response(curve, band, feats)
            score(label, r)
            row["move_" + label] = movement(p, applies, x.size)
        if measured is not None:
            row["out_plugin"] = measured[i]["deviation_out_db"]
            row["change_plugin"] = measured[i]["change_db"]
            row["move_plugin"] = measured[i]["movement_median_db"]
        rows.append(row)
        print(json.dumps({k: (round(v, 2) if isinstance(v, float) else v) for k, v in row.items()}), flush=True)
    summary = figures(rows)
    print("summary " + json.dumps(summary), flush=True)
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"summary": summary, "signals": rows}, f, indent=1)


if __name__ == "__main__":
    main()
