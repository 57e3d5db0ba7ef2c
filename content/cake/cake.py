#!/usr/bin/python3
"""The wedding cake model: three tiers on a board, with frosting rims, piped
swags and pearls, and a plate on top where the couple stands.

Usage:  /usr/bin/python3 cake.py OUT.obj

Model units, y up: the board's underside is at height 0 and the top plate's
upper face at TOP_HEIGHT (7.7), which the show places at the couple's floor.
The file keeps to what the show's OBJ loader reads: one "g " line per part,
then that part's positions, its texture coordinates and its triangles
("f v/t v/t v/t", file-wide indices), no normals (the loader computes them).
Texture coordinates run u around the cake and v along a part; where u wraps
a position appears with two coordinates, and the loader ties the copies so
the shading stays smooth across the seam. v below 2 marks cream frosting,
2 and above the pink sugar work (the cake shader tints by it).
Every triangle winds counter-clockwise seen from outside, and none is
degenerate (the loader normalises each face normal).
"""

import math
import sys

TOP_HEIGHT = 7.7
SEGMENTS = 192          # around the cake
TUBE_SEGMENTS = 10      # around a rim or swag
PINK = 2.0              # v offset of the sugar work

# (radius, bottom, top) of the three tiers
TIERS = ((5.0, 0.2, 3.0), (3.7, 3.0, 5.3), (2.6, 5.3, 7.5))
BOARD = (5.7, 0.0, 0.2)
PLATE = (2.95, 7.5, TOP_HEIGHT)


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def normalised(a):
    length = math.sqrt(dot(a, a))
    return (a[0] / length, a[1] / length, a[2] / length)


def around(angle, radius, height):
    return (radius * math.cos(angle), height, -radius * math.sin(angle))


class Group:
    """One part of the model: positions, texture coordinates and triangles
    whose corners are (position index, texture index) within the piece."""

    def __init__(self, name):
        self.name = name
        self.positions = []
        self.uvs = []
        self.triangles = []

    def position(self, p):
        self.positions.append(p)
        return len(self.positions) - 1

    def uv(self, u, v):
        self.uvs.append((u, v))
        return len(self.uvs) - 1

    def triangle(self, corners, outward):
        """Adds the triangle, turned so that it faces along `outward`."""
        a, b, c = (self.positions[p] for p, _ in corners)
        if dot(cross(sub(b, a), sub(c, a)), outward) < 0:
            corners = (corners[0], corners[2], corners[1])
        self.triangles.append(corners)

    def quad(self, corners, outward):
        self.triangle((corners[0], corners[1], corners[2]), outward)
        self.triangle((corners[0], corners[2], corners[3]), outward)


def lathe(group, profile, v_range, segments=SEGMENTS):
    """A surface of revolution about the y axis. `profile` lists (radius,
    height) points along the outline with the solid on its left, so the
    outward side of each step (dr, dy) is (dy, -dr); a point of radius 0 is
    a single pole."""
    rings = []
    v0, v1 = v_range
    for i, (radius, height) in enumerate(profile):
        v = v0 + (v1 - v0) * i / (len(profile) - 1)
        if radius == 0:
            p, t = group.position((0.0, height, 0.0)), group.uv(0.5, v)
            rings.append([(p, t)] * (segments + 1))
        else:
            ps = [group.position(around(2 * math.pi * j / segments, radius, height))
                  for j in range(segments)]
            rings.append([(ps[j % segments], group.uv(j / segments, v))
                          for j in range(segments + 1)])
    for i in range(len(profile) - 1):
        (r0, y0), (r1, y1) = profile[i], profile[i + 1]
        normal_r, normal_y = y1 - y0, -(r1 - r0)
        for j in range(segments):
            mid = 2 * math.pi * (j + 0.5) / segments
            outward = (normal_r * math.cos(mid), normal_y, -normal_r * math.sin(mid))
            a, b = rings[i][j], rings[i][j + 1]
            c, d = rings[i + 1][j + 1], rings[i + 1][j]
            if r0 == 0:
                group.triangle((a, c, d), outward)
            elif r1 == 0:
                group.triangle((a, b, c), outward)
            else:
                group.quad((a, b, c, d), outward)


def tube(group, path, radius, v_range, closed):
    """A tube of the given radius along `path`, a list of points whose
    tangent is never vertical; an open tube's ends are left for beads to
    cover."""
    count = len(path)
    steps = count if closed else count - 1
    ring_count = steps + 1
    v0, v1 = v_range
    rings = []
    for i in range(ring_count):
        centre = path[i % count]
        ahead, behind = path[(i + 1) % count], path[(i - 1) % count]
        if not closed:
            ahead, behind = path[min(i + 1, count - 1)], path[max(i - 1, 0)]
        tangent = normalised(sub(ahead, behind))
        side = normalised(cross(tangent, (0.0, 1.0, 0.0)))
        up = cross(side, tangent)
        if i < count:
            positions = []
            for k in range(TUBE_SEGMENTS):
                phi = 2 * math.pi * k / TUBE_SEGMENTS
                offset = tuple(radius * (math.cos(phi) * side[n] + math.sin(phi) * up[n])
                               for n in range(3))
                positions.append(group.position(tuple(centre[n] + offset[n] for n in range(3))))
        else:
            positions = rings[0][0]
        u = i / steps
        uvs = [group.uv(u, v0 + (v1 - v0) * k / TUBE_SEGMENTS) for k in range(TUBE_SEGMENTS + 1)]
        rings.append((positions, uvs, centre))
    for i in range(steps):
        (p0, t0, c0), (p1, t1, c1) = rings[i], rings[i + 1]
        for k in range(TUBE_SEGMENTS):
            kn = (k + 1) % TUBE_SEGMENTS
            corners = ((p0[k], t0[k]), (p0[kn], t0[k + 1]), (p1[kn], t1[k + 1]), (p1[k], t1[k]))
            a = group.positions[p0[k]]
            outward = sub(a, c0)
            group.quad(corners, outward)


