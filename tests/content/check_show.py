#!/usr/bin/python3
"""Checks the committed show content in data/ against what the show needs
and what a viewer must be spared.

Usage:  /usr/bin/python3 check_show.py DATA_DIR SECTIONS_FILE SYNCTRACK OBJINFO CAPTURE [SHOW_DIR]

DATA_DIR and SECTIONS_FILE are the built-in show's, or a made show's data/
and data/sections.txt with SHOW_DIR its folder (the capture renders it).

  - every track the show and its camera read has a file;
  - the strobe flashes on each drop's downbeat and never more than three
    times in any second (photosensitivity);
  - the title is up for about 8 seconds and gone before the first drop; the
    end screen is up in the ending, its panel in the lower third (the couple
    bows above it; check_frames holds their heads above that line), its
    credits readable for 4 seconds before the fade-out's heart reaches them;
    the fade-out's black covers the whole view when the music ends (in an
    ending shorter than 8 bars the credits are up for less: it is checked
    that the heart window comes after the end card);
  - the heart keeps its shape on the 16:9 view; the cards' text names the
    show's makers, the typeface's licence by its own name, and uses
    typographic apostrophes;
  - each section has its own spiral: colours, frequency and beat step that
    change from section to section, each kind its own frequency and beat
    step (the drops have two looks); calm colours in the drops,
    close together and in the middle of the range, behind both figures;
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

CONTENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content")
sys.path.insert(0, os.path.join(CONTENT, "choreo"))
sys.path.insert(0, os.path.join(CONTENT, "images"))
from keys import read_sections, section_kind  # noqa: E402  the choreography's own reader
import images  # noqa: E402  the cards' texts

DATA, SECTIONS, SYNCTRACK, OBJINFO, CAPTURE = (os.path.abspath(a) for a in sys.argv[1:6])
SHOW = os.path.abspath(sys.argv[6]) if len(sys.argv) > 6 else None
ROWS_PER_SECOND = 175 * 8 / 60.0
TITLE_SECONDS = (7.0, 9.0)
READABLE_SECONDS = 4.0
END_PANEL_TOP = -0.25    # in the view's -1..1, y up
DROP_CONTRAST = 0.15     # largest channel difference of the drops' two colours
SECTION_SHIFT = 0.15     # smallest channel change from one section's colours to the next

MIN_PANEL_OPAQUE = 0.97
TITLE_PANEL_BOTTOM = -0.05  # the viewport's -1..1, y up; as in check_frames.cpp
FADE_OPEN_HALF_SIZE = 4.0   # as in the show's test3d.h

FIGURE_JOINTS = ("hand_right1_y", "hand_right1_z", "hand_right2_x", "hand_right2_z",
                 "hand_left1_y", "hand_left1_z", "hand_left2_x", "hand_left2_z",
                 "pelvis_x", "pelvis_y", "pelvis_z", "leg_right1_x", "leg_right1_z",
                 "leg_right2_x", "leg_left1_x", "leg_left1_z", "leg_left2_x", "hop")
TRACKS = (["%s:%s" % (who, joint) for who in ("groom", "bride") for joint in FIGURE_JOINTS]
          + ["3dscale", "strobo", "leiska:num", "leiska:ypos", "fadeout", "fadeout:y", "dance",
             "confetti:amount", "confetti:fall"]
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
    drops = [first for name, (first, _) in sections.items()
             if section_kind(name) == "drop"]
    check(drops and all(strobe[row] >= 0.5 for row in drops),
          "a strobe flash on each drop's downbeat (rows %s)" % drops)

    num, ypos = values("leiska:num", rows), values("leiska:ypos", rows)
    title_shown = (numpy.floor(num) == 1) & (numpy.abs(ypos) < 2)
    first_drop = min(drops)
    check(ypos[0] >= 2 and title_shown[:first_drop].any() and not title_shown[first_drop:].any(),
          "the title slides in from above and is gone before the first drop (row %d)" % first_drop)
    ending = max(first for first, _ in sections.values())
    end_shown = (numpy.floor(num) == 2) & (numpy.abs(ypos) < 0.01)
    check(end_shown[ending:].any() and not end_shown[:ending].any(),
          "the end screen comes up in the ending, not before")

    title_end = numpy.nonzero(title_shown)[0].max() + 1
    check(TITLE_SECONDS[0] <= title_end / ROWS_PER_SECOND <= TITLE_SECONDS[1],
          "the title is up for %.1f s (about 8)" % (title_end / ROWS_PER_SECOND))
    ending_bars = (end - ending) // 32
    check_credits_readable(num, ypos, values("fadeout", rows), values("fadeout:y", rows),
                           READABLE_SECONDS if ending_bars >= 8 else 0)

    fade = values("fadeout", [end - 1, end])
    check(fade.min() >= 1, "the fade-out is black over the whole view at the music's end "
          "(fadeout %.2f)" % fade.min())


def heart_window():
    """The fade-out picture's white (the heart) as booleans, rows from the top."""
    return numpy.asarray(Image.open(os.path.join(DATA, "fadeout.png")).convert("L")) > 128


