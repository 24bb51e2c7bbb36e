#!/usr/bin/python3
"""Trains the two automatic-equaliser networks together and exports them to
models/weights/autoeq_curve_network.{f32,json} and autoeq_band_network.{f32,json}.

    PYTHONPATH=tools nice /usr/bin/python3 -m quelmira_tools.training.train_autoeq [--minutes M] [--threads 2]

Each training sequence is the run of analysed frames (frames the speech gate lets through, with a few that slip
through between words) of one speaker, coloured by one random deviation (shelves, peaks, proximity bass,
telephone-like band limits, tilts, rooms) with mild noise, from zero recurrent state as after a reset.
Targets: for every sequence, the best setting of the low shelf, peak and high shelf within their ranges (gains
-15..0 dB) is found by direct optimisation (autoeq_data.fit_bands): the corrected long-term spectrum (coloured
input plus the bands' response), level removed, as close to the reference voice balance as possible, with a
small charge on the response itself so that a voice near the reference is left alone. The band network, fed the
curve network's bottleneck as in the plug-in, learns that setting's response (level removed: the make-up gain
takes care of level) and, directly, the deviation of its own corrected spectrum from the reference. The curve
network learns the same response limited to -15..0 dB, so that its mean attenuation, which the plug-in turns
into the make-up gain, is what the bands take away. Early frames, which have heard little speech, weigh less; a
penalty on frame-to-frame changes of the equaliser response keeps the estimate still once it has settled.
Colourings are applied as gains per band at the band centres, exact for curves smooth across one band.
With --target colouring the deviation to correct is the colouring alone (every corpus voice taken as it should
sound) instead of the deviation from the reference. With --pair-weight every sequence also runs uncoloured, and a
term asks both copies to come out alike (the residual share that equaliser_residual measures through the plug-in).

The run checkpoints to <work-dir>/checkpoint.pt and resumes from it; whenever the validation figures improve,
both networks are exported with the figures in their manifests.
"""

import argparse
import json
import os
import time

import numpy as np
import torch
import torch.nn.functional as F

from quelmira_tools import REPO
from quelmira_tools import features as feat
from quelmira_tools.networks import mirrors
from quelmira_tools.training import autoeq_data as d
RESULTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "results")
SIDE = torch.from_numpy(feat.EQ_SIDE_INPUTS)
METRIC = torch.from_numpy(d.METRIC_BANDS)
SETTLED = 59  # analysed frames in the last 5 s of a 10 s stretch of speech (85.3 ms each)


def load_data(work, corpus_dir):
    """The corpus reduced to band frames, made on first use (a few minutes) and kept in the work directory."""
    paths = {name: os.path.join(work, name) for name in ("bands_train.npz", "bands_validation.npz", "noise_bands.npy")}
    for split in ("train", "validation"):
        path = paths["bands_%s.npz" % split]
        if not os.path.exists(path):
            print("reducing the %s speech to band frames" % split, flush=True)
            d.reduce_corpus(corpus_dir, split, path + ".tmp.npz")
            os.replace(path + ".tmp.npz", path)
    if not os.path.exists(paths["noise_bands.npy"]):
        d.reduce_noise(corpus_dir, paths["noise_bands.npy"] + ".tmp.npy")
        os.replace(paths["noise_bands.npy"] + ".tmp.npy", paths["noise_bands.npy"])
    train = dict(np.load(paths["bands_train.npz"]))
    val = dict(np.load(paths["bands_validation.npz"]))
    noise = np.load(paths["noise_bands.npy"])
    ref_path = os.path.join(work, "reference.json")
    if not os.path.exists(ref_path):
        reference, speakers = d.build_reference(train)
        with open(ref_path, "w") as f:
            json.dump({"reference_db": [round(float(v), 4) for v in reference], "speakers": speakers,
                       "centres_hz": [round(float(v), 2) for v in d.CENTRES]}, f, indent=1)
    with open(ref_path) as f:
        reference = np.array(json.load(f)["reference_db"])
    return train, val, noise, reference


