#!/usr/bin/env python3
"""Writes the sample scenes in scenes/ (QMZ files, CR LF line ends).

The figures are worked out here; the files are written by qmztool, built
from the scene library with the rest of the project, so that they come out
exactly as every other writer of the format writes them.

Run from anywhere: python3 tools/make_scenes.py [QMZTOOL] (default
build/tools/qmztool under the project). The output is deterministic, so
running it again changes nothing.
"""
import math
import os
import subprocess
import sys

# The 16-colour palette indices used below.
BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY = 1, 2, 3, 4, 5, 6, 7
DARKGRAY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED = 8, 9, 10, 11, 12
LIGHTMAGENTA, YELLOW, WHITE = 13, 14, 15


class SceneBuilder:
    def __init__(self):
        self.points = []
        self.steps = []

    def point(self, x, y, z):
        self.points.append((x, y, z))
        return len(self.points)  # numbered from 1

    def move(self, p):
        self.steps.append((p, 0))

    def draw(self, p, color):
        self.steps.append((p, color))

    def polyline(self, pts, color):
        self.move(pts[0])
        for p in pts[1:]:
            self.draw(p, color)

    def write(self, qmztool, path):
        # repr() gives each coordinate back exactly; qmztool rounds it.
        lines = ["point %r %r %r" % tuple(float(c) for c in p) for p in self.points]
        lines += ["step %d %d" % s for s in self.steps]
        subprocess.run([qmztool, "write", path], input="\n".join(lines) + "\n", text=True,
                       check=True)


def torus_knot(p=2, q=5, samples=400):
    """A (p, q) torus knot: one closed curve, coloured lobe by lobe."""
    s = SceneBuilder()
    R, r = 3.0, 1.2
    ids = []
    for i in range(samples):
        t = 2 * math.pi * i / samples
        rad = R + r * math.cos(q * t)
        ids.append(s.point(rad * math.cos(p * t), rad * math.sin(p * t), r * math.sin(q * t)))
    colors = [LIGHTRED, YELLOW, LIGHTGREEN, LIGHTCYAN, LIGHTMAGENTA]
    s.move(ids[0])
    for i in range(1, samples + 1):
        lobe = (i - 1) * q // samples  # a colour change in the middle of the path
        s.draw(ids[i % samples], colors[lobe % len(colors)])
    return s


def cube():
    s = SceneBuilder()
    v = {}
    for x in (-1, 1):
        for y in (-1, 1):
            for z in (-1, 1):
                v[(x, y, z)] = s.point(x, y, z)
    bottom = [v[(-1, -1, -1)], v[(1, -1, -1)], v[(1, 1, -1)], v[(-1, 1, -1)]]
    top = [v[(-1, -1, 1)], v[(1, -1, 1)], v[(1, 1, 1)], v[(-1, 1, 1)]]
    s.polyline(bottom + bottom[:1], LIGHTCYAN)
    s.polyline(top + top[:1], YELLOW)
    for b, t in zip(bottom, top):
        s.polyline([b, t], LIGHTRED)
    return s


def axes():
    """A tripod: x red, y green, z blue, each with an arrow head drawn after a
    move back to the tip, and a grey unit square in the xy plane."""
    s = SceneBuilder()
    o = s.point(0, 0, 0)
    for axis, color in ((0, LIGHTRED), (1, LIGHTGREEN), (2, LIGHTBLUE)):
        tip = [0.0, 0.0, 0.0]
        tip[axis] = 2.0
        t = s.point(*tip)
        s.move(o)
        s.draw(t, color)
        other = (axis + 1) % 3
        for sign in (1, -1):
            barb = [0.0, 0.0, 0.0]
            barb[axis] = 1.7
            barb[other] = 0.15 * sign
            b = s.point(*barb)
            s.move(t)
            s.draw(b, color)
    corners = [s.point(x, y, 0) for x, y in ((1, 0), (1, 1), (0, 1))]
    s.move(o)
    for c in corners:
        s.draw(c, DARKGRAY)
    s.draw(o, DARKGRAY)
    return s


def icosahedron():
    """The 30 edges, coloured by the height of their midpoint."""
    s = SceneBuilder()
    g = (1 + math.sqrt(5)) / 2
    verts = []
    for a in (-1, 1):
        for b in (-g, g):
            verts += [(0, a, b), (a, b, 0), (b, 0, a)]
    ids = [s.point(*v) for v in verts]
    edges = []
    for i in range(len(verts)):
        for j in range(i + 1, len(verts)):
            if abs(math.dist(verts[i], verts[j]) - 2.0) < 1e-9:
                edges.append((i, j))
    assert len(edges) == 30
    for i, j in edges:
        zmid = (verts[i][2] + verts[j][2]) / 2
        color = YELLOW if zmid > 0.5 else (LIGHTMAGENTA if zmid < -0.5 else WHITE)
        s.polyline([ids[i], ids[j]], color)
    return s


def helix():
    """A helix of three turns with a ring around it at every half turn."""
    s = SceneBuilder()
    turns, per_turn, height = 3, 48, 4.0
    n = turns * per_turn
    spine = [s.point(math.cos(2 * math.pi * i / per_turn), math.sin(2 * math.pi * i / per_turn),
                     height * i / n - height / 2) for i in range(n + 1)]
    s.polyline(spine, LIGHTGREEN)
    for k in range(0, n + 1, per_turn // 2):
        cx = math.cos(2 * math.pi * k / per_turn)
        cy = math.sin(2 * math.pi * k / per_turn)
        z = height * k / n - height / 2
        ring = []
        for m in range(16):
            a = 2 * math.pi * m / 16
            # a small ring round the spine, in the plane of the radius and z
            ring.append(s.point(cx * (1 + 0.25 * math.cos(a)), cy * (1 + 0.25 * math.cos(a)),
                                z + 0.25 * math.sin(a)))
        s.polyline(ring + ring[:1], YELLOW if (k // (per_turn // 2)) % 2 == 0 else LIGHTRED)
    return s


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    qmztool = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "scene", "qmztool")
    out = os.path.join(root, "scenes")
    os.makedirs(out, exist_ok=True)
    for name, build in (("curve5.qmz", torus_knot), ("cube.qmz", cube), ("axes.qmz", axes),
                        ("icosahedron.qmz", icosahedron), ("helix.qmz", helix)):
        build().write(qmztool, os.path.join(out, name))


if __name__ == "__main__":
    main()
