#!/usr/bin/python3
"""Checks the committed show content in data/ against what the show needs
and what a viewer must be spared.

Usage:  /usr/bin/python3 check_show.py DATA_DIR SECTIONS_FILE SYNCTRACK OBJINFO CAPTURE

  - every track the show and its camera read has a file;
  - the strobe flashes on each drop's downbeat and never more than three
    times in any second (photosensitivity);
  - the title is gone before the first drop; the end screen is up in the
    ending; the fade-out's black covers the whole view when the music ends;
  - the images are RGBA; the cards are 16:9 with transparent corners, the
    faces transparent along their edges (the texture repeats);
  - the cake loads with the show's loader, has 20,000 to 100,000 triangles
    and stands from height 0 to 7.7;
  - the show renders: a still of a drop shows the picture, the last row is
    black. CAPTURE renders the data/ beside its own folder (build/data, a
    link to the repository's data/), which is what DATA names in CTest.
Prints one line per check and exits 1 if any fails.
"""

import os
import subprocess
import sys
import tempfile

import numpy
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "content", "choreo"))
from keys import read_sections  # noqa: E402  the choreography's own reader

DATA, SECTIONS, SYNCTRACK, OBJINFO, CAPTURE = (os.path.abspath(a) for a in sys.argv[1:6])
ROWS_PER_SECOND = 175 * 8 / 60.0

FIGURE_JOINTS = ("hand_right1_y", "hand_right1_z", "hand_right2_x", "hand_right2_z",
                 "hand_left1_y", "hand_left1_z", "hand_left2_x", "hand_left2_z",
                 "pelvis_x", "pelvis_y", "pelvis_z", "leg_right1_x", "leg_right1_z",
                 "leg_right2_x", "leg_left1_x", "leg_left1_z", "leg_left2_x")
TRACKS = (["%s:%s" % (who, joint) for who in ("groom", "bride") for joint in FIGURE_JOINTS]
          + ["3dscale", "strobo", "leiska:num", "leiska:ypos", "fadeout", "dance"]
          + ["spiral:" + name for name in ("r1", "g1", "b1", "r2", "g2", "b2", "freq", "offset")]
          + ["Camera:" + name for name in ("angle", "dist", "offset.x", "offset.y", "offset.z",
                                           "tgt.x", "tgt.y", "tgt.z", "fov", "roll")])

failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def values(track, rows):
    """The track's values at the rows, as the show reads them."""
    path = os.path.join(DATA, "sync_%s.track" % track)
    out = subprocess.run([SYNCTRACK, "eval", path] + ["%d" % row for row in rows],
                         check=True, capture_output=True, text=True).stdout
    return numpy.array([float(v) for v in out.split()])


def check_tracks(sections):
    missing = [t for t in TRACKS if not os.path.exists(os.path.join(DATA, "sync_%s.track" % t))]
    check(not missing, "all %d tracks have files%s" % (len(TRACKS), missing and ": missing %s" % missing or ""))
    end = max(first + rows for first, rows in sections.values())
    rows = numpy.arange(end + 1)

    strobe = values("strobo", rows)
    onsets = [r for r in rows[1:] if strobe[r] > 0.2 and strobe[r - 1] <= strobe[r] - 0.2]
    window = ROWS_PER_SECOND
    worst = max((sum(1 for o in onsets if start <= o < start + window) for start in onsets), default=0)
    check(worst <= 3, "at most 3 strobe flashes in any second (found %d)" % worst)
    drops = [first for name, (first, _) in sections.items() if name.startswith("drop")]
    check(drops and all(strobe[row] >= 0.5 for row in drops),
          "a strobe flash on each drop's downbeat (rows %s)" % drops)

    num, ypos = values("leiska:num", rows), values("leiska:ypos", rows)
    title_shown = (numpy.floor(num) == 1) & (numpy.abs(ypos) < 2)
    first_drop = min(drops)
    check(ypos[0] >= 2 and title_shown[:first_drop].any() and not title_shown[first_drop:].any(),
          "the title slides in from above and is gone before the first drop (row %d)" % first_drop)
    ending = sections["ending"][0]
    end_shown = (numpy.floor(num) == 2) & (numpy.abs(ypos) < 0.01)
    check(end_shown[ending:].any() and not end_shown[:ending].any(),
          "the end screen comes up in the ending, not before")

    fade = values("fadeout", [end - 1, end])
    heart = numpy.asarray(Image.open(os.path.join(DATA, "fadeout.png")).convert("RGB"))
    size = heart.shape[0]
    # the viewport is the quad's central 1/fade of the texture; one texel more
    # for the linear filter
    half = int(numpy.ceil(size / (2 * fade.min()))) + 1
    centre = heart[size // 2 - half:size // 2 + half, size // 2 - half:size // 2 + half]
    check(fade.min() > 0 and centre.max() == 0,
          "the fade-out is black over the whole view at the music's end (size %.2f)" % fade.min())


def check_images():
    for name in ("ruvo.png", "dorve.png", "vornay.png", "endscreen.png", "fadeout.png"):
        image = Image.open(os.path.join(DATA, name))
        check(image.mode == "RGBA", "%s is RGBA" % name)
    for name in ("vornay.png", "endscreen.png"):
        alpha = numpy.asarray(Image.open(os.path.join(DATA, name)))[:, :, 3]
        height, width = alpha.shape
        check(width * 9 == height * 16 and alpha[0, 0] == alpha[-1, -1] == 0 and alpha.max() == 255,
              "%s is 16:9, transparent in its corners, opaque in its panel" % name)
    for name in ("ruvo.png", "dorve.png"):
        alpha = numpy.asarray(Image.open(os.path.join(DATA, name)))[:, :, 3]
        edges = numpy.concatenate([alpha[0], alpha[-1], alpha[:, 0], alpha[:, -1]])
        check(edges.max() == 0 and alpha.max() == 255,
              "%s is a face on transparency, clear along every edge" % name)


def check_cake():
    summary = subprocess.run([OBJINFO, os.path.join(DATA, "wcake.obj")], check=True,
                             capture_output=True, text=True).stdout
    triangles = sum(int(line.split()[4]) for line in summary.splitlines()
                    if line.startswith("mesh "))
    check(20000 <= triangles <= 100000, "the cake loads with %d triangles" % triangles)
    heights = [float(line.split()[2]) for line in open(os.path.join(DATA, "wcake.obj"))
               if line.startswith("v ")]
    check(min(heights) == 0 and max(heights) == 7.7, "the cake stands from 0 to 7.7 (%g to %g)"
          % (min(heights), max(heights)))


def check_render(sections):
    drop, _ = sections["drop1"]
    end = max(first + rows for first, rows in sections.values())
    with tempfile.TemporaryDirectory() as stills:
        subprocess.run([CAPTURE, "--size", "320x180", "--still",
                        "%d,%d" % (drop + 40, end - 1), stills],
                       check=True, capture_output=True, cwd=os.path.dirname(CAPTURE))
        drop_still = numpy.asarray(Image.open(os.path.join(stills, "row-%d.png" % (drop + 40))))
        last = numpy.asarray(Image.open(os.path.join(stills, "row-%d.png" % (end - 1))))
    colours = len(numpy.unique(drop_still.reshape(-1, drop_still.shape[2]), axis=0))
    check(colours > 1000, "a still of the first drop shows the picture (%d colours)" % colours)
    check(last.max() == 0, "the last row is black")


def main():
    sections = read_sections(SECTIONS)
    check_tracks(sections)
    check_images()
    check_cake()
    check_render(sections)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