def initialise(curve, band):
    """He initialisation for the rectified layers, Glorot for the recurrent inputs and orthogonal recurrent
    kernels. With the framework's defaults the differences between inputs shrink about a hundredfold through the
    band encoders, the recurrent layers see nearly the same input for every voice, and the networks settle on
    the average correction."""
    for layer in list(curve.encoders) + list(curve.decoders) + [curve.bottleneck_dense] + band.layers():
        torch.nn.init.kaiming_normal_(layer.conv.weight, a=0.05, nonlinearity="leaky_relu")
        torch.nn.init.zeros_(layer.conv.bias)
    for g in curve.grus:
        torch.nn.init.xavier_uniform_(g.gru.weight_ih_l0)
        for k in range(3):
            torch.nn.init.orthogonal_(g.gru.weight_hh_l0.data[k * 256:(k + 1) * 256])
        torch.nn.init.zeros_(g.gru.bias_ih_l0)
        torch.nn.init.zeros_(g.gru.bias_hh_l0)
    with torch.no_grad():
        curve.decoders[-1].conv.weight.mul_(0.1)
        band.output_dense.conv.weight.mul_(0.1)


PENALTY = 0.2  # dB of deviation a band must remove per dB it changes the spectrum


def best_setting(ltas, reference, iterations=150):
    """The best three-band setting for each long-term spectrum: band outputs (count, 9) and their response (dB at
    the band centres)."""
    p = d.fit_bands(d.mel_deviation(ltas, reference), ltas.shape[0], penalty=PENALTY, iterations=iterations)
    with torch.no_grad():
        return p.numpy(), d.eq_response_db(p).numpy()


def make_batch(maker, batch, frames, strength=1.0, target="reference", pairs=False):
    """Coloured sequences, the deviation to correct (dB per band), the best response to it and its setting, the
    same speech and noise uncoloured (with pairs, else None) and the colouring that sets the two apart. The deviation is the coloured
    long-term spectrum's from the reference voice balance (target "reference"), or the colouring alone (target
    "colouring": every voice of the corpus taken as it should sound, so the equaliser learns to take out what was
    done to it and to leave a voice alone)."""
    xs, ls, x0s, cs = [], [], [], []
    for _ in range(batch):
        (x, ltas), uncoloured, _, colouring, _ = maker.draw_pair(frames, strength=strength, uncoloured=pairs)
        xs.append(x)
        ls.append(ltas)
        cs.append(colouring)
        if pairs:
            x0s.append(uncoloured[0])
    deviation = np.stack(ls) - maker.reference if target == "reference" else np.stack(cs)
    setting, best = best_setting(maker.reference + deviation, maker.reference)
    x0 = torch.from_numpy(np.stack(x0s)) if pairs else None
    x, deviation, best, setting, colouring = (torch.from_numpy(np.asarray(v, np.float32)) for v in (
        np.stack(xs), deviation, best, setting, np.stack(cs)))
    return x, deviation, best, setting, x0, colouring


def run(curve, band, x):
    """-> curve (B, T, 128) and band outputs (B, T, 9), each in [0, 1]."""
    o, band_logits = run_logits(curve, band, x)
    return o, torch.sigmoid(band_logits)


def run_logits(curve, band, x):
    """-> curve (B, T, 128) in [0, 1] and the band network's logits (B, T, 9)."""
    logits, bottleneck, _ = curve(x, SIDE)
    return torch.sigmoid(logits), band(bottleneck)


def frame_weights(frames):
    """(1, frames): early frames, which have heard little speech, weigh less."""
    return torch.clamp(torch.arange(1, frames + 1, dtype=torch.float32) / 24.0, 0.1, 1.0)[None, :]