def in_window(heart, closed, centre_y, x, y):
    """Whether the view's point (x, y) (-1..1, y up) shows through the heart
    window of the show's drawFadeout."""
    if closed <= 0:
        return True
    half = FADE_OPEN_HALF_SIZE * (1 - min(closed, 1.0))
    u, v = (x + half) / (2 * half), (centre_y + half - y) / (2 * half)
    if half <= 0 or not (0 <= u < 1 and 0 <= v < 1):
        return False
    size = heart.shape[0]
    return bool(heart[int(v * size), int(u * size)])


def end_panel_box():
    """The end card's panel as (left, bottom, right, top) in the view's -1..1."""
    alpha = numpy.asarray(Image.open(os.path.join(DATA, "endscreen.png")))[:, :, 3] > 25
    rows, columns = numpy.nonzero(alpha.any(axis=1))[0], numpy.nonzero(alpha.any(axis=0))[0]
    height, width = alpha.shape
    return (2 * columns.min() / width - 1, 1 - 2 * (rows.max() + 1) / height,
            2 * (columns.max() + 1) / width - 1, 1 - 2 * rows.min() / height)


def end_panel_top():
    return end_panel_box()[3]


def check_credits_readable(num, ypos, fade, fade_y, seconds):
    """From the row the end card is fully up to the first row where the
    heart window no longer shows the whole panel: at least `seconds`, and
    some time at all."""
    up = numpy.nonzero((numpy.floor(num) == 2) & (ypos == 0))[0]
    heart = heart_window()
    left, bottom, right, top = end_panel_box()
    edge = [(x, y) for x in numpy.linspace(left, right, 24) for y in (bottom, top)]
    edge += [(x, y) for y in numpy.linspace(bottom, top, 8) for x in (left, right)]
    passed = None
    for row in range(up.min() if len(up) else len(fade), len(fade)):
        if not all(in_window(heart, fade[row], fade_y[row], x, y) for x, y in edge):
            passed = row
            break
    readable = (passed - up.min()) / ROWS_PER_SECOND if len(up) and passed else 0
    check(readable >= seconds and readable > 0,
          "the credits are readable for %.1f s before the heart window passes them "
          "(%s)" % (readable, "at least %.0f" % seconds if seconds else
                   "an ending under 8 bars: some time"))


def check_cards():
    top = end_panel_top()
    check(top <= END_PANEL_TOP, "the end card's panel keeps below %.2f (its top at %.2f)"
          % (END_PANEL_TOP, top))
    heart = heart_window()
    columns = numpy.nonzero(heart.any(axis=0))[0]
    rows = numpy.nonzero(heart.any(axis=1))[0]
    shown = (columns.max() + 1 - columns.min()) * 16 / 9 / (rows.max() + 1 - rows.min())
    check(1.0 <= shown <= 1.2 and (heart == heart[:, ::-1]).mean() > 0.995,
          "the heart is as wide as tall on the 16:9 view (%.2f), symmetric" % shown)
    texts = list(images.TITLE) + [images.SUBTITLE, images.MAKERS] + list(images.CREDITS)
    check(not any("'" in text for text in texts), "the cards use typographic apostrophes")
    check(any("SIL Open Font License" in text for text in texts),
          "the typeface's licence is named \"SIL Open Font License\"")
    check(images.MAKERS.startswith("a show by "), "the end card names the show's makers")


