"""Building blocks of the choreography: the music's grid, key lists, dance
moves and the figures' joints. show.py writes the show with them; make.py
turns it into one key-list text per track for `synctrack compile`.
"""

import os

ROWS_PER_BEAT = 8
BEATS_PER_BAR = 4
ROWS_PER_BAR = ROWS_PER_BEAT * BEATS_PER_BAR
ROWS_PER_PHRASE = 8 * ROWS_PER_BAR
ROWS_PER_SECOND = 175 * ROWS_PER_BEAT / 60.0

HOLD, LINEAR, SMOOTH, EASEIN = "hold", "linear", "smoothstep", "easein"

SECTIONS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                             "..", "music", "sections.txt")


def read_sections(path=SECTIONS_FILE):
    """{name: (first_row, rows)} from the music's section table."""
    sections = {}
    with open(path) as table:
        for line in table:
            fields = line.split("#")[0].split()
            if fields:
                sections[fields[0]] = (int(fields[1]), int(fields[2]))
    return sections


class Track:
    """The keys of one track: row -> (value, interpolation toward the next
    key). A later key at the same row replaces the earlier one."""

    def __init__(self):
        self.keys = {}

    def key(self, row, value, interpolation=HOLD):
        self.keys[int(round(row))] = (float(value), interpolation)
        return self

    def text(self):
        return "".join("%d %.4f %s\n" % (row, value, kind)
                       for row, (value, kind) in sorted(self.keys.items()))


def constant(value):
    return Track().key(0, value)


# ---- the figures ----------------------------------------------------------
# The 17 joint angles of a figure and its hop, how far the whole figure is
# lifted off the floor (a jump), in scene units.

JOINTS = ("hand_right1_y", "hand_right1_z", "hand_right2_x", "hand_right2_z",
          "hand_left1_y", "hand_left1_z", "hand_left2_x", "hand_left2_z",
          "pelvis_x", "pelvis_y", "pelvis_z",
          "leg_right1_x", "leg_right1_z", "leg_right2_x",
          "leg_left1_x", "leg_left1_z", "leg_left2_x",
          "hop")

# The figure's right and left joints swap for a mirror image; the arms'
# angles are already mirrored by the program, the legs' sideways angle and
# the torso's twist and lean change sign.
MIRROR = {
    "hand_right1_y": ("hand_left1_y", 1), "hand_right1_z": ("hand_left1_z", 1),
    "hand_right2_x": ("hand_left2_x", 1), "hand_right2_z": ("hand_left2_z", 1),
    "hand_left1_y": ("hand_right1_y", 1), "hand_left1_z": ("hand_right1_z", 1),
    "hand_left2_x": ("hand_right2_x", 1), "hand_left2_z": ("hand_right2_z", 1),
    "pelvis_x": ("pelvis_x", 1), "pelvis_y": ("pelvis_y", -1), "pelvis_z": ("pelvis_z", -1),
    "leg_right1_x": ("leg_left1_x", 1), "leg_right1_z": ("leg_left1_z", -1),
    "leg_right2_x": ("leg_left2_x", 1),
    "leg_left1_x": ("leg_right1_x", 1), "leg_left1_z": ("leg_right1_z", -1),
    "leg_left2_x": ("leg_right2_x", 1),
    "hop": ("hop", 1),
}


def pose(base, **angles):
    """A full pose: every joint of `base`, with the named ones changed."""
    unknown = set(angles) - set(JOINTS)
    if unknown:
        raise ValueError("no such joint: %s" % ", ".join(sorted(unknown)))
    full = dict(base)
    full.update(angles)
    return full


def mirrored(full_pose):
    mirror = {}
    for joint, value in full_pose.items():
        other, sign = MIRROR[joint]
        mirror[other] = sign * value
    return mirror


class Move:
    """A dance move: poses at beats of a cycle of `beats` beats, repeated.
    Each pose eases toward the next with its interpolation."""

    def __init__(self, beats, *steps):
        self.beats = beats
        self.steps = steps          # (beat, pose, interpolation)

    def keys_for(self, first_row, rows, variant):
        """(row, pose, interpolation) over [first_row, first_row + rows).
        variant: "same", "mirror", or "offbeat" (mirrored and one beat later)."""
        shift = 1 if variant == "offbeat" else 0
        mirror = variant in ("mirror", "offbeat")
        cycle_rows = self.beats * ROWS_PER_BEAT
        keys = []
        for start in range(first_row, first_row + rows, cycle_rows):
            for beat, full_pose, kind in self.steps:
                row = start + ((beat + shift) % self.beats) * ROWS_PER_BEAT
                if row < first_row + rows:
                    keys.append((row, mirrored(full_pose) if mirror else full_pose,
                                 kind))
        return sorted(keys, key=lambda key: key[0])
