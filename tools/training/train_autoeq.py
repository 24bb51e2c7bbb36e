#!/usr/bin/python3
"""Trains the two automatic-equaliser networks together and exports them to
models/weights/autoeq_curve_network.{f32,json} and autoeq_band_network.{f32,json}.

    nice /usr/bin/python3 tools/training/train_autoeq.py [--minutes M] [--threads 2]

Each training sequence is the run of analysed frames (frames the speech gate lets through, with a few that slip
through between words) of one speaker, coloured by one random deviation (shelves, peaks, proximity bass,
telephone-like band limits, tilts, rooms) with mild noise, from zero recurrent state as after a reset.
Targets (autoeq_data.correction_target): the curve network learns the attenuation-only correction toward the
reference voice balance; the band network, fed the curve network's bottleneck as in the plug-in, learns the
least-squares fit of that correction by the low shelf, peak and high shelf in their parameter ranges (the loss is
the fit's residual with the level offset removed, which the make-up gain takes care of). Early frames, which
have heard little speech, weigh less; a penalty on frame-to-frame changes of the equaliser response keeps the
estimate still once it has settled.

The run checkpoints to <work-dir>/checkpoint.pt and resumes from it; whenever the validation figures improve,
both networks are exported with the figures in their manifests.
"""

import argparse
import json
import os
import sys
import time

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import autoeq_data as d  # noqa: E402
import features as feat  # noqa: E402
import mirrors  # noqa: E402

REPO = mirrors.REPO
RESULTS = os.path.join(REPO, "tools", "training", "results")
SIDE = torch.from_numpy(feat.EQ_SIDE_INPUTS)
METRIC = torch.from_numpy(d.METRIC_BANDS)
SETTLED = 59  # analysed frames in the last 5 s of a 10 s stretch of speech (85.3 ms each)


def load_data(work):
    train = dict(np.load(os.path.join(work, "bands_train.npz")))
    val = dict(np.load(os.path.join(work, "bands_validation.npz")))
    noise = np.load(os.path.join(work, "noise_bands.npy"))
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


def make_batch(maker, batch, frames):
    xs, cs, bs = [], [], []
    for _ in range(batch):
        x, _, ltas, _, _ = maker.draw(frames)
        xs.append(x)
        cs.append(d.correction_target(ltas, maker.reference))
        bs.append(d.correction_target(ltas, maker.reference, clamp=False))
    return tuple(torch.from_numpy(np.stack(v).astype(np.float32)) for v in (xs, cs, bs))


def run(curve, band, x):
    logits, bottleneck, _ = curve(x, SIDE)
    p = torch.sigmoid(band(bottleneck))
    return torch.sigmoid(logits), p


def losses(o, p, c, cb):
    """o: curve (B, T, 128), p: band outputs (B, T, 9), c: target correction dB (B, 128), cb: the same unclamped,
    for the bands."""
    t = o.shape[1]
    w = torch.clamp(torch.arange(1, t + 1, dtype=torch.float32) / 24.0, 0.1, 1.0)[None, :]
    curve_db = 15 * o - 15
    curve_loss = torch.mean(w * torch.mean((curve_db - c[:, None, :]) ** 2, dim=2)) / 25
    r = d.eq_response_db(p)                                  # (B, T, 128)
    resid = (r - cb[:, None, :])[..., METRIC]
    resid = resid - resid.mean(dim=2, keepdim=True)
    band_loss = torch.mean(w * torch.mean(resid ** 2, dim=2)) / 25
    step = (r[:, 1:] - r[:, :-1])[:, 16:]
    late = r[:, 40:]
    settle = torch.mean((late - late.mean(dim=1, keepdim=True)) ** 2)  # wandering once the voice is known
    gains = 15 * p[:, 40:, 0::3]
    settle_gains = torch.mean((gains - gains.mean(dim=1, keepdim=True)) ** 2)
    still = (torch.mean(step ** 2) + 0.5 * settle + settle_gains) / 25
    return curve_loss, band_loss, still


def validation_set(val, noise, reference, seed, frames=117):
    """Fixed sequences of the validation speakers: coloured ones and balanced ones (10 s of speech each)."""
    maker = d.SequenceMaker(val, noise, reference, seed, inactive_share=0.05)
    items = []
    for _ in range(96):
        items.append(maker.draw(frames))
    for _ in range(24):
        items.append(maker.draw(frames, colouring="balance"))
    return items


