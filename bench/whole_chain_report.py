#!/usr/bin/env python3
"""Whole-chain cost report: runs the whole-chain benchmarks (medians of
repetitions), renders a long file through the console VST3 host timed by the
wall clock, and writes a Markdown table and a plot of cost against host block
size.

    bench/whole_chain_report.py BUILD_DIR [--out bench/results] [--repetitions 3]
                                [--render-seconds 300] [--json existing.json]
                                [--conditions "what else ran on the machine"]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
import wave

import numpy as np


def run_benchmarks(build, repetitions):
    def run(pattern, extra):
        out = tempfile.NamedTemporaryFile(suffix=".json", delete=False).name
        subprocess.run([os.path.join(build, "bench", "quelmira_bench"), f"--benchmark_filter={pattern}",
                        f"--benchmark_out={out}", "--benchmark_out_format=json"] + extra,
                       check=True, stdout=subprocess.DEVNULL)
        with open(out) as f:
            return json.load(f)

    report = run("chainPerSecond|constructAndPrepare|prepareAgain", [f"--benchmark_repetitions={repetitions}"])
    # Alone in its process, so that the resident size is not reused memory.
    report["benchmarks"] += run("memoryPerInstance", [])["benchmarks"]
    return report


def aggregate(report, kind):
    """name -> the entry of one aggregate (or the single run where there is none)."""
    result = {}
    for entry in report["benchmarks"]:
        name = entry["run_name"]
        if entry.get("aggregate_name") == kind or (entry.get("run_type") == "iteration" and name not in result):
            result[name] = entry
    return result


def minimum_aggregate(report):
    """The smallest core share of the repetitions: the least disturbed by other load."""
    result = {}
    for entry in report["benchmarks"]:
        if entry.get("run_type") == "iteration" and "core_pct" in entry:
            name = entry["run_name"]
            if name not in result or entry["core_pct"] < result[name]["core_pct"]:
                result[name] = entry
    return result


def write_voice_wav(path, seconds, rate=48000, channels=2):
    t = np.arange(int(seconds * rate)) / rate
    v = sum(np.sin(2 * np.pi * 140 * h * t + 0.3 * h) / h for h in range(1, 29))
    envelope = 0.55 + 0.45 * np.sin(2 * np.pi * 4 * t)
    rng = np.random.default_rng(1)
    data = np.stack([0.12 * envelope * v + 0.01 * rng.standard_normal(t.size) for _ in range(channels)], axis=1)
    pcm = (np.clip(data, -1, 1) * 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(pcm.tobytes())


def time_renders(build, seconds, blocks):
    host = os.path.join(build, "tools", "host", "quelmira-host")
    bundle = os.path.join(build, "engine", "Quelmira2_artefacts", "Release", "VST3", "Quelmira2.vst3")
    results = {}
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "voice.wav")
        write_voice_wav(source, seconds)
        for block in blocks:
            begin = time.monotonic()
            subprocess.run([host, "render", bundle, source, os.path.join(folder, "out.wav"), "--block", str(block)],
                           check=True, stdout=subprocess.DEVNULL)
            results[block] = time.monotonic() - begin
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "results"))
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--render-seconds", type=float, default=300.0)
    parser.add_argument("--json", help="use this benchmark output instead of running the benchmarks")
    parser.add_argument("--conditions", help="a note on the machine's other load, written under the tables")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    if args.json:
        with open(args.json) as f:
            report = json.load(f)
    else:
        report = run_benchmarks(args.build, args.repetitions)
        with open(os.path.join(args.out, "whole_chain.json"), "w") as f:
            json.dump(report, f, indent=1)
    median = aggregate(report, "median")
    least = minimum_aggregate(report)

    rates, channels, blocks = (44100, 48000, 96000), (1, 2), (64, 512, 2048)
    lines = [f"Share of one core per second of audio, median (minimum) of {args.repetitions} repetitions:", "",
             "| rate (Hz) | channels | " + " | ".join(f"block {b}: % core" for b in blocks) + " |",
             "|---|---|" + "---|" * len(blocks)]
    for rate in rates:
        for ch in channels:
            cells = []
            for block in blocks:
                name = f"chainPerSecond/rate:{rate}/ch:{ch}/block:{block}"
                entry = median.get(name)
                cells.append(f"{entry['core_pct']:.2f} ({least[name]['core_pct']:.2f})" if entry else "-")
            lines.append(f"| {rate} | {ch} | " + " | ".join(cells) + " |")

    lines += ["", "| preparation | ms |", "|---|---|"]
    for name in ("constructAndPrepare/rate:48000", "constructAndPrepare/rate:96000",
                 "prepareAgain/rate:48000", "prepareAgain/rate:96000"):
        if name in median:
            lines.append(f"| {name} | {median[name]['real_time']:.1f} |")
    memory = next((e for n, e in median.items() if n.startswith("memoryPerInstance")), None)
    if memory:
        lines += ["", "Memory per prepared stereo 48 kHz instance (eight instances, after one second of audio each): "
                  f"{memory['MB_per_instance']:.1f} MB resident, {memory.get('heap_MB_per_instance', float('nan')):.1f} MB of heap"]

    if args.render_seconds > 0:
        renders = time_renders(args.build, args.render_seconds, blocks)
        lines += ["", f"Wall-clock render of {args.render_seconds:.0f} s of 48 kHz stereo through the console VST3 host "
                  "(loading and preparation included):", "", "| host block | seconds | % of one core |", "|---|---|---|"]
        for block, seconds in renders.items():
            lines.append(f"| {block} | {seconds:.2f} | {100 * seconds / args.render_seconds:.2f} |")

    load = os.getloadavg() if hasattr(os, "getloadavg") else None
    context = report.get("context", {})
    lines += ["", f"Machine: {context.get('num_cpus', '?')} CPUs at {context.get('mhz_per_cpu', '?')} MHz"
              + (f", load average {load[0]:.1f} while measuring" if load else "")
              + (f". {args.conditions}" if args.conditions else "")]
    table = "\n".join(lines) + "\n"
    with open(os.path.join(args.out, "whole_chain.md"), "w") as f:
        f.write(table)
    print(table)

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(6, 4), dpi=100)
    for rate in rates:
        for ch in channels:
            names = [f"chainPerSecond/rate:{rate}/ch:{ch}/block:{b}" for b in blocks]
            values = [median.get(n, {}).get("core_pct", np.nan) for n in names]
            lows = [least.get(n, {}).get("core_pct", np.nan) for n in names]
            line, = ax.plot(blocks, values, marker="o", linestyle="-" if ch == 2 else "--",
                            label=f"{rate / 1000:g} kHz {'stereo' if ch == 2 else 'mono'}")
            ax.plot(blocks, lows, marker="v", linestyle="none", color=line.get_color(), alpha=0.5)
    ax.axhline(4.0, color="grey", linewidth=0.8, linestyle=":")
    ax.set_xscale("log", base=2)
    ax.set_xticks(blocks, [str(b) for b in blocks])
    ax.set_xlabel("host block size (samples)")
    ax.set_ylabel("% of one core per second of audio")
    ax.set_title("Whole chain: median (line) and minimum (triangles)")
    ax.legend(fontsize=7)
    fig.tight_layout()
    fig.savefig(os.path.join(args.out, "whole_chain.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
