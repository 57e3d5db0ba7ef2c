#!/usr/bin/python3
"""Turns the choreography (show.py) laid over a table of sections into key
lists, one text file per track in the format of `synctrack compile`
("ROW VALUE INTERPOLATION" per line).

Usage:  /usr/bin/python3 tracks.py OUT_DIR [SECTIONS_FILE]
        writes OUT_DIR/NAME.txt for each of the show's tracks, for the
        sections of SECTIONS_FILE (default: content/music/sections.txt)

content/choreo/make compiles them into data/sync_NAME.track; the show maker
(tools/new-show) does the same for a show's own table.
"""

import os
import sys

import show
from keys import (EASEIN, HOLD, JOINTS, LINEAR, ROWS_PER_BAR, ROWS_PER_BEAT,
                  ROWS_PER_PHRASE, SMOOTH, SectionsError, Track, constant, read_table)


class Phrase:
    """A stretch of 8 bars (or 4) danced and filmed as one entry of its
    look's lists: entry `index`, cycled. `cut_in`: it starts a section that
    changes the look, so it comes in by a hard cut whatever its entry says."""

    def __init__(self, first, rows, look, index, cut_in):
        self.first, self.rows, self.look, self.index = first, rows, look, index
        self.end = first + rows
        self.cut_in = cut_in

    def entry(self, table):
        entries = table[self.look]
        return entries[self.index % len(entries)]

    def transition(self):
        return "cut" if self.cut_in else self.entry(show.TRANSITIONS)


def split(first, rows):
    """8-bar phrases from `first`; a last one of 4 bars where they do not fit."""
    return [(start, min(ROWS_PER_PHRASE, first + rows - start))
            for start in range(first, first + rows, ROWS_PER_PHRASE)]


class Plan:
    """The show laid out on a table of sections: each section's look, its
    phrases, the drops and the bow (the ending's last 8 bars). A look goes
    on with its lists where its last section left them, so a second drop of
    one look or a second build dances and films what the first did not."""

    def __init__(self, sections):
        self.sections = sections
        self.end = sections[-1].end
        self.drops = [section for section in sections if section.kind == "drop"]
        self.looks = {}
        for section in sections:
            if section.kind == "drop":
                turn = self.drops.index(section) % len(show.DROP_LOOKS)
                self.looks[section.name] = show.DROP_LOOKS[turn]
            else:
                self.looks[section.name] = show.LOOK[section.kind]
        ending = sections[-1]
        self.bow = ending.end - min(ending.rows, ROWS_PER_PHRASE)
        self.phrases = []
        used = {}                   # look -> entries taken so far
        for section in sections:
            pieces = [(first, rows, self.looks[section.name])
                      for first, rows in split(section.first, section.rows)]
            if section is ending:
                pieces = [(first, rows, "farewell")
                          for first, rows in split(section.first, self.bow - section.first)]
                pieces.append((self.bow, ending.end - self.bow, "ending"))
            for first, rows, look in pieces:
                before = self.phrases[-1].look if self.phrases else None
                self.phrases.append(Phrase(first, rows, look, used.get(look, 0), look != before))
                used[look] = used.get(look, 0) + 1

    def look(self, section):
        return self.looks[section.name]


# ---- the couple -----------------------------------------------------------

def couple_tracks(plan):
    tracks = {"dance": Track()}
    for who in ("groom", "bride"):
        for joint in JOINTS:
            tracks["%s:%s" % (who, joint)] = Track()
    tracks["dance"].key(0, 0.0, HOLD)     # side by side throughout
    for phrase in plan.phrases:
        groom_move, bride_move, variant = phrase.entry(show.DANCE)
        for who, move, how in (("groom", groom_move, "same"), ("bride", bride_move, variant)):
            for row, full_pose, kind in show.MOVES[move].keys_for(phrase.first, phrase.rows, how):
                for joint in JOINTS:
                    tracks["%s:%s" % (who, joint)].key(row, full_pose[joint], kind)
    return tracks


# ---- camera and scene -----------------------------------------------------

CAMERA_FIELDS = {"angle": "Camera:angle", "dist": "Camera:dist", "eye_y": "Camera:offset.y",
                 "target_y": "Camera:tgt.y", "fov": "Camera:fov"}


