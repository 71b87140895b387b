#!/usr/bin/env python3
"""Measures the sample host's MRZ reads on a folder of photos with their truth.

    measure_mrz.py BUILD_DIR DIR [--jobs N] [--list]

Runs BUILD_DIR/bin/idcard-sample --tsv on every photo of DIR (one process per photo, on the engine directory
BUILD_DIR/engine) and compares the MRZ lines it prints with the truth: DIR/truth.tsv as mrzgen writes it, or
DIR/mrz.tsv (the shared documents' list) when there is no truth.tsv. Prints lines and documents read exactly, the
reads whose check digits all hold by the ICAO rules but which are wrong ("wrong confirmed"), and the mean wall time
per photo (with the start-up of one process, measured on a missing photo, taken off as well); then the same per
attribute of the photos (kind, tilt band, perspective band, size band, scene, turn, quality, face, paper, glare).
With --jobs N, N photos are read at once (times then count the sharing of the machine); --list prints every photo.
"""
import csv
import os
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

MRZ_CHARS = set("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789<")


def check_digit(field):
    total = 0
    for i, c in enumerate(field):
        v = ord(c) - 48 if c.isdigit() else ord(c) - 55 if "A" <= c <= "Z" else 0
        total += v * (7, 3, 1)[i % 3]
    return chr(48 + total % 10)


def holds(field, digit):
    return check_digit(field) == digit


def checks_hold(lines):
    """True when the lines have a zone's shape and every check digit their format carries holds."""
    if any(set(l) - MRZ_CHARS for l in lines):
        return False
    if len(lines) == 3 and all(len(l) == 30 for l in lines):
        a, b = lines[0], lines[1]
        return (holds(a[5:14], a[14]) and holds(b[0:6], b[6]) and holds(b[8:14], b[14])
                and holds(a[5:] + b[0:7] + b[8:15] + b[18:29], b[29]))
    if len(lines) != 2 or len(lines[0]) != len(lines[1]) or len(lines[0]) not in (36, 44):
        return False
    b = lines[1]
    dates = holds(b[0:9], b[9]) and holds(b[13:19], b[19]) and holds(b[21:27], b[27])
    if lines[0][0] == "V" or not dates:
        return dates
    if len(b) == 44:
        personal = b[28:42]
        personal_ok = holds(personal, b[42]) or (set(personal) == {"<"} and b[42] == "<")
        return personal_ok and holds(b[0:10] + b[13:20] + b[21:43], b[43])
    return holds(b[0:10] + b[13:20] + b[21:35], b[35])


def load_truth(folder):
    """file -> (lines, attributes)."""
    truth = {}
    path = os.path.join(folder, "truth.tsv")
    if os.path.exists(path):
        with open(path, newline="") as f:
            for row in csv.DictReader(f, delimiter="\t"):
                lines, attrs = truth.setdefault(row["file"], ([], {}))
                if row["field"].startswith("MRZ"):
                    lines.append(row["value"])
                else:
                    attrs[row["field"]] = row["value"]
        return truth
    with open(os.path.join(folder, "mrz.tsv"), newline="") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            lines = [row[k].replace("Ñ", "N") for k in ("line1", "line2", "line3") if row[k]]
            truth[row["file"]] = (lines, {"kind": row["format"].lower()})
    return truth


def bands(attrs):
    """The attributes a photo is counted under, as (name, value)."""
    out = []
    for key in ("kind", "scene", "turn", "quality", "face", "paper", "glare"):
        if key in attrs:
            out.append((key, attrs[key]))
    if "tilt" in attrs:
        t = abs(float(attrs["tilt"]))
        out.append(("tilt", "0-3" if t < 3 else "3-8" if t < 8 else "8-13" if t < 13 else "13-20"))
    if "perspective" in attrs:
        p = float(attrs["perspective"])
        out.append(("perspective", "0-8" if p < 8 else "8-20" if p < 20 else "20-30"))
    if "size" in attrs:
        w, h = (int(v) for v in attrs["size"].split("x"))
        s = max(w, h)
        out.append(("size", "<400" if s < 400 else "400-800" if s < 800 else "800-3000" if s <= 3000 else ">3000"))
    if "jpeg" in attrs:
        q = int(attrs["jpeg"])
        out.append(("jpeg", "png" if q == 0 else "<55" if q < 55 else "55+"))
    return out


def read(sample, engine, photo):
    start = time.perf_counter()
    proc = subprocess.run([sample, "--tsv", photo, "", engine], capture_output=True, text=True)
    elapsed = time.perf_counter() - start
    lines = []
    for row in proc.stdout.split("\n"):
        cells = row.split("\t")
        if len(cells) >= 2 and len(cells[0]) == 4 and cells[0].startswith("MRZ") and cells[0][3].isdigit():
            lines.append(cells[1])
    return lines, elapsed, proc.returncode


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    jobs = 1
    if "--jobs" in argv:
        jobs = max(1, int(argv[argv.index("--jobs") + 1]))
        args = [a for a in args if a != argv[argv.index("--jobs") + 1]]
    listing = "--list" in argv
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 1
    build, folder = args
    sample = os.path.join(build, "bin", "idcard-sample")
    engine = os.path.join(build, "engine")
    truth = load_truth(folder)
    files = sorted(f for f in truth if os.path.exists(os.path.join(folder, f)))
    # The start-up: a process that starts the engine and finds no photo to load.
    with tempfile.TemporaryDirectory() as tmp:
        startup = sorted(read(sample, engine, os.path.join(tmp, "none.png"))[1] for _ in range(3))[1]
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        results = list(pool.map(lambda f: read(sample, engine, os.path.join(folder, f)), files))

    groups = {}

    def add(key, lines_total, lines_ok, doc_ok, wrong_confirmed, confirmed, seconds):
        g = groups.setdefault(key, [0, 0, 0, 0, 0, 0, 0.0])
        for i, v in enumerate((lines_total, lines_ok, 1, doc_ok, wrong_confirmed, confirmed, seconds)):
            g[i] += v

    for f, (got, seconds, code) in zip(files, results):
        lines, attrs = truth[f]
        ok = sum(1 for i, l in enumerate(lines) if i < len(got) and got[i] == l)
        doc = int(ok == len(lines) and len(got) == len(lines))
        confirmed = int(bool(got) and checks_hold(got))
        wrong = int(confirmed and got != lines)
        add(("all", ""), len(lines), ok, doc, wrong, confirmed, seconds)
        for b in bands(attrs):
            add(b, len(lines), ok, doc, wrong, confirmed, seconds)
        if listing:
            print(f"{f}\t{ok}/{len(lines)}\t{'confirmed' if confirmed else 'unconfirmed' if got else 'none'}"
                  f"{'  WRONG' if wrong else ''}\t{seconds * 1000:.0f} ms\t" +
                  " ".join(f"{k}={v}" for k, v in bands(attrs)))
    total = groups.get(("all", ""))
    if not total:
        print("no photos")
        return 1

    def line(name, g):
        lt, lo, d, do, wc, cf, s = g
        return (f"{name:<24} lines {lo}/{lt} ({100.0 * lo / lt:.1f}%)  documents {do}/{d} ({100.0 * do / d:.1f}%)  "
                f"wrong confirmed {wc} of {cf} confirmed  {1000 * s / d:.0f} ms")

    print(line("all", total))
    print(f"start-up of one process {1000 * startup:.0f} ms: mean after start-up "
          f"{1000 * (total[6] / total[2] - startup):.0f} ms per photo")
    for key in sorted(k for k in groups if k[0] != "all"):
        print(line(f"{key[0]} {key[1]}", groups[key]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
