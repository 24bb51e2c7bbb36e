#!/usr/bin/env python3
"""Many-instance report: runs the manyInstances benchmark once per instance
count, each in its own process (so the resident size is not memory an earlier
run freed), and writes a Markdown table and a plot to bench/results.

    bench/many_instances_report.py BUILD_DIR [--out bench/results] [--counts 1 8 32 64]
                                   [--conditions "what else ran on the machine"]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile


def run(build, count):
    out = tempfile.NamedTemporaryFile(suffix=".json", delete=False).name
    subprocess.run([os.path.join(build, "bench", "quelmira_bench"),
                    f"--benchmark_filter=^manyInstances/instances:{count}/",
                    f"--benchmark_out={out}", "--benchmark_out_format=json"],
                   check=True, stdout=subprocess.DEVNULL)
    with open(out) as f:
        report = json.load(f)
    os.unlink(out)
    return report


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "results"))
    parser.add_argument("--counts", type=int, nargs="+", default=[1, 8, 32, 64])
    parser.add_argument("--conditions", default="")
    args = parser.parse_args()

    rows, context = [], {}
    for count in args.counts:
        report = run(args.build, count)
        context = report.get("context", context)
        entry = report["benchmarks"][0]
        rows.append((count, entry["core_pct"], entry["MB_per_added_instance"], entry["MB_resident"]))
        print(f"{count:3d} instances: {entry['core_pct']:.2f} % core each, "
              f"{entry['MB_per_added_instance']:.2f} MB per added instance", flush=True)

    single = rows[0][1] if rows and rows[0][0] == 1 else None
    lines = ["48 kHz stereo, block 512, every instance on a thread of its own, voice detector held at speech.",
             "CPU: the instances' own thread CPU time per second of audio (mean over instances).",
             "",
             "| instances | % of one core per instance | vs. 1 instance | MB per added instance | MB resident |",
             "|---|---|---|---|---|"]
    for count, core, added, resident in rows:
        ratio = f"{core / single:.2f}" if single else "-"
        added_text = f"{added:.2f}" if count > 1 else "-"
        lines.append(f"| {count} | {core:.2f} | {ratio} | {added_text} | {resident:.0f} |")
    load = os.getloadavg() if hasattr(os, "getloadavg") else None
    lines += ["", f"Machine: {context.get('num_cpus', '?')} CPUs at {context.get('mhz_per_cpu', '?')} MHz"
              + (f", load average {load[0]:.1f} after measuring" if load else "")
              + (f". {args.conditions}" if args.conditions else "")]
    table = "\n".join(lines) + "\n"
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "many_instances.md"), "w") as f:
        f.write(table)
    print(table)

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    counts = [r[0] for r in rows]
    fig, (cpu_ax, mem_ax) = plt.subplots(1, 2, figsize=(9, 3.6), dpi=100)
    cpu_ax.plot(counts, [r[1] for r in rows], marker="o")
    if single:
        cpu_ax.axhline(single * 1.15, color="grey", linewidth=0.8, linestyle=":", label="1 instance + 15 %")
        cpu_ax.legend(fontsize=7)
    cpu_ax.set_xscale("log", base=2)
    cpu_ax.set_xticks(counts, [str(c) for c in counts])
    cpu_ax.set_xlabel("instances")
    cpu_ax.set_ylabel("% of one core per instance")
    cpu_ax.set_ylim(bottom=0)
    mem_ax.plot(counts, [r[3] for r in rows], marker="o")
    mem_ax.set_xscale("log", base=2)
    mem_ax.set_xticks(counts, [str(c) for c in counts])
    mem_ax.set_xlabel("instances")
    mem_ax.set_ylabel("resident MB")
    mem_ax.set_ylim(bottom=0)
    fig.suptitle("Many instances in one process (48 kHz stereo, block 512)")
    fig.tight_layout()
    fig.savefig(os.path.join(args.out, "many_instances.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
