#!/usr/bin/python3
"""The score of quenthorel.mp3: a drum-and-bass arrangement at 175 BPM of
Wagner's Bridal Chorus ("Treulich gefuehrt", Lohengrin, 1850), with the
repeated-note triplet fanfare that opens Mendelssohn's Wedding March (1843)
in the builds. Both are in the public domain; the arrangement is our own.

Usage:  /usr/bin/python3 score.py OUT.mid
        /usr/bin/python3 score.py OUT.mid --bpm N --form "intro:8 build:4 drop1:8 ending:8"

The section layout comes from sections.txt beside this file (shared with the
choreography); each section has an arranging function below. The second
form makes test songs of other tempos and forms for the show maker's tests:
the sections named, in order, each cut to the bars given (a multiple of 4,
at most the section's own length; the intro, build and breakdown keep their
last bars, which lead into what follows, the others their first). Everything is
written in C major and moved to the song's key (KEY) when the notes are
written, so the melodies read as the usual textbook notation. Times are in
sixteenth-note steps from the start of a bar; a bar has 16 steps.
"""

import os
import random
import sys

import smf

BPM = 175
TICKS_PER_BEAT = 480
STEP = TICKS_PER_BEAT // 4      # one sixteenth note
TRIPLET = TICKS_PER_BEAT // 3   # one triplet eighth
BAR = 16 * STEP
ROWS_PER_BAR = 32
KEY = 5                         # C major written, F major sounding: a deep sub bass

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------- notation

NOTE_INDEX = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def pitch(name):
    """'C4' -> 60, 'Eb5' -> 75, 'F#3' -> 54 (written pitch, before KEY)."""
    letter, rest = name[0], name[1:]
    shift = 0
    while rest and rest[0] in "b#":
        shift += -1 if rest[0] == "b" else 1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + NOTE_INDEX[letter] + shift


def melody(text):
    """'G4:4 C5:3 r:1 | ...' -> [(step, length, pitch or None)], bars checked."""
    notes, step = [], 0
    for bar_text in text.split("|"):
        bar_start = step
        for token in bar_text.split():
            name, length = token.split(":")
            notes.append((step, int(length), None if name == "r" else pitch(name)))
            step += int(length)
        assert step - bar_start == 16, f"bar does not fill 16 steps: {bar_text!r}"
    return notes


CHORD_SHAPES = {"": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10),
                "m7": (0, 3, 7, 10), "add9": (0, 4, 7, 14)}


def chord(name):
    """'G7' -> (root pitch class, intervals)."""
    root = NOTE_INDEX[name[0]]
    quality = name[1:]
    if quality.startswith("b"):
        root, quality = root - 1, quality[1:]
    return root % 12, CHORD_SHAPES[quality]


def harmony(text):
    """'C C | G7 C | ...' -> one chord name per half bar."""
    halves = []
    for bar_text in text.split("|"):
        names = bar_text.split()
        assert len(names) == 2, f"two chords per bar: {bar_text!r}"
        halves += names
    return halves


