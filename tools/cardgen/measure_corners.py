#!/usr/bin/env python3
"""Scores a corner finder on a folder of phone photos written by `cardgen --phone` (DIR/truth.tsv).

    tools/cardgen/measure_corners.py FINDER DIR

FINDER is a command that takes a photo and prints "corners x1 y1 x2 y2 x3 y3 x4 y4" lines (top-left, top-right,
bottom-left, bottom-right), e.g. "build/bin/idcard-sample --corners" or "build/bin/corner-baseline". A document is
found when some printed line has every corner within 3 per cent of the document's longer side of the document's
corner, taken in any of the four turns of the order (the finder may give the corners as they lie in the photo);
it is found upright when that turn is the document's own order. A printed line that matches no document is a
false find. Prints the figures overall, by scene and by the document's perspective and turn, and the mean time
per photo (the whole command, start-up included).
"""
import collections
import math
import shlex
import subprocess
import sys
import time


def turns(c):
    # c: TL, TR, BL, BR. A quarter turn of the reading order: TL<-BL, TR<-TL, BR<-TR, BL<-BR.
    tl, tr, bl, br = c
    out = [c]
    for _ in range(3):
        tl, tr, bl, br = bl, tl, br, tr
        out.append((tl, tr, bl, br))
    return out


def main():
    finder = shlex.split(sys.argv[1])
    folder = sys.argv[2]
    docs = collections.defaultdict(dict)
    scenes = {}
    with open(folder + '/truth.tsv', encoding='utf-8') as f:
        next(f)
        for line in f:
            file, field, value = line.rstrip('\n').split('\t')
            if field == 'scene':
                scenes[file] = value
                continue
            doc, key = field.split('.')
            docs[(file, doc)][key] = value
    per_file = collections.defaultdict(list)
    for (file, doc), d in docs.items():
        v = list(map(int, d['corners'].split()))
        d['pts'] = [(v[0], v[1]), (v[2], v[3]), (v[4], v[5]), (v[6], v[7])]
        per_file[file].append(d)
    tally = collections.Counter()
    groups = collections.defaultdict(collections.Counter)
    elapsed = 0.0
    for file in sorted(scenes):
        start = time.perf_counter()
        out = subprocess.run(finder + [folder + '/' + file], capture_output=True, text=True).stdout
        elapsed += time.perf_counter() - start
        found = []
        for line in out.splitlines():
            parts = line.split()
            if len(parts) == 9 and parts[0] == 'corners':
                v = list(map(int, parts[1:]))
                found.append([(v[0], v[1]), (v[2], v[3]), (v[4], v[5]), (v[6], v[7])])
        matched = set()
        for d in per_file[file]:
            pts = d['pts']
            side = max(math.dist(pts[0], pts[1]), math.dist(pts[0], pts[2]))
            limit = 0.03 * side
            hit, upright = False, False
            for i, f in enumerate(found):
                for k, t in enumerate(turns(pts)):
                    if all(math.dist(a, b) <= limit for a, b in zip(f, t)):
                        hit, upright = True, upright or k == 0
                        matched.add(i)
            keys = ['all', 'scene ' + scenes[file], 'perspective %s' % band(int(d['perspective']), (10, 20, 30)),
                    'turn %s' % band(abs(turn_of(int(d['turn']))), (5, 15, 30)), 'kind ' + kind_of(d['kind'])]
            for key in keys:
                groups[key]['docs'] += 1
                groups[key]['found'] += hit
                groups[key]['upright'] += hit and upright
        false = len(found) - len(matched)
        tally['false finds'] += false
        if not per_file[file]:
            tally['empty photos'] += 1
            tally['finds on empty photos'] += 1 if found else 0
    for key in sorted(groups, key=lambda k: (k != 'all', k)):
        g = groups[key]
        print('%-22s %4d docs  found %5.1f%%  upright %5.1f%%' % (key, g['docs'], 100.0 * g['found'] / g['docs'],
                                                                 100.0 * g['upright'] / g['docs']))
    print('false finds %d; empty photos %d, with a find %d' % (tally['false finds'], tally['empty photos'],
                                                              tally['finds on empty photos']))
    print('mean time per photo %.0f ms (whole command)' % (1000.0 * elapsed / max(1, len(scenes))))


def band(v, edges):
    lo = 0
    for e in edges:
        if v < e:
            return '%d-%d' % (lo, e)
        lo = e
    return '%d+' % lo


def turn_of(t):
    # The in-plane turn without its quarter turns.
    t = ((t + 45) % 90) - 45
    return t


def kind_of(k):
    return 'shared' if '.' in k else k


if __name__ == '__main__':
    main()
