"""Speech enhancement scores on aligned clean and processed signals (numpy/scipy only).

- SI-SDR: scale-invariant signal-to-distortion ratio (Le Roux et al. 2019).
- Segmental SNR: 20 ms frames, each clamped to [-10, 35] dB, averaged over frames where speech is active.
- Log-spectral distance over 0-8 kHz: RMS difference of the dB power spectra per frame, mean over active frames.
- STOI: short-time objective intelligibility, implemented from Taal, Hendriks, Heusdens and Jensen, "An algorithm
  for intelligibility prediction of time-frequency weighted noisy speech", IEEE TASLP 19(7), 2011.
- Residual: level of the output on noise-only stretches, and how far below the input's level there it lies.
"""

import numpy as np
from scipy import signal

EPS = 1e-10


def si_sdr(reference, estimate):
    reference = reference - np.mean(reference)
    estimate = estimate - np.mean(estimate)
    scale = np.dot(estimate, reference) / (np.dot(reference, reference) + EPS)
    target = scale * reference
    noise = estimate - target
    return 10 * np.log10((np.sum(target ** 2) + EPS) / (np.sum(noise ** 2) + EPS))


def _frames(x, length, hop):
    count = max(0, (x.size - length) // hop + 1)
    idx = np.arange(count)[:, None] * hop + np.arange(length)[None, :]
    return x[idx]


def segmental_snr(reference, estimate, rate=48000):
    length = int(0.02 * rate)
    r = _frames(reference, length, length // 2)
    e = _frames(estimate, length, length // 2)
    energy = np.sum(r ** 2, axis=1)
    active = 10 * np.log10(energy + EPS) > 10 * np.log10(np.max(energy) + EPS) - 40
    snr = 10 * np.log10((energy + EPS) / (np.sum((r - e) ** 2, axis=1) + EPS))
    return float(np.mean(np.clip(snr, -10, 35)[active]))


LSD_FRAME, LSD_OVERLAP = 2048, 1536


def log_spectral_differences(reference, estimate, rate=48000, top_hz=8000):
    """The reference's dB power spectrum over 0..top_hz and its difference from the estimate's (reference minus
    estimate: positive where the estimate lies below), both on the frames where the reference is active."""
    _, _, r = signal.stft(reference, rate, nperseg=LSD_FRAME, noverlap=LSD_OVERLAP)
    _, _, e = signal.stft(estimate, rate, nperseg=LSD_FRAME, noverlap=LSD_OVERLAP)
    bins = int(top_hz / (rate / LSD_FRAME)) + 1
    power = np.abs(r[:bins]) ** 2
    reference_db = 10 * np.log10(power + EPS)
    energy = np.sum(power, axis=0)
    active = 10 * np.log10(energy + EPS) > 10 * np.log10(np.max(energy) + EPS) - 40
    d = reference_db - 10 * np.log10(np.abs(e[:bins]) ** 2 + EPS)
    return reference_db[:, active], d[:, active]


def distance_of_differences(d):
    """RMS over bins of each frame's dB differences, mean over frames."""
    return float(np.mean(np.sqrt(np.mean(d ** 2, axis=0))))


def log_spectral_distance(reference, estimate, rate=48000, top_hz=8000):
    return distance_of_differences(log_spectral_differences(reference, estimate, rate, top_hz)[1])


# ---------------------------------------------------------------- STOI

STOI_RATE, STOI_FRAME, STOI_FFT, STOI_BANDS, STOI_MIN_HZ, STOI_SEGMENT, STOI_BETA, STOI_RANGE = \
    10000, 256, 512, 15, 150.0, 30, -15.0, 40.0


def _third_octave_matrix():
    f = np.linspace(0, STOI_RATE, STOI_FFT + 1)[: STOI_FFT // 2 + 1]
    k = np.arange(STOI_BANDS)
    lower = STOI_MIN_HZ * 2.0 ** ((2 * k - 1) / 6)
    upper = STOI_MIN_HZ * 2.0 ** ((2 * k + 1) / 6)
    matrix = np.zeros((STOI_BANDS, f.size))
    for i in range(STOI_BANDS):
        lo = int(np.argmin((f - lower[i]) ** 2))
        hi = int(np.argmin((f - upper[i]) ** 2))
        matrix[i, lo:hi] = 1
    return matrix


def _stoi_window():
    return np.hanning(STOI_FRAME + 2)[1:-1]


def _remove_silent_frames(x, y):
    """Drops frames of the clean signal more than 40 dB below its loudest frame, from both signals,
    and joins the rest again by overlap-add."""
    window = _stoi_window()
    hop = STOI_FRAME // 2
    xf = _frames(x, STOI_FRAME, hop) * window
    yf = _frames(y, STOI_FRAME, hop) * window
    energy = 20 * np.log10(np.linalg.norm(xf, axis=1) + EPS)
    keep = energy > np.max(energy) - STOI_RANGE
    xf, yf = xf[keep], yf[keep]
    n = (xf.shape[0] - 1) * hop + STOI_FRAME if xf.shape[0] else 0
    xs, ys = np.zeros(n), np.zeros(n)
    for i in range(xf.shape[0]):
        xs[i * hop:i * hop + STOI_FRAME] += xf[i]
        ys[i * hop:i * hop + STOI_FRAME] += yf[i]
    return xs, ys


def _stft_power(x):
    frames = _frames(x, STOI_FRAME, STOI_FRAME // 2) * _stoi_window()
    return np.abs(np.fft.rfft(frames, STOI_FFT, axis=1)).T ** 2  # bins x frames


def stoi(reference, estimate, rate=48000):
    x = signal.resample_poly(reference, STOI_RATE, rate)
    y = signal.resample_poly(estimate, STOI_RATE, rate)
    x, y = _remove_silent_frames(x, y)
    bands = _third_octave_matrix()
    xb = np.sqrt(bands @ _stft_power(x))
    yb = np.sqrt(bands @ _stft_power(y))
    if xb.shape[1] < STOI_SEGMENT:
        return float("nan")
    clip = 10 ** (-STOI_BETA / 20)
    scores = []
    for m in range(STOI_SEGMENT, xb.shape[1] + 1):
        xs = xb[:, m - STOI_SEGMENT:m]
        ys = yb[:, m - STOI_SEGMENT:m]
        alpha = np.linalg.norm(xs, axis=1, keepdims=True) / (np.linalg.norm(ys, axis=1, keepdims=True) + EPS)
        yc = np.minimum(ys * alpha, xs * (1 + clip))
        xs = xs - xs.mean(axis=1, keepdims=True)
        yc = yc - yc.mean(axis=1, keepdims=True)
        xs /= np.linalg.norm(xs, axis=1, keepdims=True) + EPS
        yc /= np.linalg.norm(yc, axis=1, keepdims=True) + EPS
        scores.append(np.sum(xs * yc) / STOI_BANDS)
    return float(np.mean(scores))


# ---------------------------------------------------------------- residual noise

def residual(noisy, estimate, speech_mask, rate=48000):
    """(output level on noise-only stretches in dBFS, attenuation there in dB relative to the input)."""
    quiet = ~speech_mask
    # keep only stretches of at least 100 ms, away from speech edges
    k = int(0.1 * rate)
    quiet = np.convolve(quiet.astype(float), np.ones(k) / k, mode="same") > 0.999
    if quiet.sum() < rate // 10:
        return float("nan"), float("nan")
    out = 10 * np.log10(np.mean(estimate[quiet].astype(np.float64) ** 2) + 1e-20)
    inp = 10 * np.log10(np.mean(noisy[quiet].astype(np.float64) ** 2) + 1e-20)
    return float(out), float(inp - out)


def align(reference, estimate, max_lag=4096):
    """Integer lag that best lines the estimate up with the reference (cross-correlation)."""
    n = min(reference.size, estimate.size)
    c = signal.correlate(estimate[:n], reference[:n], mode="full", method="fft")
    mid = n - 1
    window = c[mid - max_lag:mid + max_lag + 1]
    lag = int(np.argmax(np.abs(window))) - max_lag
    if lag > 0:
        estimate = np.concatenate([estimate[lag:], np.zeros(lag, estimate.dtype)])
    elif lag < 0:
        estimate = np.concatenate([np.zeros(-lag, estimate.dtype), estimate[:lag]])
    return estimate, lag
