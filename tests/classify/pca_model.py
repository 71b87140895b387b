#!/usr/bin/env python3
"""Writes the reference PCA model of the tests, or checks a model file against it field by field.

usage: pca_model.py write PATH | check PATH
The model: 4 x 3 samples (12 features), d = 2, three classes, k = 2 eigenvalues per class.
"""
import struct
import sys

import numpy as np

W, H, D = 4, 3, 2
NAMES = ["Passport", "Carte d'identit\u00e9", "\u8eab\u4efd\u8bc1"]


def reference():
    f = W * H
    mean = (np.arange(f, dtype=np.float64) * 0.5 - 1.25).reshape(f, 1)
    proj = np.array([[np.sin(i + 1.0) if j == 0 else np.cos(2.0 * i + 0.5) for j in range(D)] for i in range(f)])
    proj /= np.linalg.norm(proj, axis=0)
    centres = np.array([[1.5 * c - 0.25 * r for c in range(3)] for r in range(D)])
    classes = [(2 * c, 2 * c + 1, 2, 0x10 + c, NAMES[c].encode("utf-8")) for c in range(3)]
    values = [np.array([[3.0 + c, 1.0 / (c + 2)]]) for c in range(3)]
    vectors = [np.array([[np.cos(c), -np.sin(c)], [np.sin(c), np.cos(c)]]) for c in range(3)]
    return dict(mean=mean, proj=proj, scale=7.75, classes=classes, centres=centres, values=values, vectors=vectors)


def put_matrix(out, m):
    out += struct.pack("<ii", m.shape[1], m.shape[0])
    out += m.astype("<f8").tobytes(order="C")


def write(path):
    m = reference()
    out = bytearray(struct.pack("<ii", W, H))
    put_matrix(out, m["mean"])
    put_matrix(out, m["proj"])
    out += struct.pack("<di", m["scale"], len(m["classes"]))
    for first, last, count, cid, name in m["classes"]:
        out += struct.pack("<iiiii", first, last, count, cid, len(name)) + name
    put_matrix(out, m["centres"])
    for key in ("values", "vectors"):
        out += struct.pack("<i", len(m[key]))
        for x in m[key]:
            put_matrix(out, x)
    with open(path, "wb") as f:
        f.write(out)


class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, fmt):
        v = struct.unpack_from(fmt, self.data, self.pos)
        self.pos += struct.calcsize(fmt)
        return v

    def matrix(self):
        cols, rows = self.take("<ii")
        m = np.frombuffer(self.data, dtype="<f8", count=rows * cols, offset=self.pos).reshape(rows, cols)
        self.pos += 8 * rows * cols
        return m


def check(path):
    m = reference()
    r = Reader(open(path, "rb").read())
    assert r.take("<ii") == (W, H)
    assert np.allclose(r.matrix(), m["mean"], rtol=0, atol=0)
    assert np.allclose(r.matrix(), m["proj"], rtol=0, atol=0)
    scale, n = r.take("<di")
    assert scale == m["scale"] and n == 3
    for first, last, count, cid, name in m["classes"]:
        got = r.take("<iiiii")
        assert got == (first, last, count, cid, len(name)), got
        assert r.data[r.pos:r.pos + len(name)] == name
        r.pos += len(name)
    assert np.array_equal(r.matrix(), m["centres"])
    for key in ("values", "vectors"):
        assert r.take("<i") == (3,)
        for x in m[key]:
            assert np.array_equal(r.matrix(), x)
    assert r.pos == len(r.data)


if __name__ == "__main__":
    {"write": write, "check": check}[sys.argv[1]](sys.argv[2])