def losses(o, p, deviation, best):
    """o: curve (B, T, 128), p: band outputs (B, T, 9), deviation: what the equaliser is to correct, dB (B, 128),
    best: the best three-band response dB (B, 128)."""
    w = frame_weights(o.shape[1])
    curve_db = 15 * o - 15
    c = torch.clamp(best, -15.0, 0.0)
    curve_loss = torch.mean(w * torch.mean((curve_db - c[:, None, :]) ** 2, dim=2)) / 25
    r = d.eq_response_db(p)                                  # (B, T, 128)
    resid = (r - best[:, None, :])[..., METRIC]
    resid = resid - resid.mean(dim=2, keepdim=True)
    # The deviation left after the correction, as measured, and the charge on the response.
    dev = (deviation[:, None, :] + r)[..., METRIC]
    dev = dev - dev.mean(dim=2, keepdim=True)
    rc = r[..., METRIC] - r[..., METRIC].mean(dim=2, keepdim=True)
    direct = torch.mean(torch.abs(dev), dim=2) + PENALTY * torch.mean(torch.abs(rc), dim=2)
    band_loss = torch.mean(w * (torch.mean(resid ** 2, dim=2) / 25 + 0.2 * direct))
    step = (r[:, 1:] - r[:, :-1])[:, 16:]
    late = r[:, 40:]
    settle = torch.mean((late - late.mean(dim=1, keepdim=True)) ** 2)  # wandering once the voice is known
    gains = 15 * p[:, 40:, 0::3]
    settle_gains = torch.mean((gains - gains.mean(dim=1, keepdim=True)) ** 2)
    still = (torch.mean(step ** 2) + 0.5 * settle + settle_gains) / 25
    return curve_loss, band_loss, still


def measure_weights():
    """Weights of the analyser's bands that make a weighted mean over them a mean over log frequency from 125 Hz to
    6.3 kHz, the range and spacing (third octaves) over which the residual share of a colouring is measured."""
    f = d.CENTRES
    edges = np.sqrt(f[:-1] * f[1:])
    edges = np.concatenate([[f[0] ** 2 / edges[0]], edges, [f[-1] ** 2 / edges[-1]]])
    lo, hi = np.maximum(edges[:-1], 125 * 2 ** (-1 / 6)), np.minimum(edges[1:], 6300 * 2 ** (1 / 6))
    w = np.log2(np.maximum(hi / lo, 1.0))
    return w / w.sum()


MEASURE = torch.from_numpy(measure_weights().astype(np.float32))


def pair_residual(r, r0, colouring):
    """Per frame: the spectra of the corrected coloured copy and the corrected uncoloured copy apart (colouring +
    response to the coloured copy - response to the uncoloured one), level removed, weighted as measured ->
    squared difference (..., T)."""
    diff = colouring[:, None, :] + r - r0
    diff = diff - (diff * MEASURE).sum(-1, keepdim=True)
    return (diff ** 2 * MEASURE).sum(-1)


def pair_loss(p, p0, colouring):
    """The residual share's numerator, made differentiable through the band responses: an equaliser that hears
    the same voice coloured and uncoloured should bring both to the same balance."""
    w = frame_weights(p.shape[1])
    return torch.mean(w * pair_residual(d.eq_response_db(p), d.eq_response_db(p0), colouring)) / 25


FREQUENCY_AND_Q = [1, 2, 4, 5, 7, 8]


def setting_loss(band_logits, setting):
    """Distance of the band outputs (B, T, 9), given as logits, from the best setting's (B, 9). Learnt only through
    the response, the band network gives about 0.7 of the best setting's improvement, while a linear read-out of
    the bottleneck it is fed gives nearly 0.9: the information is there and the outputs are learnt poorly, so they
    may be supervised directly as well. The outputs are sigmoids, and several sit at an end of their range (the
    peak's Q at its broadest, the low shelf's corner at its highest) where a distance of the outputs has next to
    no gradient; the cross-entropy's gradient in the logit is the plain difference of output and target, however
    far out the logit lies. Its value at the target (the target's own entropy) is taken off, so a perfect setting
    scores 0. A band's frequency and Q count in proportion to its cut: at 0 dB they do nothing."""
    w = frame_weights(band_logits.shape[1])
    s = setting[:, None, :].expand_as(band_logits)
    t = torch.clamp(s, 1e-6, 1 - 1e-6)
    own = -(t * torch.log(t) + (1 - t) * torch.log(1 - t))
    excess = F.binary_cross_entropy_with_logits(band_logits, s, reduction="none") - own
    cut = (1 - s[..., 0::3]).repeat_interleave(2, dim=-1)
    return torch.mean(w * (excess[..., 0::3].mean(-1) + (cut * excess[..., FREQUENCY_AND_Q]).mean(-1)))


