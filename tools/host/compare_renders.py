#!/usr/bin/env python3
"""Compares two renders of the same input (e.g. by the Linux and the Windows
build): same rate, channels and length, and every sample within a tolerance.

    compare_renders.py reference.wav other.wav [--tolerance 1e-4]

Prints the largest sample difference and the difference's level relative to
the reference; exits 1 when the renders do not match.
"""
import argparse
import sys

import numpy as np
from scipy.io import wavfile


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("reference")
    parser.add_argument("other")
    parser.add_argument("--tolerance", type=float, default=1e-4,
                        help="largest allowed difference of any sample (full scale 1.0)")
    args = parser.parse_args()

    rate_a, a = wavfile.read(args.reference)
    rate_b, b = wavfile.read(args.other)
    a = np.atleast_2d(a.T).astype(np.float64)
    b = np.atleast_2d(b.T).astype(np.float64)
    if rate_a != rate_b or a.shape != b.shape:
        print(f"renders differ in format: {rate_a} Hz {a.shape} against {rate_b} Hz {b.shape}")
        return 1
    if not (np.all(np.isfinite(a)) and np.all(np.isfinite(b))):
        print("a render holds non-finite samples")
        return 1

    difference = np.abs(a - b)
    worst = float(difference.max(initial=0.0))
    where = np.unravel_index(int(np.argmax(difference)), difference.shape) if difference.size else (0, 0)
    rms_reference = float(np.sqrt(np.mean(a ** 2))) if a.size else 0.0
    rms_difference = float(np.sqrt(np.mean((a - b) ** 2))) if a.size else 0.0
    relative_db = 20.0 * np.log10(rms_difference / rms_reference) if rms_difference > 0 and rms_reference > 0 else float("-inf")
    identical = int(np.count_nonzero(difference == 0.0))

    print(f"{a.shape[0]} channel(s), {a.shape[1]} samples at {rate_a} Hz")
    print(f"largest difference {worst:.3g} (channel {where[0]}, sample {where[1]}), tolerance {args.tolerance:g}")
    print(f"difference level {relative_db:.1f} dB below the reference's RMS; {identical} of {difference.size} samples identical")
    if worst > args.tolerance:
        print("renders differ beyond the tolerance")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