def camera_tracks(plan):
    tracks = {track: Track() for track in CAMERA_FIELDS.values()}
    drops = [section.first for section in plan.drops]
    shots, whips = [], set()
    for phrase in plan.phrases:
        if phrase.transition() == "whip":
            whips.add(phrase.first)
        # a phrase of 4 bars is its entry's first 4 bars
        for bar, bars, style, start, finish in phrase.entry(show.SHOTS):
            shot_first = phrase.first + bar * ROWS_PER_BAR
            if shot_first >= phrase.end:
                continue
            shot_end = shot_first + bars * ROWS_PER_BAR
            if shot_end > phrase.end:
                finish = blend(start, finish, (phrase.end - shot_first) / (shot_end - shot_first))
                shot_end = phrase.end
            add_shot(tracks, shot_first, shot_end, style, start, finish, shot_end in drops)
            shots.append((shot_first, shot_end, style, start, finish))
    for before, after in zip(shots, shots[1:]):
        if after[0] in whips:
            add_whip(tracks["Camera:angle"], before, after)
    tracks["Camera:roll"] = drop_roll(plan)
    for fixed in ("Camera:offset.x", "Camera:offset.z", "Camera:tgt.x", "Camera:tgt.z"):
        tracks[fixed] = constant(0.0)
    return tracks


def blend(start, finish, share):
    return {field: start[field] + (finish[field] - start[field]) * share for field in start}


def add_shot(tracks, first, end, style, start, finish, into_drop):
    """One shot's keys over [first, end); its last row holds, so the next
    shot cuts in. Into a drop, the shot arrives at `finish` as the silent
    beat begins and zooms in through it."""
    last = end - 1
    moving_end = end - ROWS_PER_BEAT if into_drop else last
    kind = {"glide": SMOOTH, "dolly": LINEAR}.get(style, LINEAR)
    for field, track in CAMERA_FIELDS.items():
        track = tracks[track]
        track.key(first, start[field], kind)
        track.key(moving_end, finish[field], EASEIN if into_drop else HOLD)
    if style in ("punch", "swing"):
        add_punches(tracks["Camera:dist"], first, end, start, finish)
    if style == "swing":
        add_swings(tracks["Camera:angle"], first, end, start, finish)
    if into_drop:
        for field, track in CAMERA_FIELDS.items():
            zoom = show.SILENT_ZOOM if field == "dist" else 1.0
            tracks[track].key(last, finish[field] * zoom, HOLD)


def add_whip(angle, before, after):
    """A whip across the cut from one shot to the next: the camera speeds up
    around the cake over the last WHIP_ROWS of the first shot and runs on at
    speed into the next, which settles onto its own path after WHIP_ROWS;
    the cut falls in the middle of the blur of motion."""
    cut = after[0]
    first, end, _, start, finish = before
    direction = 1 if after[3]["angle"] >= finish["angle"] else -1
    swing = direction * show.WHIP_ANGLE
    lead_in = blend(start, finish, (cut - show.WHIP_ROWS - first) / (end - first))["angle"]
    angle.key(cut - show.WHIP_ROWS, lead_in, EASEIN)
    angle.key(cut - 1, finish["angle"] + swing, HOLD)
    first, end, _, start, finish = after
    settled = blend(start, finish, show.WHIP_ROWS / (end - first))["angle"]
    angle.key(cut, start["angle"] - swing, LINEAR)
    angle.key(cut + show.WHIP_ROWS, settled, LINEAR)