def validation_set(val, noise, reference, seed, frames=117):
    """Fixed sequences of the validation speakers: coloured ones and balanced ones (10 s of speech each)."""
    maker = d.SequenceMaker(val, noise, reference, seed, inactive_share=0.05)
    items = []
    for _ in range(96):
        items.append(maker.draw(frames))
    for _ in range(24):
        items.append(maker.draw(frames, colouring="balance"))
    return items


def validation_pairs(val, noise, reference, seed, frames=117):
    """Fixed pairs of the validation speakers: the same speech coloured (a third with a resonance) and uncoloured."""
    maker = d.SequenceMaker(val, noise, reference, seed, inactive_share=0.05, resonance_share=0.35)
    return [maker.draw_pair(frames) for _ in range(64)]


def residual_shares(curve, band, pairs):
    """Residual share of each validation pair after the last frame: the corrected copies apart over the colouring
    between the inputs (both level removed, weighted as measured)."""
    x = torch.from_numpy(np.stack([c[0] for c, *_ in pairs] + [u[0] for _, u, *_ in pairs]))
    colouring = torch.from_numpy(np.stack([it[3] for it in pairs]).astype(np.float32))
    with torch.no_grad():
        _, p = run(curve, band, x)
        r = d.eq_response_db(p[:, -1:].double()).float()
        n = len(pairs)
        after = pair_residual(r[:n], r[n:], colouring)[:, 0]
        before = pair_residual(torch.zeros_like(r[:n]), torch.zeros_like(r[:n]), colouring)[:, 0]
    return torch.sqrt(after / before).numpy()


def score(fig):
    """Lower is better. The deviation and, where measured, the residual share count most; balance and stillness
    are goals with a threshold, so they count once they come near it."""
    main = fig["deviation_ratio"] if "residual_share" not in fig \
        else 0.5 * (fig["deviation_ratio"] + fig["residual_share"])
    return round(main + 0.25 * max(0.0, fig["balanced_change_db"] - 0.8)
                 + 0.25 * max(0.0, fig["gain_move_last5s_db"] - 0.8), 4)


def oracle_ratio(items, reference):
    """Deviation ratio of the best three-band settings (no charge on the response) of the coloured items."""
    coloured = [it for it in items if it[4] != "balanced-voice"]
    ltas = np.stack([it[2] for it in coloured])
    p = d.fit_bands(d.mel_deviation(ltas, reference), len(coloured), iterations=400)
    with torch.no_grad():
        dev = d.mel_deviation(ltas, reference)(p)[0].abs().mean(-1).numpy()
    din = np.abs(d.level_normalised(ltas) - reference)[:, d.METRIC_BANDS].mean(-1)
    return round(float(dev.mean() / din.mean()), 3)