def voicing(name, centre):
    """The chord's tones in close position around `centre` (a pitch)."""
    root, shape = chord(name)
    tones = []
    for interval in shape:
        tone = root + interval
        tone += 12 * ((centre - 6 - tone) // 12 + 1)  # into [centre - 6, centre + 6)
        tones.append(tone)
    return sorted(tones)


def bass_pitch(name, octave):
    root, _ = chord(name)
    return 12 * (octave + 1) + root


# ----------------------------------------------------------- the themes

# Wagner, Bridal Chorus: "Treulich gefuehrt ziehet dahin, wo euch der Segen
# der Liebe bewahr'!" and its answer, ending on the tonic.
THEME = melody("G4:4 C5:3 C5:1 C5:8 | G4:4 D5:3 B4:1 C5:8 |"
               "G4:4 C5:3 F5:1 F5:4 E5:3 D5:1 | C5:4 B4:3 C5:1 D5:8 |"
               "G4:4 C5:3 C5:1 C5:8 | G4:4 D5:3 B4:1 C5:8 |"
               "G4:4 C5:3 F5:1 A5:4 G5:3 F5:1 | E5:4 F5:3 D5:1 C5:8")
THEME_HARMONY = harmony("C C | G7 C | C7 F | C G | C C | G7 C | C7 F | G7 C")

# The same tune in the tonic minor, for the breakdown.
THEME_MINOR = melody("G4:4 C5:3 C5:1 C5:8 | G4:4 D5:3 B4:1 C5:8 |"
                     "G4:4 C5:3 F5:1 F5:4 Eb5:3 D5:1 | C5:4 B4:3 C5:1 D5:8 |"
                     "G4:4 C5:3 C5:1 C5:8 | G4:4 D5:3 B4:1 C5:8 |"
                     "G4:4 C5:3 F5:1 Ab5:4 G5:3 F5:1 | Eb5:4 F5:3 D5:1 C5:8")
MINOR_HARMONY = harmony("Cm Cm | G7 Cm | C7 Fm | Cm G | Cm Cm | G7 Cm | C7 Fm | G7 Cm")

# Under the fanfare: a dominant pedal (G) over a falling-then-rising line.
BUILD_HARMONY = harmony("Am7 Am7 | F F | C C | G G | Am7 Am7 | Fadd9 Fadd9 | C C | G G")

# Mendelssohn's fanfare rhythm, in triplet eighths: two bars of
# "ta-ta-ta TAA ta-ta-ta TAA", then two bars of unbroken triplets.
FANFARE_BARS = [[0, 1, 2, 3, 6, 7, 8, 9], [0, 1, 2, 3, 6, 7, 8, 9],
                list(range(12)), list(range(12))]  # onsets in triplet eighths

# ------------------------------------------------------------ drum kit

# General MIDI percussion keys, by the names the patterns use.
DRUMS = {"kick": 36, "snare": 38, "hat": 42, "pedal_hat": 44, "open_hat": 46,
         "crash": 49, "ride": 51, "ride_bell": 53,
         "tom_low": 45, "tom_mid": 47, "tom_high": 50}
KICK, SNARE, CRASH = DRUMS["kick"], DRUMS["snare"], DRUMS["crash"]

HIT_VELOCITY = {"X": 118, "x": 96, "o": 58, "-": 36}


def drum_pattern(**lanes):
    """Lanes of 16 or 32 characters: X accent, x hit, o ghost, - whisper, . rest."""
    length = {len(text) for text in lanes.values()}
    assert len(length) == 1, "lanes of one pattern must have one length"
    return {DRUMS[name]: text for name, text in lanes.items()}


INTRO_GROOVE = drum_pattern(
    kick="x.......x.......",
    pedal_hat="..o...o...o...o.",
    ride="-.-.-.-.-.-.-.-.")

HALF_TIME = drum_pattern(
    kick="X.......x.....x.",
    snare="........X.......",
    hat="x.o.x.o.x.o.x.oo")

TWO_STEP = drum_pattern(
    kick="X.........X.....X.........X..x..",
    snare="....X..o....X..o....X..o....X...",
    hat="o.x.o.x.o.x.o.x.o.x.o.x.o.x.o.x.",
    open_hat="..............x...............x.")

TWO_STEP_RIDE = drum_pattern(
    kick="X.........X.....X.....x...X.....",
    snare="....X..o.o..X..o....X..o....X.o.",
    hat="o.x.ooxoo.x.ooxoo.x.ooxoo.x.ooxo",
    ride="x...x...x...x...x...x...x...x...",
    ride_bell="..x.......x.......x.......x.....")

FILL = drum_pattern(      # replaces the second half of a phrase's last bar
    kick="X.......X.......",
    snare="....X.......xxXx",
    tom_high="........x.x.....",
    tom_mid=".........x.x....",
    tom_low="..........x.....")

SMALL_FILL = drum_pattern(  # the last bar of a four-bar line
    kick="X.........X.....",
    snare="....X..o....Xxxo",
    hat="o.x.o.x.o.x.o...")


def bar_of(pattern, index):
    """Bar `index` of a one- or two-bar pattern."""
    return {drum: text[(index * 16) % len(text):][:16] for drum, text in pattern.items()}


def with_fill(beat, fill):
    """The beat's first half bar, then the fill's second half."""
    drums = sorted(set(beat) | set(fill))
    return {drum: beat.get(drum, "." * 16)[:8] + fill.get(drum, "." * 16)[8:] for drum in drums}


# ------------------------------------------------------------ the band


class Band:
    """The song's parts, one MIDI channel each, and the ways to play them."""

    def __init__(self, bpm=BPM):
        self.song = smf.Song(TICKS_PER_BEAT, bpm, title="quenthorel")
        add = self.song.part
        self.organ = add(0, 19, "church organ", volume=88, pan=64, reverb=70)
        self.brass = add(1, 61, "brass section", volume=92, pan=56, reverb=50)
        self.lead = add(2, 81, "saw lead", volume=68, pan=72, reverb=45, chorus=40)
        self.strings = add(3, 48, "strings", volume=76, pan=40, reverb=80)
        self.choir = add(4, 52, "choir", volume=84, pan=88, reverb=90)
        self.reese = add(5, 39, "reese bass", volume=74, pan=64, reverb=0, chorus=30)
        self.sub = add(6, 38, "sub bass", volume=104, pan=64, reverb=0)
        self.piano = add(7, 0, "piano", volume=96, pan=60, reverb=70)
        self.bells = add(8, 14, "tubular bells", volume=80, pan=80, reverb=90)
        self.drums = add(9, 16, "drums", volume=118, pan=64, reverb=20)
        self.timpani = add(10, 47, "timpani", volume=100, pan=60, reverb=60)
        self.trumpets = add(11, 56, "fanfare trumpets", volume=96, pan=50, reverb=60)
        self.random = random.Random(175)  # fixed: the same score every time

    # -- single notes, in written pitch
    def play(self, part, bar, step, length, note, velocity):
        self.play_ticks(part, bar * BAR + step * STEP, length * STEP, note, velocity)

    def play_ticks(self, part, tick, length, note, velocity):
        human = self.random.randint(-4, 4)  # a player never hits twice alike
        part.note(tick, length, note + KEY, velocity + human)

    # -- phrases
    def tune(self, part, bar, notes, velocity, octave=0, legato=1.0):
        for step, length, note in notes:
            if note is not None:
                held = max(1, round(length * legato))
                self.play(part, bar, step, held, note + 12 * octave, velocity)

    def pads(self, part, bar, halves, centre, velocity, bars=None):
        """Sustained chords, one per half bar, re-struck only when they change."""
        count = len(halves) if bars is None else 2 * bars
        index = 0
        while index < count:
            name = halves[index % len(halves)]
            run = 1
            while index + run < count and halves[(index + run) % len(halves)] == name:
                run += 1
            for tone in voicing(name, pitch(centre)):
                self.play(part, bar, index * 8, run * 8, tone, velocity)
            index += run

    def broken_chords(self, part, bar, halves, centre, velocity):
        """Piano left hand: each half bar as root, fifth, tenth, fifth in eighths."""
        for index, name in enumerate(halves):
            tones = voicing(name, pitch(centre))
            figure = [tones[0], tones[-1], tones[1] + 12, tones[-1]]
            for beat, tone in enumerate(figure):
                self.play(part, bar, index * 8 + beat * 2, 2, tone, velocity - 8 * (beat % 2))

    def pedal_bass(self, part, bar, halves, octave, velocity):
        for index, name in enumerate(halves):
            self.play(part, bar, index * 8, 8, bass_pitch(name, octave), velocity)

    def dnb_bass(self, bar, halves, busy):
        """Sub and reese together on the chord roots, the reese an octave up
        with octave and fifth jumps; notes land with the kicks (steps 0, 10)."""
        rhythm = ([(0, 3, 0), (3, 3, 12), (6, 2, 7), (8, 2, 0), (10, 4, 0), (14, 2, 12)]
                  if busy else
                  [(0, 6, 0), (8, 2, 0), (10, 4, 0), (14, 2, 12)])
        for bar_index in range(len(halves) // 2):
            for step, length, offset in rhythm:
                name = halves[2 * bar_index + step // 8]
                root = bass_pitch(name, 1)
                self.play(self.sub, bar + bar_index, step, length, root, 112)
                self.play(self.reese, bar + bar_index, step, length, root + 12 + offset, 90)

    def fanfare(self, part, bar, bars, note, velocity):
        """Mendelssohn's triplet fanfare on one note, four-bar cycles."""
        for index in range(bars):
            onsets = FANFARE_BARS[index % 4]
            for onset, next_onset in zip(onsets, onsets[1:] + [12]):
                ramp = velocity + 3 * (index % 4) + 2 * (onset % 3 == 0)
                held = (next_onset - onset) * TRIPLET - 20  # detached, as brass tongues it
                self.play_ticks(part, (bar + index) * BAR + onset * TRIPLET, held, note, ramp)

    def riff(self, part, bar, halves, velocity, octave=0):
        """The fanfare's "ta-ta-ta TAA" straightened into sixteenths, on chord tones."""
        for index, name in enumerate(halves):
            top = voicing(name, pitch("E5") + 12 * octave)[-1]
            for step, length in ((0, 1), (1, 1), (2, 1), (4, 3)):
                self.play(part, bar, index * 8 + step, length, top, velocity + 8 * (step == 4))

    def breathe(self, bar):
        """Everyone stops for the last beat of `bar`: the gap before a drop."""
        for part in self.song.parts:
            part.silence(bar * BAR + 12 * STEP, (bar + 1) * BAR)

    # -- drums
    def groove(self, bar, bars, pattern, scale=1.0):
        span = len(next(iter(pattern.values())))
        for bar_index in range(bars):
            for drum, text in pattern.items():
                for step in range(16):
                    hit = text[(bar_index * 16 + step) % span]
                    if hit != ".":
                        self.play_drum(bar + bar_index, step, drum, HIT_VELOCITY[hit] * scale)

    def play_drum(self, bar, step, drum, velocity):
        tick = bar * BAR + step * STEP
        self.drums.note(tick, STEP, drum, int(velocity) + self.random.randint(-3, 3))

    def phrase_of_drums(self, bar, bars, pattern):
        """A beat with a crash on the phrase's downbeat, small fills every four
        bars and a tom fill to close every eight."""
        self.play_drum(bar, 0, CRASH, 110)
        for index in range(bars):
            beat = bar_of(pattern, index)
            if index % 8 == 7:
                beat = with_fill(beat, FILL)
            elif index % 4 == 3:
                beat = SMALL_FILL
            self.groove(bar + index, 1, beat)

    def snare_roll(self, bar, bars, scale=1.0):
        """Quarters, eighths, then sixteenths, louder all the way; with a kick
        on every downbeat. Up to four bars; the last ones are the densest."""
        spacing = [4, 2, 1, 1]
        for index in range(bars):
            gap = spacing[max(0, 4 - bars + index)]
            for step in range(0, 16, gap):
                velocity = 50 + 60 * (index * 16 + step) / (bars * 16)
                self.play_drum(bar + index, step, SNARE, velocity * scale)
            self.play_drum(bar + index, 0, KICK, 100)


# ------------------------------------------------------------- sections

def intro(band, bar):
    """The theme on the organ, alone, then again with choir, strings and a light groove."""
    band.play(band.timpani, bar, 0, 8, pitch("C2"), 100)
    band.play_drum(bar, 0, CRASH, 70)
    band.tune(band.organ, bar, THEME, 92)
    band.pads(band.organ, bar, THEME_HARMONY, "E4", 70)
    band.pedal_bass(band.organ, bar, THEME_HARMONY, 2, 80)

    again = bar + 8
    band.tune(band.organ, again, THEME, 96)
    band.tune(band.brass, again, THEME, 70, octave=-1)
    band.pads(band.choir, again, THEME_HARMONY, "E4", 74)
    band.pads(band.strings, again, THEME_HARMONY, "G3", 66)
    band.pedal_bass(band.sub, again, THEME_HARMONY, 1, 96)
    band.play_drum(again, 0, CRASH, 90)
    band.groove(again, 7, INTRO_GROOVE)
    band.groove(again + 7, 1, SMALL_FILL, scale=0.8)


def build(band, bar):
    """The fanfare over half-time drums, then a snare roll and a rising line."""
    band.pads(band.strings, bar, BUILD_HARMONY, "C4", 72, bars=16)
    band.pads(band.brass, bar + 8, BUILD_HARMONY, "E4", 66)
    for index in range(16):
        name = BUILD_HARMONY[(2 * index) % len(BUILD_HARMONY)]
        band.play(band.sub, bar + index, 0, 16, bass_pitch(name, 1), 96)
    band.fanfare(band.trumpets, bar, 12, pitch("G4"), 82)
    band.fanfare(band.trumpets, bar + 4, 8, pitch("G5"), 74)
    band.play_drum(bar, 0, CRASH, 100)
    band.groove(bar, 12, HALF_TIME)
    # held back, so that the first drop lands well above it
    band.snare_roll(bar + 12, 4, scale=0.7)
    scale = ["G3", "A3", "B3", "C4", "D4", "E4", "F4", "G4", "A4", "B4", "C5", "D5",
             "E5", "F5", "G5", "A5", "B5", "C6", "D6", "E6", "F6", "G6", "G6", "G6"]
    for index, name in enumerate(scale[:22]):  # eighths from bar 14 up to the last beat
        step = index * 2
        band.play(band.strings, bar + 14 + step // 16, step % 16, 2, pitch(name), 70 + index)
    for index in range(3):
        band.fanfare(band.trumpets, bar + 12 + index, 1, pitch("G4"), 90 + 4 * index)
    band.breathe(bar + 15)


def drop(band, bar, second):
    """Four phrases: the theme with everything, the theme higher, the fanfare
    riff, the theme again. Every drop opens at full strength: its first phrase
    has the busy bass, the lead and the choir."""
    pattern = TWO_STEP_RIDE if second else TWO_STEP
    for phrase in range(4):
        start = bar + 8 * phrase
        full = second or phrase == 0
        band.phrase_of_drums(start, 8, pattern)
        band.dnb_bass(start, THEME_HARMONY, busy=full or phrase >= 2)
        band.pads(band.strings, start, THEME_HARMONY, "G4", 62)
        if phrase == 2:
            band.riff(band.brass, start, THEME_HARMONY, 88)
            band.riff(band.lead, start, THEME_HARMONY, 70, octave=1 if second else 0)
            band.tune(band.choir if second else band.organ, start, THEME, 64, octave=-1)
            continue
        band.tune(band.brass, start, THEME, 100, legato=0.9)
        if phrase >= 1 or full:
            band.tune(band.lead, start, THEME, 84, octave=1, legato=0.85)
        if full:
            band.pads(band.choir, start, THEME_HARMONY, "C5", 70)
        if phrase == 3:
            band.riff(band.trumpets, start, THEME_HARMONY, 66, octave=1)


def breakdown(band, bar):
    """The theme in minor on the piano, then on the choir as the fanfare returns."""
    band.tune(band.piano, bar, THEME_MINOR, 88)
    band.broken_chords(band.piano, bar, MINOR_HARMONY, "C4", 66)
    band.pads(band.strings, bar, MINOR_HARMONY, "G3", 60)
    band.pedal_bass(band.sub, bar, MINOR_HARMONY, 1, 84)
    band.play(band.timpani, bar, 0, 8, pitch("C2"), 90)

    rise = bar + 8
    band.tune(band.choir, rise, THEME_MINOR, 90)
    band.tune(band.piano, rise, THEME_MINOR, 80, octave=1)
    band.pads(band.strings, rise, MINOR_HARMONY, "C4", 70)
    band.pedal_bass(band.sub, rise, MINOR_HARMONY, 1, 96)
    band.groove(rise, 4, HALF_TIME, scale=0.8)
    band.fanfare(band.trumpets, rise + 4, 3, pitch("G4"), 84)
    band.snare_roll(rise + 4, 4)
    band.breathe(rise + 7)


def ending(band, bar):
    """The theme's last line, broad, on organ, choir and bells; a final chord."""
    last_line = [(step - 64, length, note) for step, length, note in THEME if step >= 64]
    band.play_drum(bar, 0, CRASH, 110)
    band.play(band.timpani, bar, 0, 8, pitch("C2"), 110)
    band.tune(band.organ, bar, last_line, 100)
    band.tune(band.bells, bar, last_line, 84)
    band.tune(band.brass, bar, last_line, 86, octave=-1)
    band.pads(band.choir, bar, THEME_HARMONY[8:], "E4", 84)
    band.pads(band.organ, bar, THEME_HARMONY[8:], "C4", 76)
    band.pedal_bass(band.sub, bar, THEME_HARMONY[8:], 1, 100)
    band.groove(bar, 4, INTRO_GROOVE, scale=0.9)

    final = bar + 4
    band.play_drum(final, 0, CRASH, 100)
    band.play(band.timpani, final, 0, 16, pitch("C2"), 110)
    for part, centre, velocity in ((band.organ, "E4", 90), (band.choir, "G4", 86),
                                   (band.strings, "C4", 80), (band.brass, "G3", 80)):
        for tone in voicing("C", pitch(centre)):
            band.play(part, final, 0, 40, tone, velocity)
    band.play(band.sub, final, 0, 40, pitch("C1"), 100)
    for step, name in enumerate(["C5", "E5", "G5", "C6"]):
        band.play(band.bells, final, 4 * step, 24, pitch(name), 90 - 4 * step)


ARRANGERS = {"intro": intro, "build": build,
             "drop1": lambda band, bar: drop(band, bar, second=False),
             "breakdown": breakdown,
             "drop2": lambda band, bar: drop(band, bar, second=True),
             "ending": ending}
SECTION_BARS = {"intro": 16, "build": 16, "drop1": 32, "breakdown": 16, "drop2": 32, "ending": 8}


def read_sections(path):
    """[(name, first_bar, bars)] from sections.txt, checked against the arrangers."""
    sections, next_bar = [], 0
    with open(path) as table:
        for line in table:
            fields = line.split("#")[0].split()
            if not fields:
                continue
            name, first_row, rows, first_bar, bars = fields[0], *map(int, fields[1:5])
            assert name in ARRANGERS, f"no arrangement for section {name!r}"
            assert first_bar == next_bar and bars == SECTION_BARS[name], f"{name}: layout changed"
            assert first_row == first_bar * ROWS_PER_BAR and rows == bars * ROWS_PER_BAR, name
            sections.append((name, first_bar, bars))
            next_bar += bars
    assert [s[0] for s in sections] == list(ARRANGERS), "sections out of order"
    return sections


# Sections that lead into the next keep their last bars when cut short.
KEEPS_ITS_END = {"intro", "build", "breakdown"}


def arrange_cut(band, name, bar, bars):
    """Section `name` in `bars` bars from `bar`: written whole, then only
    the notes inside the kept bars stay."""
    whole = SECTION_BARS[name]
    assert bars % 4 == 0 and 0 < bars <= whole, f"{name}: 4 to {whole} bars in fours"
    shift = whole - bars if name in KEEPS_ITS_END else 0
    counts = [len(part.notes) for part in band.song.parts]
    ARRANGERS[name](band, bar - shift)
    first, last = bar * BAR, (bar + bars) * BAR
    final = name == "ending"  # the last chord rings past the section's end
    for part, count in zip(band.song.parts, counts):
        part.notes[count:] = [note for note in part.notes[count:]
                              if first <= note[0] < last or (final and note[0] >= first)]


def parse_form(text):
    """'intro:8 build:4 ...' -> [(name, bars)]"""
    form = []
    for item in text.split():
        name, _, bars = item.partition(":")
        assert name in ARRANGERS, f"no arrangement for section {name!r}"
        form.append((name, int(bars) if bars else SECTION_BARS[name]))
    return form


def main():
    if len(sys.argv) == 6 and sys.argv[2] == "--bpm" and sys.argv[4] == "--form":
        band = Band(float(sys.argv[3]))
        lead_in = max(SECTION_BARS.values())  # room for a cut intro's dropped bars
        bar = lead_in
        for name, bars in parse_form(sys.argv[5]):
            arrange_cut(band, name, bar, bars)
            bar += bars
        for part in band.song.parts:
            for note in part.notes:
                note[0] -= lead_in * BAR
        band.song.write(sys.argv[1])
        return
    if len(sys.argv) != 2:
        sys.exit("usage: score.py OUT.mid [--bpm N --form FORM]")
    band = Band()
    for name, first_bar, _bars in read_sections(os.path.join(HERE, "sections.txt")):
        ARRANGERS[name](band, first_bar)
    band.song.write(sys.argv[1])


if __name__ == "__main__":
    main()
