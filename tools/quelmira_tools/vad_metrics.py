"""Voice-activity figures: frame accuracy, misses, false alarms, and the meter gates after the engine's smoothing.

The engine reads the probability after every sub-block of 64 samples (a frame lasts 8 of them at 48 kHz) and
smooths it: new = 0.4 p + 0.6 old when p rises, else 0.2 p + 0.8 old. The meters open above 0.75, the automatic
estimators above 0.8.
"""

import numpy as np

from quelmira_tools import features as feat

HOP = 512
SUB_BLOCK = 64
RATE = 48000


def smoothing_step(value, old):
    """The engine's smoothing of the probability, once per sub-block: faster when it rises."""
    return 0.4 * value + 0.6 * old if value > old else 0.2 * value + 0.8 * old


def smoothed_per_sub_block(p):
    """Frame probabilities -> the smoothed value after each sub-block (8 per frame)."""
    out = np.empty(p.size * (HOP // SUB_BLOCK), np.float32)
    old = 0.0
    i = 0
    for value in p.astype(np.float64):
        for _ in range(HOP // SUB_BLOCK):
            old = smoothing_step(value, old)
            out[i] = old
            i += 1
    return out


def onset_latencies_ms(p, labels, gate=0.8, min_pause_frames=30):
    """Time from each speech onset (after a pause) until the smoothed probability passes the gate."""
    s = smoothed_per_sub_block(p)
    per_frame = HOP // SUB_BLOCK
    latencies = []
    pause = min_pause_frames
    for i, y in enumerate(labels):
        if y > 0.5:
            if pause >= min_pause_frames:
                # frame i's result arrives at the end of its hop; sub-blocks after it see it
                start = (i + 1) * per_frame
                later = np.nonzero(s[start:start + 60 * per_frame] > gate)[0]
                # never opening counts as 1 s, so medians stay finite
                latencies.append((later[0] + 1) * SUB_BLOCK / RATE * 1000 + HOP / RATE * 1000
                                 if later.size else 1000.0)
            pause = 0
        else:
            pause += 1
    return latencies


def summarise(results):
    """results: [(group, probabilities, labels, info)] -> figures (fractions 0..1, latencies in ms)."""
    figures = {}
    groups = {}
    for group, p, y, info in results:
        n = min(p.size, y.size)
        groups.setdefault(group, []).append((p[:n], y[:n], info))
    for group, items in sorted(groups.items()):
        p = np.concatenate([i[0] for i in items])
        y = np.concatenate([i[1] for i in items])
        decided = p > 0.5
        if group.startswith("snr"):
            snr = group[3:]
            figures["accuracy_%sdb" % snr] = round(float(np.mean(decided == (y > 0.5))), 4)
            figures["miss_%sdb" % snr] = round(float(np.mean(~decided[y > 0.5])), 4)
            figures["false_alarm_pause_%sdb" % snr] = round(float(np.mean(decided[y < 0.5])), 4)
            # Quiet speech: speech frames more than 12 dB below the median speech frame of their clip.
            quiet_miss = []
            latencies = []
            for pi, yi, info in items:
                energy = feat.frame_energy_db(info["speech"])[: yi.size]
                speech = yi > 0.5
                if speech.sum() > 4:
                    quiet = speech & (energy < np.median(energy[speech]) - 12)
                    quiet_miss += list(~(pi[quiet] > 0.5))
                latencies += onset_latencies_ms(pi, yi)
            figures["quiet_miss_%sdb" % snr] = round(float(np.mean(quiet_miss)), 4) if quiet_miss else None
            lat = np.array(latencies)
            figures["gate_open_median_ms_%sdb" % snr] = round(float(np.median(lat)), 1) if lat.size else None
            figures["gate_open_within_100ms_%sdb" % snr] = round(float(np.mean(lat <= 100)), 4) if lat.size else None
        else:
            figures["false_alarm_%s" % group] = round(float(np.mean(decided)), 4)
            s = np.concatenate([smoothed_per_sub_block(i[0]) for i in items])
            figures["meter_gate_open_%s" % group] = round(float(np.mean(s > 0.75)), 4)
            figures["estimator_gate_open_%s" % group] = round(float(np.mean(s > 0.8)), 4)
    return figures


def _runs_start(labels, min_pause_frames=10):
    """Frames that begin speech after at least min_pause_frames of non-speech."""
    starts = np.zeros(labels.size, bool)
    pause = min_pause_frames
    for i, y in enumerate(labels):
        if y:
            starts[i] = pause >= min_pause_frames
            pause = 0
        else:
            pause += 1
    return starts


def breakdown(results, hangover_frames, onset_frames=3, after_frames=15):
    """Where the errors lie. results: [(group, probabilities, labels, mixture, info)] with info from
    MixtureMaker.draw. Returns {group: {category: [error rate, frames]}}: misses at onsets (the first
    onset_frames of speech after a pause), in the hangover, and elsewhere by the frame's own speech-to-noise
    ratio (clean speech against the noise alone); false alarms just after speech and far from it; errors per
    noise kind and per corpus group."""
    out = {}
    for group, p, y, x, info in results:
        n = min(p.size, y.size)
        decided, speech = p[:n] > 0.5, y[:n] > 0.5
        table = out.setdefault(group, {})

        def add(name, errors):
            entry = table.setdefault(name, [0, 0])
            entry[0] += int(np.sum(errors))
            entry[1] += int(np.size(errors))

        noise_name = info["noise"][0].split(":")[0] if info.get("noise") else "none"
        add("errors, noise " + noise_name, decided != speech)
        if not speech.any():
            continue
        # the hangover: the last hangover_frames of each run of speech frames
        level = feat.frame_energy_db(info["speech"])[:n]
        local_snr = level - feat.frame_energy_db(x - info["speech"])[:n]
        ends = np.nonzero(speech[:-1] & ~speech[1:])[0]
        hangover = np.zeros(n, bool)
        for e in ends:
            hangover[max(0, e - hangover_frames + 1):e + 1] = True
        onset = np.zeros(n, bool)
        for s in np.nonzero(_runs_start(speech))[0]:
            onset[s:s + onset_frames] = speech[s:s + onset_frames]
        onset &= ~hangover
        core = speech & ~onset & ~hangover
        add("misses, onsets", ~decided[onset])
        add("misses, hangover", ~decided[hangover & speech])
        for lo, hi in ((-99, 0), (0, 10), (10, 99)):
            add("misses, frame SNR %d..%d dB" % (lo, hi), ~decided[core & (local_snr >= lo) & (local_snr < hi)])
        after = np.zeros(n, bool)
        for e in ends:
            after[e + 1:e + 1 + after_frames] = True
        add("false alarms, %d frames after speech" % after_frames, decided[~speech & after])
        add("false alarms, elsewhere", decided[~speech & ~after])
        for source, first, length in info.get("clips", []):
            a, b = first // HOP, min(n, (first + length) // HOP)
            add("errors, " + source.split(":")[0], (decided != speech)[a:b])
    return {g: {k: [round(e / max(c, 1), 4), c] for k, (e, c) in sorted(t.items())} for g, t in out.items()}