def add_punches(dist, first, end, start, finish):
    """On every bar the camera drives in by PUNCH, fastest as it arrives on
    the downbeat, and eases back out over the bar's first half."""
    for bar in range(first, end, ROWS_PER_BAR):
        base = blend(start, finish, (bar - first) / (end - first))["dist"]
        dist.key(bar, base - show.PUNCH, SMOOTH)
        dist.key(bar + ROWS_PER_BAR // 2, base, EASEIN)
    dist.key(end - 1, finish["dist"] - show.PUNCH, HOLD)


def add_swings(angle, first, end, start, finish):
    """Every two bars the camera whips across to the other side, fastest on
    the downbeat, runs on a little and eases to a stop."""
    side = 1
    for bar in range(first, end, 2 * ROWS_PER_BAR):
        centre = blend(start, finish, (bar - first) / (end - first))["angle"]
        angle.key(bar, centre + side * show.SWING, LINEAR)
        angle.key(bar + ROWS_PER_BEAT, centre + side * 1.15 * show.SWING, SMOOTH)
        angle.key(bar + 3 * ROWS_PER_BEAT, centre + side * 1.25 * show.SWING, EASEIN)
        side = -side
    angle.key(end - 1, finish["angle"] - side * show.SWING, HOLD)


def drop_roll(plan):
    roll = Track().key(0, 0.0)
    for drop in plan.drops:
        first, rows = drop.first, drop.rows
        roll.key(first, 0.0, SMOOTH)
        side = 1
        for bar in range(first + 2 * ROWS_PER_BAR, first + rows - ROWS_PER_BAR,
                         2 * ROWS_PER_BAR):
            roll.key(bar, side * show.DROP_ROLL[plan.look(drop)], SMOOTH)
            side = -side
        roll.key(first + rows - ROWS_PER_BAR, 0.0, HOLD)
    return roll


def scene_scale(plan):
    scale = Track().key(0, 1.0)
    for drop in plan.drops:
        first, rows = drop.first, drop.rows
        for bar in range(first, first + rows, ROWS_PER_BAR):
            scale.key(bar, 1.0 + show.SCALE_PUMP, EASEIN)
            scale.key(bar + ROWS_PER_BEAT, 1.0, HOLD)
    return scale


# ---- spiral ---------------------------------------------------------------

def spiral_tracks(plan):
    channels = [Track() for _ in range(6)]        # r1 g1 b1 r2 g2 b2
    freq, offset = Track(), Track()
    phase = 0.0
    for section in plan.sections:
        name, first, end = plan.look(section), section.first, section.end
        colours = show.PALETTE[name][0] + show.PALETTE[name][1]
        for channel, value in zip(channels, colours):
            channel.key(first, value, HOLD)
        rest, swing = show.SPIRAL_FREQ[name]
        breath = show.BREATH_BEATS[name] * ROWS_PER_BEAT
        for row in range(first, end, breath):
            share = (row - first) / (end - first) if name == "build" else 0.0
            base = rest + (show.BUILD_FREQ_END - rest) * share
            freq.key(row, base, SMOOTH)
            freq.key(row + breath // 2, base + swing, SMOOTH)
        step = show.OFFSET_STEP[name]
        for row in range(first, end, ROWS_PER_BEAT):
            offset.key(row, phase, SMOOTH)
            offset.key(row + ROWS_PER_BEAT // 2, phase + step, HOLD)
            phase += step
    freq.key(plan.end, show.SPIRAL_FREQ[plan.look(plan.sections[-1])][0], HOLD)
    offset.key(plan.end, phase, HOLD)
    names = ("spiral:r1", "spiral:g1", "spiral:b1", "spiral:r2", "spiral:g2", "spiral:b2")
    tracks = dict(zip(names, channels))
    tracks["spiral:freq"], tracks["spiral:offset"] = freq, offset
    return tracks


# ---- title, end screen, strobe, fade-out ----------------------------------

def screen_tracks(plan):
    num, ypos = Track(), Track()
    ending = plan.bow
    num.key(0, 1.0, HOLD)
    ypos.key(show.TITLE_IN[0], 2.0, SMOOTH).key(show.TITLE_IN[1], 0.0, HOLD)
    ypos.key(show.TITLE_OUT[0], 0.0, EASEIN).key(show.TITLE_OUT[1], 2.0, HOLD)
    num.key(show.TITLE_OUT[1], 0.0, HOLD)
    num.key(ending + show.END_IN[0], 2.0, HOLD)
    ypos.key(ending + show.END_IN[0], -2.0, SMOOTH).key(ending + show.END_IN[1], 0.0, HOLD)
    return {"leiska:num": num, "leiska:ypos": ypos}


def strobe(plan):
    flashes = []
    for drop in plan.drops:
        first, rows = drop.first, drop.rows
        flashes += [(first + at, level) for at, level in show.DROP_FLASHES]
        flashes += [(row, show.BAR_FLASH)
                    for row in range(first + show.BAR_FLASH_EVERY, first + rows,
                                     show.BAR_FLASH_EVERY)]
    track = Track().key(0, 0.0)
    for row, level in sorted(flashes):
        track.key(row, level, LINEAR).key(row + show.FLASH_ROWS, 0.0, HOLD)
    return track


def fade(plan):
    """The heart window: an iris through black on the phrase starts that
    come in by one; from FADE_START_BARS_BEFORE_END it shrinks from the
    whole view onto the couple's faces and joined hands (its centre moving
    to FADE_CENTRE_Y), closes slowly on them and ends black half a bar
    before the music."""
    start = max(plan.end - show.FADE_START_BARS_BEFORE_END * ROWS_PER_BAR,
                plan.bow + show.FADE_AFTER_BOW)
    closed = plan.end - show.FADE_CLOSED_ROWS_BEFORE_END
    closing = closed - show.FADE_CLOSE_ROWS
    framed = min(start + show.FADE_FRAME_ROWS, closing)
    window = Track().key(0, 0.0)
    irises = [phrase.first for phrase in plan.phrases if phrase.transition() == "iris"]
    for row in irises:
        # closes on the phrase's last beat, opens on its first
        window.key(row - ROWS_PER_BEAT, 0.0, EASEIN).key(row, 1.0, SMOOTH)
        window.key(row + ROWS_PER_BEAT, 0.0, HOLD)
    window.key(start, 0.0, SMOOTH).key(framed, show.FADE_FRAMED, LINEAR)
    window.key(closing, show.FADE_HELD, EASEIN).key(closed, 1.0, HOLD)
    centre = Track().key(0, 0.0).key(start, 0.0, SMOOTH).key(framed, show.FADE_CENTRE_Y, HOLD)
    return {"fadeout": window, "fadeout:y": centre}


def confetti_tracks(plan):
    """Confetti in the drops only: the amount pulses with the bar, and the
    fall is pushed on every beat, fastest just after it."""
    amount, fall = Track().key(0, 0.0), Track().key(0, 0.0)
    travelled = 0.0
    for drop in plan.drops:
        first, rows = drop.first, drop.rows
        for bar in range(first, first + rows, ROWS_PER_BAR):
            amount.key(bar, 1.0, SMOOTH).key(bar + 2 * ROWS_PER_BEAT, show.CONFETTI_LOW, SMOOTH)
        amount.key(first + rows, 0.0, HOLD)
        for beat in range(first, first + rows, ROWS_PER_BEAT):
            fall.key(beat, travelled, LINEAR)
            fall.key(beat + 2, travelled + 0.6 * show.CONFETTI_STEP, SMOOTH)
            travelled += show.CONFETTI_STEP
        fall.key(first + rows, travelled, HOLD)
    return {"confetti:amount": amount, "confetti:fall": fall}


def all_tracks(sections):
    """{track name: Track} for a table of sections (keys.read_table)."""
    plan = Plan(sections)
    tracks = {}
    tracks.update(couple_tracks(plan))
    tracks.update(camera_tracks(plan))
    tracks.update(spiral_tracks(plan))
    tracks.update(screen_tracks(plan))
    tracks["3dscale"] = scene_scale(plan)
    tracks["strobo"] = strobe(plan)
    tracks.update(fade(plan))
    tracks.update(confetti_tracks(plan))
    return tracks


def write_texts(out, sections):
    """OUT/NAME.txt for every track; returns the names."""
    os.makedirs(out, exist_ok=True)
    tracks = all_tracks(sections)
    for name, track in sorted(tracks.items()):
        with open(os.path.join(out, name + ".txt"), "w") as text:
            text.write(track.text())
    return sorted(tracks)


def main():
    out = sys.argv[1]
    table = sys.argv[2] if len(sys.argv) > 2 else None
    try:
        sections = read_table(table) if table else read_table()
    except (OSError, SectionsError) as error:
        print("tracks.py: %s: %s" % (table or "sections", error), file=sys.stderr)
        sys.exit(1)
    write_texts(out, sections)


if __name__ == "__main__":
    main()