def evaluate(curve, band, items, reference):
    curve.eval()
    band.eval()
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
    # The deviation counts most; balance and stillness are goals with a threshold, so they count once they
    # come near it.
    fig["score"] = round(fig["deviation_ratio"] + 0.25 * max(0.0, fig["balanced_change_db"] - 0.8)
                         + 0.25 * max(0.0, fig["gain_move_last5s_db"] - 0.8), 4)
    return fig


def export(curve, band, args, figures, step):
    provenance = {"seed": args.seed,
                  "data": "speech of the training corpus (tools/training/build_corpus.py), one speaker per "
                          "sequence, coloured by random shelves, peaks, proximity bass, telephone-like band "
                          "limits, tilts and synthetic rooms, with mild noise; target: attenuation-only correction "
                          "toward the reference voice balance (tools/training/autoeq_data.py)",
                  "trainer": "tools/training/train_autoeq.py", "steps": step,
                  "validation": dict(figures, speakers="validation split", sequences="96 coloured + 24 balanced, "
                                     "117 analysed frames each")}
    for model in (curve, band):
        mirrors.export_weights(model, args.output_dir, "trained", provenance)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--work-dir", default=d.WORK)
    parser.add_argument("--output-dir", default=os.path.join(REPO, "models", "weights"))
    parser.add_argument("--seed", type=int, default=20261213)
    parser.add_argument("--minutes", type=float, default=60.0)
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--batch", type=int, default=16)
    parser.add_argument("--frames", type=int, default=96)
    parser.add_argument("--lr", type=float, default=6e-4)
    parser.add_argument("--validate-every", type=int, default=150, help="steps")
    args = parser.parse_args()

    torch.set_num_threads(args.threads)
    torch.set_flush_denormal(True)
    torch.manual_seed(args.seed)
    os.makedirs(args.work_dir, exist_ok=True)
    checkpoint_path = os.path.join(args.work_dir, "checkpoint.pt")
    train, val, noise, reference = load_data(args.work_dir)
    items = validation_set(val, noise, reference, args.seed + 1)

    curve, band = mirrors.AutoEQCurveMirror(), mirrors.AutoEQBandMirror()
    initialise(curve, band)
    params = list(curve.parameters()) + list(band.parameters())
    # The recurrent layers saturate and stop learning when they move as fast as the decoders, which fit the
    # average correction within a few steps: the analysis path learns at a third of the rate.
    analysis = list(curve.encoders.parameters()) + list(curve.grus.parameters()) \
        + list(curve.bottleneck_dense.parameters())
    synthesis = list(curve.decoders.parameters()) + list(band.parameters())
    optimiser = torch.optim.Adam([{"params": analysis, "lr": args.lr / 3}, {"params": synthesis, "lr": args.lr}])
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
            best["score"] = best["deviation_ratio"] + 0.25 * max(0.0, best["balanced_change_db"] - 0.8) \
                + 0.25 * max(0.0, best["gain_move_last5s_db"] - 0.8)
    maker = d.SequenceMaker(train, noise, reference, args.seed * 7 + step)

    start = time.time()
    last_save = start
    running = np.zeros(3)
    while time.time() - start < args.minutes * 60:
        frames = args.frames if np.random.random() < 0.8 else args.frames * 3 // 2
        x, c, cb = make_batch(maker, args.batch, frames)
        for g, rate in zip(optimiser.param_groups, base_rates):
            g["lr"] = rate * min(1.0, (step + 1) / 200)
        o, p = run(curve, band, x)
        lc, lb, ls = losses(o, p, c, cb)
        loss = lc + lb + 3 * ls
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
            fig = evaluate(curve, band, items, reference)
            history.append({"step": step, **fig})
            improved = best is None or fig["score"] < best["score"]
            print("validation step %d %s%s" % (step, json.dumps(fig), "  * best" if improved else ""), flush=True)
            if improved:
                best = dict(fig, step=step)
                export(curve, band, args, fig, step)
                torch.save({"curve": curve.state_dict(), "band": band.state_dict()},
                           os.path.join(args.work_dir, "best.pt"))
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
