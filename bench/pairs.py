#!/usr/bin/env python3
"""Runs the side-by-side benchmarks and prints the table of ratios, ours against each reference.

A pair is BM_<Operation>_Ours and BM_<Operation>_<Reference> (OpenCV, TurboJPEG, Tesseract) with the same
arguments. Every binary runs pinned to one core, with random interleaving and several repetitions; the table gives
per pair the median ratio of our time to the reference's and its spread (lowest and highest ratio of the
repetitions, taken in run order).

By default every pair runs in a process of its own, so that its shuffled repetitions lie close together in time and
the i-th repetition of ours is compared with the i-th of the reference under the same load of the machine;
--whole-binary runs each binary once with all its benchmarks interleaved (quicker, noisier).

    bench/pairs.py [--bin build/bin] [--core 3] [--repetitions 5] [--filter REGEX] [--whole-binary] [binary ...]
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys

REFERENCES = ("OpenCV", "TurboJPEG", "Tesseract")
TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
NAME = re.compile(r"^BM_(?P<op>[A-Za-z0-9]+)_(?P<side>Ours|%s)(?P<args>/.*)?$" % "|".join(REFERENCES))


def run(binary, core, repetitions, bench_filter):
    cmd = [binary, "--benchmark_format=json", "--benchmark_repetitions=%d" % repetitions,
           "--benchmark_enable_random_interleaving=true", "--benchmark_filter=" + bench_filter]
    if core >= 0:
        cmd = ["taskset", "-c", str(core)] + cmd
    out = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    if out.returncode != 0 or not out.stdout.strip():
        print("%s: no result (exit %d)" % (os.path.basename(binary), out.returncode), file=sys.stderr)
        return []
    return json.loads(out.stdout).get("benchmarks", [])


def pair_filters(binary, bench_filter):
    """One exact-name filter per pair (same operation and arguments on both sides) listed by the binary."""
    out = subprocess.run([binary, "--benchmark_list_tests", "--benchmark_filter=" + bench_filter],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    sides = {}
    for name in out.stdout.split():
        m = NAME.match(name)
        if m:
            sides.setdefault((m.group("op"), m.group("args") or ""), set()).add(m.group("side"))
    filters = []
    for (op, extra), found in sorted(sides.items()):
        if "Ours" in found and len(found) > 1:
            filters.append("^BM_%s_(%s)%s$" % (op, "|".join(sorted(found)), re.escape(extra)))
    return filters


def collect(results):
    """{(op, args): {side: [real times in run order]}} from the iteration rows."""
    table = {}
    for row in results:
        if row.get("run_type") != "iteration" or row.get("error_occurred"):
            continue
        name = row.get("run_name", row["name"])
        m = NAME.match(name)
        if not m:
            continue
        key = (m.group("op"), m.group("args") or "")
        table.setdefault(key, {}).setdefault(m.group("side"), []).append(float(row["real_time"]) * TO_MS[row.get("time_unit", "ns")])
    return table


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bin", default=os.path.join(os.path.dirname(__file__), "..", "build", "bin"))
    ap.add_argument("--core", type=int, default=3, help="core to pin to (-1: no pinning)")
    ap.add_argument("--repetitions", type=int, default=5)
    ap.add_argument("--filter", default=".", help="benchmark name filter passed to every binary")
    ap.add_argument("--whole-binary", action="store_true", help="one process per binary instead of per pair")
    ap.add_argument("binaries", nargs="*", help="bench binaries (default: every bench_* in --bin)")
    args = ap.parse_args()

    binaries = args.binaries or sorted(
        os.path.join(args.bin, f) for f in os.listdir(args.bin) if f.startswith("bench_"))
    print("%-16s %-34s %-10s %10s %10s %7s %15s" % ("binary", "operation", "reference", "ours ms", "ref ms",
                                                   "ratio", "spread"))
    for binary in binaries:
        if args.whole_binary:
            results = run(binary, args.core, args.repetitions, args.filter)
        else:
            results = []
            for pair in pair_filters(binary, args.filter):
                results += run(binary, args.core, args.repetitions, pair)
        table = collect(results)
        for (op, extra), sides in sorted(table.items()):
            ours = sides.get("Ours")
            if not ours:
                continue
            for ref in REFERENCES:
                theirs = sides.get(ref)
                if not theirs:
                    continue
                n = min(len(ours), len(theirs))
                ratios = [ours[i] / theirs[i] for i in range(n) if theirs[i] > 0]
                if not ratios:
                    continue
                print("%-16s %-34s %-10s %10.3f %10.3f %7.2f %7.2f..%-6.2f" % (
                    os.path.basename(binary), op + extra, ref, statistics.median(ours), statistics.median(theirs),
                    statistics.median(ratios), min(ratios), max(ratios)), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
