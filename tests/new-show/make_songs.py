#!/usr/bin/python3
"""Makes the show maker's test songs of known tempo and form: the built-in
song's score (content/music/score.py --bpm --form) at other tempos and in
shorter forms, rendered with fluidsynth and Debian's General MIDI sound font,
stored in the formats a couple may bring (FLAC, Ogg, MP3, WAV, M4A).

Usage:  /usr/bin/python3 make_songs.py OUT_DIR [NAME...]
        (all songs, or the ones named; prints NAME BPM FORM FILE per song)

Importable: SONGS is the table, `make(name, out_dir)` makes one song and
returns its path.
"""

import importlib.util
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCORE = os.path.join(HERE, "..", "..", "content", "music", "score.py")
sys.dont_write_bytecode = True
_spec = importlib.util.spec_from_file_location("score", SCORE)
score = importlib.util.module_from_spec(_spec)
sys.path.insert(0, os.path.dirname(SCORE))     # its smf module
_spec.loader.exec_module(score)
SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
SAMPLE_RATE = 44100
# fluidsynth sounds a note one 64-sample block late and the drums take a few
# milliseconds to speak (content/music/master.py): the render starts here.
SYNTH_LATENCY = 128

SHORT = "intro:8 build:4 drop1:8 breakdown:8 drop2:8 ending:8"
ONE_DROP = "intro:8 build:8 drop1:16 ending:8"
LONG_INTRO = "intro:16 build:4 drop1:8 breakdown:8 drop2:16 ending:8"
WHOLE = "intro build drop1 breakdown drop2 ending"   # the built-in song's 120 bars

# name: (beats a minute, form, file type); the drops' first bars follow from the form
SONGS = {
    "song070": (70, ONE_DROP, "flac"),
    "song084": (84, SHORT, "ogg"),
    "song096": (96, LONG_INTRO, "mp3"),
    "song110": (110, SHORT, "wav"),
    "song124": (124, ONE_DROP, "m4a"),
    "song140": (140, LONG_INTRO, "flac"),
    "song160": (160, SHORT, "ogg"),
    "song180": (180, SHORT, "mp3"),
}
# Four minutes exactly (120 bars at 120), for the maker's benchmark only.
FOUR_MINUTES = {"song120-whole": (120, WHOLE, "mp3")}

CODECS = {"flac": ["-c:a", "flac", "-sample_fmt", "s16"], "ogg": ["-c:a", "libvorbis", "-q:a", "5"],
          "mp3": ["-c:a", "libmp3lame", "-b:a", "192k"], "wav": ["-c:a", "pcm_s16le"],
          "m4a": ["-c:a", "aac", "-b:a", "192k"]}


def drop_bars(form):
    """The first bar of each drop in a form."""
    bars, first = [], 0
    for item in form.split():
        name, _, length = item.partition(":")
        if name.startswith("drop"):
            bars.append(first)
        first += int(length) if length else score.SECTION_BARS[name]
    return bars


def make(name, out_dir):
    bpm, form, kind = {**SONGS, **FOUR_MINUTES}[name]
    target = os.path.join(out_dir, "%s.%s" % (name, kind))
    with tempfile.TemporaryDirectory() as work:
        midi, render = os.path.join(work, "song.mid"), os.path.join(work, "render.wav")
        subprocess.run(["/usr/bin/python3", SCORE, midi, "--bpm", str(bpm), "--form", form],
                       check=True)
        subprocess.run(["fluidsynth", "-n", "-i", "-q", "-F", render, "-T", "wav", "-O", "float",
                        "-r", str(SAMPLE_RATE), "-g", "0.5", "-o", "synth.cpu-cores=1",
                        SOUND_FONT, midi], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                        "-i", render, "-af",
                        f"atrim=start_sample={SYNTH_LATENCY},asetpts=PTS-STARTPTS,"
                        "alimiter=limit=0.9:level=0", *CODECS[kind], target], check=True)
    return target


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: make_songs.py OUT_DIR [NAME...]")
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for name in sys.argv[2:] or SONGS:
        path = make(name, out_dir)
        bpm, form, _ = SONGS[name]
        print(name, bpm, '"%s"' % form, path)


if __name__ == "__main__":
    main()