def bead(group, centre, radius, rows=6, segments=10):
    """A small sphere (pearl or rose bud)."""
    profile = [(radius * math.sin(math.pi * i / rows), -radius * math.cos(math.pi * i / rows))
               for i in range(rows + 1)]
    profile[0], profile[-1] = (0, -radius), (0, radius)
    first = len(group.positions)
    lathe(group, profile, (PINK, PINK + 1), segments)
    cx, cy, cz = centre
    for n in range(first, len(group.positions)):
        x, y, z = group.positions[n]
        group.positions[n] = (x + cx, y + cy, z + cz)


def tier_profile(radius, bottom, top, bevel):
    """Side and rounded top edge of a tier, up to the pole at its centre."""
    profile = [(radius, bottom), (radius, top - bevel)]
    for i in range(1, 5):
        a = math.pi / 2 * i / 4
        profile.append((radius - bevel + bevel * math.cos(a), top - bevel + bevel * math.sin(a)))
    profile += [(radius * 0.5, top), (0, top)]
    return profile


def slab_profile(radius, bottom, top):
    """A flat disc: underside, rim and top."""
    return [(0, bottom), (radius * 0.5, bottom), (radius, bottom), (radius, top),
            (radius * 0.5, top), (0, top)]


def ring_path(radius, height, count=SEGMENTS):
    return [around(2 * math.pi * j / count, radius, height) for j in range(count)]


def swag_path(radius, height, start, end, droop, count=16):
    return [around(start + (end - start) * i / count, radius,
                   height - droop * math.sin(math.pi * i / count)) for i in range(count + 1)]


def tier_groups(number, radius, bottom, top):
    body = Group("tier%d" % number)
    lathe(body, tier_profile(radius, bottom, top, 0.25), (0.0, 1.0))
    sugar = Group("tier%d_sugar" % number)
    rim = 0.16 + 0.03 * number
    tube(sugar, ring_path(radius + rim * 0.4, bottom + rim * 0.8), rim, (PINK, PINK + 1), True)
    if number < len(TIERS):   # the top tier's edge is under the plate
        tube(sugar, ring_path(radius - 0.2, top + 0.02), 0.09, (PINK, PINK + 1), True)
    swags = 8 + 4 * (3 - number)
    swag_top = top - 0.45
    for s in range(swags):
        start, end = 2 * math.pi * s / swags, 2 * math.pi * (s + 1) / swags
        tube(sugar, swag_path(radius + 0.05, swag_top, start, end, 0.55 + 0.1 * (3 - number)),
             0.07, (PINK, PINK + 1), False)
        bead(sugar, around(start, radius + 0.08, swag_top), 0.16)
    return [body, sugar]


def plate_groups():
    board = Group("board")
    lathe(board, slab_profile(*BOARD), (0.0, 1.0))
    plate = Group("top_plate")
    lathe(plate, slab_profile(*PLATE), (0.0, 1.0))
    pearls = Group("pearls")
    for j in range(36):
        pearls_angle = 2 * math.pi * (j + 0.5) / 36
        bead(pearls, around(pearls_angle, PLATE[0] + 0.02, PLATE[1] + 0.09), 0.11)
    return board, plate, pearls


def write_obj(path, groups):
    lines = ["# Three-tier wedding cake, generated by content/cake/cake.py\n"]
    position_base = uv_base = 1
    for group in groups:
        lines.append("g %s\n" % group.name)
        lines += ["v %.4f %.4f %.4f\n" % p for p in group.positions]
        lines += ["vt %.4f %.4f\n" % t for t in group.uvs]
        for corners in group.triangles:
            lines.append("f " + " ".join("%d/%d" % (p + position_base, t + uv_base)
                                         for p, t in corners) + "\n")
        position_base += len(group.positions)
        uv_base += len(group.uvs)
    with open(path, "w", newline="\n") as out:
        out.writelines(lines)


def main():
    board, plate, pearls = plate_groups()
    groups = [board]
    for number, (radius, bottom, top) in enumerate(TIERS, start=1):
        groups += tier_groups(number, radius, bottom, top)
    groups += [plate, pearls]
    write_obj(sys.argv[1], groups)
    print("cake: %d groups, %d triangles" % (len(groups), sum(len(g.triangles) for g in groups)))


if __name__ == "__main__":
    main()