def evaluate(curve, band, items, reference, pairs=None):
    curve.eval()
    band.eval()
    shares = residual_shares(curve, band, pairs) if pairs else None
    x = torch.from_numpy(np.stack([it[0] for it in items]))
    with torch.no_grad():
        o, p = run(curve, band, x)
        r = d.eq_response_db(p.double()).numpy()
        gains = (15 * p[..., 0::3] - 15).numpy()
    curve.train()
    band.train()
    metric = d.METRIC_BANDS
    dev_in, dev_out, balanced, moves, kinds = [], [], [], [], []
    for i, (_, _, ltas, _, kind) in enumerate(items):
        before = d.level_normalised(ltas) - reference
        after = d.level_normalised(ltas + r[i, -1]) - reference
        moves.append(float(np.max(gains[i, -SETTLED:].max(0) - gains[i, -SETTLED:].min(0))))
        if kind == "balanced-voice":
            balanced.append(float(np.mean(np.abs(d.level_normalised(r[i, -1])[metric]))))
        else:
            dev_in.append(float(np.mean(np.abs(before[metric]))))
            dev_out.append(float(np.mean(np.abs(after[metric]))))
            kinds.append(kind)
    dev_in, dev_out = np.array(dev_in), np.array(dev_out)
    fig = {"deviation_in_db": round(float(dev_in.mean()), 3), "deviation_out_db": round(float(dev_out.mean()), 3),
           "deviation_ratio": round(float(dev_out.mean() / dev_in.mean()), 3),
           "share_halved": round(float(np.mean(dev_out <= 0.5 * dev_in)), 3),
           "balanced_change_db": round(float(np.mean(balanced)), 3),
           "balanced_within_1db": round(float(np.mean(np.array(balanced) < 1.0)), 3),
           "gain_move_last5s_db": round(float(np.mean(moves)), 3),
           "gain_move_within_1db": round(float(np.mean(np.array(moves) < 1.0)), 3)}
    if shares is not None:
        fig["residual_share"] = round(float(np.median(shares)), 3)
    fig["score"] = score(fig)
    return fig


def training_data(args):
    """How the sequences and their targets were made, for the manifests."""
    toward = "toward the reference voice balance" if args.target == "reference" \
        else "taking out the colouring (each corpus voice taken as it should sound)"
    text = ("speech of the training corpus (tools/quelmira_tools/corpus/build.py), one speaker per sequence, "
            "coloured by random shelves, peaks, proximity bass, telephone-like band limits, tilts and synthetic "
            "rooms%s, with mild noise; target: the best three-band setting %s by direct optimisation, charged "
            "%.1f dB per dB of response (tools/quelmira_tools/training/autoeq_data.py fit_bands), and the corrected "
            "spectrum's deviation itself" % (
                ", %g of them with a mid-band resonance" % args.resonance_share if args.resonance_share else "",
                toward, PENALTY))
    if args.pair_weight:
        text += ("; every sequence also uncoloured, with a term (weight %g) on the distance between the two "
                 "corrected spectra" % args.pair_weight)
    if args.uncoloured_weight:
        text += " and the uncoloured copy's own terms toward no correction (weight %g)" % args.uncoloured_weight
    if args.setting_weight:
        text += "; the band outputs also supervised by the best setting (weight %g)" % args.setting_weight
    return text