def check_sections(sections):
    """Each section's own background, read at its middle."""
    order = sorted(sections, key=lambda name: sections[name][0])
    middles = [sections[name][0] + sections[name][1] // 2 for name in order]
    channels = numpy.array([values("spiral:" + c, middles)
                            for c in ("r1", "g1", "b1", "r2", "g2", "b2")]).T
    shifts = numpy.abs(numpy.diff(channels, axis=0)).max(axis=1)
    check(shifts.min() >= SECTION_SHIFT, "each section changes the spiral's colours (smallest "
          "change %.2f, at least %.2f)" % (shifts.min(), SECTION_SHIFT))
    bars = [(sections[name][0], sections[name][0] + sections[name][1]) for name in order]
    steps = values("spiral:offset", [first + 8 for first, _ in bars]) - values(
        "spiral:offset", [first for first, _ in bars])
    freqs = values("spiral:freq", [first for first, _ in bars])
    looks = list(zip(numpy.round(freqs, 2), numpy.round(steps, 3)))
    kinds = [section_kind(name) for name in order]
    check(all(a != b for a, b in zip(looks, looks[1:])) and
          all(looks[i] != looks[j] for i in range(len(order)) for j in range(len(order))
              if kinds[i] != kinds[j]),
          "each section has its own spiral frequency and beat step, each kind its own")
    for name, colours in zip(order, channels):
        if name.startswith("drop"):
            contrast = numpy.abs(colours[:3] - colours[3:]).max()
            luma = colours.reshape(2, 3) @ numpy.array([0.2126, 0.7152, 0.0722])
            check(contrast <= DROP_CONTRAST and (0.25 <= luma).all() and (luma <= 0.7).all(),
                  "%s: a calm spiral behind the couple (contrast %.2f, brightness %.2f and %.2f)"
                  % (name, contrast, luma[0], luma[1]))


def check_images():
    for name in ("ruvo.png", "dorve.png", "vornay.png", "endscreen.png", "fadeout.png"):
        image = Image.open(os.path.join(DATA, name))
        check(image.mode == "RGBA", "%s is RGBA" % name)
    for name in ("vornay.png", "endscreen.png"):
        alpha = numpy.asarray(Image.open(os.path.join(DATA, name)))[:, :, 3]
        height, width = alpha.shape
        check(width * 9 == height * 16 and alpha[0, 0] == alpha[-1, -1] == 0 and alpha.max() == 255,
              "%s is 16:9, transparent in its corners, opaque in its panel" % name)
        # What passes the show's alpha test is the panel: opaque but for its
        # anti-aliased rim, so nothing shows through it.
        drawn = alpha > 25
        opaque = (alpha[drawn] == 255).mean()
        check(opaque >= MIN_PANEL_OPAQUE,
              "%s: %.1f%% of the panel is opaque (at least %.0f%%)"
              % (name, 100 * opaque, 100 * MIN_PANEL_OPAQUE))
    alpha = numpy.asarray(Image.open(os.path.join(DATA, "vornay.png")))[:, :, 3]
    bottom = 1 - 2 * (numpy.nonzero((alpha > 25).any(axis=1))[0].max() + 1) / alpha.shape[0]
    check(bottom >= TITLE_PANEL_BOTTOM,
          "the title's panel ends at %.3f, above %.2f, where content.frames keeps the faces"
          % (bottom, TITLE_PANEL_BOTTOM))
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
    drop = min(first for name, (first, _) in sections.items() if section_kind(name) == "drop")
    end = max(first + rows for first, rows in sections.values())
    show = ["--show", SHOW] if SHOW else []
    with tempfile.TemporaryDirectory() as stills:
        subprocess.run([CAPTURE] + show + ["--size", "320x180", "--still",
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
    check_sections(sections)
    check_images()
    check_cards()
    check_cake()
    check_render(sections)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
