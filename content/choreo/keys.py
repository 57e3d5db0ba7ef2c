"""Building blocks of the choreography: the music's grid, key lists, dance
moves and the figures' joints. show.py writes the show with them; make.py
turns it into one key-list text per track for `synctrack compile`.
"""

import os

ROWS_PER_BEAT = 8
BEATS_PER_BAR = 4
ROWS_PER_BAR = ROWS_PER_BEAT * BEATS_PER_BAR
ROWS_PER_PHRASE = 8 * ROWS_PER_BAR

HOLD, LINEAR, SMOOTH, EASEIN = "hold", "linear", "smoothstep", "easein"

SECTIONS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                             "..", "music", "sections.txt")

# ---- the section table ------------------------------------------------------
# One line a section: "name first_row rows first_bar bars what...", "#" starts
# a comment. The name is a kind, optionally numbered (drop2). Sections follow
# one another from row 0, each a whole number of 4-bar phrases; the intro
# comes first and holds the title (up for 6 bars), the ending comes last and
# holds the end card and the heart window (a phrase is all they need).

KINDS = ("intro", "build", "drop", "breakdown", "ending")
PHRASE_BARS = 4
MIN_INTRO_BARS = 8
MOST_BARS = 4096                 # over an hour and a half even at 175 BPM
MOST_TABLE_BYTES = 1 << 20


class SectionsError(Exception):
    """A section table that is not one: the message says where and what."""


class Section:
    def __init__(self, name, first, rows, line):
        self.name, self.first, self.rows, self.line = name, first, rows, line
        self.kind = section_kind(name)
        self.end = first + rows
        self.bars = rows // ROWS_PER_BAR


def section_kind(name):
    kind = name.rstrip("0123456789")
    return kind if kind in KINDS else None


def parse_sections(text):
    """The sections of a table's text, in order; SectionsError for any
    line that breaks the table's rules."""
    sections, names = [], {}
    for number, line in enumerate(text.splitlines(), 1):
        fields = line.split("#")[0].split()
        if not fields:
            continue
        where = "line %d: " % number
        if len(fields) < 5:
            raise SectionsError(where + "not 'name first_row rows first_bar bars what'")
        name = fields[0]
        if section_kind(name) is None:
            raise SectionsError(where + "'%s' is no section: a kind (%s) and maybe a number"
                                % (name, ", ".join(KINDS)))
        numbers = []
        for label, field in zip(("first_row", "rows", "first_bar", "bars"), fields[1:5]):
            if not field.isdigit() or not field.isascii():
                raise SectionsError(where + "%s of %s is '%s', not a whole number"
                                    % (label, name, field))
            numbers.append(int(field))
        first, rows, first_bar, bars = numbers
        if name in names:
            raise SectionsError(where + "a second section named %s (the first on line %d)"
                                % (name, names[name]))
        names[name] = number
        if bars == 0 or bars % PHRASE_BARS:
            raise SectionsError(where + "%s is %d bars long; sections are whole %d-bar phrases"
                                % (name, bars, PHRASE_BARS))
        if rows != bars * ROWS_PER_BAR:
            raise SectionsError(where + "%s has %d rows for %d bars, not %d (%d rows a bar)"
                                % (name, rows, bars, bars * ROWS_PER_BAR, ROWS_PER_BAR))
        if first != first_bar * ROWS_PER_BAR:
            raise SectionsError(where + "%s starts at row %d, which is not bar %d (row %d)"
                                % (name, first, first_bar, first_bar * ROWS_PER_BAR))
        end = sections[-1].end if sections else 0
        if first != end:
            raise SectionsError(where + "%s starts at row %d, not at row %d where %s; sections "
                                "follow one another from row 0"
                                % (name, first, end, "the one before ends" if sections
                                   else "the show starts"))
        if (section_kind(name) == "intro") != (not sections):
            raise SectionsError(where + ("the show starts with its intro, not with %s" % name
                                         if not sections else
                                         "%s after the first section: the intro comes first"
                                         % name))
        if sections and sections[-1].kind == "ending":
            raise SectionsError(where + "%s after the ending: the ending comes last" % name)
        if first_bar + bars > MOST_BARS:
            raise SectionsError(where + "the show would be %d bars long, more than %d"
                                % (first_bar + bars, MOST_BARS))
        sections.append(Section(name, first, rows, number))
    if not sections:
        raise SectionsError("no sections in the table")
    intro, ending = sections[0], sections[-1]
    if intro.bars < MIN_INTRO_BARS:
        raise SectionsError("line %d: the intro is %d bars long; it needs %d or more (the "
                            "title is up for 6)" % (intro.line, intro.bars, MIN_INTRO_BARS))
    if ending.kind != "ending":
        raise SectionsError("line %d: the last section is %s; the show ends with its ending"
                            % (ending.line, ending.name))
    return sections


def read_table(path=SECTIONS_FILE):
    """The sections of the table in `path`; SectionsError when it is no
    table of sections, OSError when it cannot be read."""
    with open(path, "rb") as table:
        data = table.read(MOST_TABLE_BYTES + 1)
    if len(data) > MOST_TABLE_BYTES:
        raise SectionsError("more than %d bytes, no table of sections" % MOST_TABLE_BYTES)
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        raise SectionsError("not UTF-8 text (byte %d)" % error.start) from None
    return parse_sections(text)


def read_sections(path=SECTIONS_FILE):
    """{name: (first_row, rows)} from a section table."""
    return {section.name: (section.first, section.rows) for section in read_table(path)}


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