def export(curve, band, args, figures, step, plugin=None, extra=None):
    provenance = {"seed": args.seed,
                  "data": training_data(args),
                  "sequences": "%d analysed frames (%g of the batches %d)%s" % (
                      args.frames, args.long_share, args.frames * 3 // 2,
                      "; colourings grown from %g of their strength to full over %d steps"
                      % (args.curriculum_start, args.curriculum_steps) if args.curriculum_steps else ""),
                  "trainer": "tools/quelmira_tools/training/train_autoeq.py", "steps": step,
                  "validation": dict(figures, speakers="validation split", sequences="96 coloured + 24 balanced, "
                                     "117 analysed frames each")}
    if plugin is not None:
        provenance["plugin_measurement"] = plugin
    provenance.update(extra or {})
    os.makedirs(args.output_dir, exist_ok=True)
    for model in (curve, band):
        mirrors.export_weights(model, args.output_dir, "trained", provenance)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--work-dir", default=d.WORK)
    parser.add_argument("--corpus-dir", default=os.path.expanduser("~/.cache/quelmira2-corpus"))
    parser.add_argument("--output-dir", default=os.path.join(REPO, "models", "weights"))
    parser.add_argument("--seed", type=int, default=20261213)
    parser.add_argument("--minutes", type=float, default=60.0)
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--batch", type=int, default=16)
    parser.add_argument("--frames", type=int, default=96)
    parser.add_argument("--lr", type=float, default=6e-4)
    parser.add_argument("--validate-every", type=int, default=150, help="steps")
    parser.add_argument("--publish", nargs="+", default=None, metavar="STATE", help="export these weights "
                        "(curve, band; the mean of several, e.g. a run's late snapshots) with their validation "
                        "figures and stop, once measured through the plug-in")
    parser.add_argument("--measurement", default=None, help="with --publish: measure_autoeq.py's json, whose "
                        "summary goes into the manifests")
    parser.add_argument("--compare", metavar="DIR", help="with --publish: also record the validation figures of the "
                        "weights in DIR (those being replaced) on the same sequences")
    parser.add_argument("--replaced-measurement", metavar="JSON", help="with --publish: measure_autoeq.py's json "
                        "of the replaced weights on the same signals, whose summary goes into the manifests")
    parser.add_argument("--runs", help="with --publish: how the weights came about, for the manifests")
    parser.add_argument("--curriculum-steps", type=int, default=0, help="steps of this run over which the "
                        "random colourings grow from --curriculum-start of their strength to full strength")
    parser.add_argument("--curriculum-start", type=float, default=0.4)
    parser.add_argument("--long-share", type=float, default=0.2, help="share of batches one and a half times "
                        "--frames long")
    parser.add_argument("--warm-start", nargs="?", const=os.path.join(REPO, "models", "weights"), metavar="DIR",
                        help="start from the weights in DIR (default: the committed weights) when there is no "
                        "checkpoint")
    parser.add_argument("--still-weight", type=float, default=3.0, help="weight of the penalty on the response "
                        "moving from frame to frame and wandering once the voice is known")
    parser.add_argument("--analysis-rate", type=float, default=1 / 3, help="learning rate of the analysis path "
                        "(encoders, recurrent layers, bottleneck) as a share of --lr")
    parser.add_argument("--setting-weight", type=float, default=0.0, help="weight of the band outputs' distance "
                        "from the best setting's (setting_loss)")
    parser.add_argument("--head-only", action="store_true", help="train only the bottleneck and the layers after "
                        "it (curve decoders, band network), the encoders and recurrent layers kept as they are")
    parser.add_argument("--band-only", action="store_true", help="train only the band network; the curve network, "
                        "and with it the curve the editor draws, stays as it is")
    parser.add_argument("--snapshot-every", type=int, default=0, help="also keep the weights every this many "
                        "steps as <work-dir>/snapshot_<step>.pt, for choosing among them through the plug-in")
    parser.add_argument("--pair-weight", type=float, default=0.0, help="weight of the distance between the "
                        "corrected spectra of each sequence coloured and uncoloured (pair_loss)")
    parser.add_argument("--resonance-share", type=float, default=0.0, help="share of the training colourings "
                        "given a narrowish mid-band resonance as well")
    parser.add_argument("--target", choices=("reference", "colouring"), default="reference", help="what the "
                        "bands learn to correct: the deviation from the reference voice balance, or the colouring "
                        "applied to the corpus's voices alone (make_batch)")
    parser.add_argument("--uncoloured-weight", type=float, default=0.0, help="with --target colouring and "
                        "--pair-weight: weight of the uncoloured copy's own terms, whose correction is none (a voice "
                        "nobody coloured is to be left alone; the pair term alone lets both copies drift together)")
    parser.add_argument("--init", default=None, help="weights (curve, band) to start from when there is no "
                        "checkpoint, e.g. an earlier run's best.pt")
    args = parser.parse_args()

    torch.set_num_threads(args.threads)
    torch.set_flush_denormal(True)
    torch.manual_seed(args.seed)
    os.makedirs(args.work_dir, exist_ok=True)
    checkpoint_path = os.path.join(args.work_dir, "checkpoint.pt")
    train, val, noise, reference = load_data(args.work_dir, args.corpus_dir)
    items = validation_set(val, noise, reference, args.seed + 1)
    pairs = validation_pairs(val, noise, reference, args.seed + 2)
    oracle = oracle_ratio(items, reference)
    print("validation oracle ratio (best three-band settings): %.3f" % oracle, flush=True)

    curve, band = mirrors.AutoEQCurveMirror(), mirrors.AutoEQBandMirror()
    initialise(curve, band)
    if args.publish:
        states = [torch.load(path) for path in args.publish]
        curve.load_state_dict(mirrors.mean_state([state["curve"] for state in states]))
        band.load_state_dict(mirrors.mean_state([state["band"] for state in states]))
        # Scored as they will ship: the streamed matrices rounded to half precision.
        for model in (curve, band):
            mirrors.round_to_plugin_precision(model)
        fig = dict(evaluate(curve, band, items, reference, pairs), oracle_ratio=oracle)
        plugin = None
        if args.measurement:
            with open(args.measurement) as f:
                plugin = dict(json.load(f)["summary"], script="tools/quelmira_tools/training/measure_autoeq.py",
                              results="tools/quelmira_tools/training/results/autoeq_measurement.json")
        step = states[0].get("step") if len(states) == 1 else None  # a mean has no one step: --runs names it
        if len(states) == 1 and step is None and os.path.exists(checkpoint_path):  # an older best.pt
            step = torch.load(checkpoint_path)["best"]["step"]
        extra = {"runs": args.runs} if args.runs else {}
        if args.compare:
            replaced_curve, replaced_band = mirrors.AutoEQCurveMirror(), mirrors.AutoEQBandMirror()
            mirrors.import_weights(replaced_curve, args.compare)
            mirrors.import_weights(replaced_band, args.compare)
            extra["validation_of_replaced_weights"] = evaluate(replaced_curve, replaced_band, items, reference, pairs)
        if args.replaced_measurement:
            with open(args.replaced_measurement) as f:
                extra["plugin_measurement_of_replaced_weights"] = dict(
                    json.load(f)["summary"],
                    results="tools/quelmira_tools/training/results/autoeq_measurement_previous_weights.json")
        export(curve, band, args, fig, step, plugin, extra)
        print("published %s: %s" % (" ".join(args.publish), json.dumps(fig)), flush=True)
        return
    if args.uncoloured_weight and (args.target != "colouring" or not args.pair_weight):
        parser.error("--uncoloured-weight needs --target colouring and --pair-weight")
    if args.head_only and args.band_only:
        parser.error("--head-only and --band-only exclude each other")
    if args.head_only:
        for module in (curve.encoders, curve.grus):
            module.requires_grad_(False)
    if args.band_only:
        curve.requires_grad_(False)
    # The recurrent layers saturate and stop learning when they move as fast as the decoders, which fit the
    # average correction within a few steps: the analysis path learns at a third of the rate. Trained with the
    # layers after it alone, the bottleneck learns at their rate. Frozen layers build no graph and stay out.
    bottleneck = list(curve.bottleneck_dense.parameters())
    analysis = list(curve.encoders.parameters()) + list(curve.grus.parameters()) \
        + ([] if args.head_only else bottleneck)
    synthesis = (bottleneck if args.head_only else []) + list(curve.decoders.parameters()) + list(band.parameters())
    analysis, synthesis = ([q for q in group if q.requires_grad] for group in (analysis, synthesis))
    params = analysis + synthesis
    optimiser = torch.optim.Adam([{"params": analysis, "lr": args.lr * args.analysis_rate},
                                  {"params": synthesis, "lr": args.lr}])
    base_rates = [g["lr"] for g in optimiser.param_groups]
    step, best, history = 0, None, []
    if os.path.exists(checkpoint_path):
        state = torch.load(checkpoint_path)
        curve.load_state_dict(state["curve"])
        band.load_state_dict(state["band"])
        optimiser.load_state_dict(state["optimiser"])
        step, best, history = state["step"], state["best"], state["history"]
        print("resumed at step %d" % step, flush=True)
        if best is not None and "deviation_ratio" in best:  # the score's form may have changed since
            best["score"] = score(best)
    if step == 0 and args.init:
        state = torch.load(args.init)
        curve.load_state_dict(state["curve"])
        band.load_state_dict(state["band"])
        print("started from %s" % args.init, flush=True)
    elif step == 0 and args.warm_start:
        mirrors.import_weights(curve, args.warm_start)
        mirrors.import_weights(band, args.warm_start)
        print("warm start from %s" % args.warm_start, flush=True)
    maker = d.SequenceMaker(train, noise, reference, args.seed * 7 + step, resonance_share=args.resonance_share,
                            balanced_share=0.08 if args.target == "reference" else 0.0)

    start = time.time()
    last_save = start
    running = np.zeros(3)
    first_step = step
    while time.time() - start < args.minutes * 60:
        frames = args.frames if np.random.random() >= args.long_share else args.frames * 3 // 2
        strength = 1.0
        if args.curriculum_steps:
            progress = (step - first_step) / args.curriculum_steps
            strength = min(1.0, args.curriculum_start + (1 - args.curriculum_start) * progress)
        x, deviation, target, setting, x0, colouring = make_batch(maker, args.batch, frames, strength, args.target,
                                                                  pairs=bool(args.pair_weight))
        for g, rate in zip(optimiser.param_groups, base_rates):
            g["lr"] = rate * min(1.0, (step + 1) / 200)
        o, band_logits = run_logits(curve, band, torch.cat([x, x0]) if args.pair_weight else x)
        p = torch.sigmoid(band_logits)
        if args.pair_weight:
            o, o0 = o[:args.batch], o[args.batch:]
            band_logits, p, p0 = band_logits[:args.batch], p[:args.batch], p[args.batch:]
        lc, lb, ls = losses(o, p, deviation, target)
        loss = lc + lb + args.still_weight * ls
        if args.uncoloured_weight:
            none = torch.zeros_like(deviation)
            lc0, lb0, ls0 = losses(o0, p0, none, none)
            loss = loss + args.uncoloured_weight * (lc0 + lb0 + args.still_weight * ls0)
        if args.pair_weight:
            loss = loss + args.pair_weight * pair_loss(p, p0, colouring)
        if args.setting_weight:
            loss = loss + args.setting_weight * setting_loss(band_logits, setting)
        optimiser.zero_grad()
        loss.backward()
        torch.nn.utils.clip_grad_norm_(params, 1.0)
        optimiser.step()
        step += 1
        running = 0.95 * running + 0.05 * np.array([lc.item(), lb.item(), ls.item()])
        if step % 25 == 0:
            spread = float(p[:, -1].std(0).mean())  # a collapsed network gives every input the same bands
            print("step %d  curve %.4f  band %.4f  still %.5f  spread %.4f  (%.0f s)"
                  % ((step,) + tuple(running) + (spread, time.time() - start)), flush=True)
        if step % args.validate_every == 0:
            fig = evaluate(curve, band, items, reference, pairs)
            history.append({"step": step, **fig})
            improved = best is None or fig["score"] < best["score"]
            print("validation step %d %s%s" % (step, json.dumps(fig), "  * best" if improved else ""), flush=True)
            if improved:
                best = dict(fig, step=step)
                export(curve, band, args, fig, step)
                torch.save({"curve": curve.state_dict(), "band": band.state_dict(), "step": step},
                           os.path.join(args.work_dir, "best.pt"))
        if args.snapshot_every and step % args.snapshot_every == 0:
            torch.save({"curve": curve.state_dict(), "band": band.state_dict(), "step": step},
                       os.path.join(args.work_dir, "snapshot_%05d.pt" % step))
        if time.time() - last_save > 180:
            torch.save({"curve": curve.state_dict(), "band": band.state_dict(), "optimiser": optimiser.state_dict(),
                        "step": step, "best": best, "history": history}, checkpoint_path)
            last_save = time.time()
    torch.save({"curve": curve.state_dict(), "band": band.state_dict(), "optimiser": optimiser.state_dict(),
                "step": step, "best": best, "history": history}, checkpoint_path)
    with open(os.path.join(args.work_dir, "history.json"), "w") as f:
        json.dump(history, f, indent=1)
    print("done at step %d, best %s" % (step, json.dumps(best)), flush=True)


if __name__ == "__main__":
    main()
