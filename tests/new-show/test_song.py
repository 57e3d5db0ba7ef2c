#!/usr/bin/python3
"""The show maker with a couple's song (new-show --music): the tempo it
finds against the known tempo of test songs, the made sound track on the
show's beat grid with its drops where the music rises, and its refusals.

    test_song.py songs SONG_DIR            make the generated test songs
    test_song.py tempo SONG_DIR            the tempo table
    test_song.py grid BIN_DIR SONG_DIR     whole shows: grid, drops, loudness, length
    test_song.py refusals BIN_DIR SONG_DIR refusals, overrides, an interruption
    test_song.py sections                  the section labels from loudness, a table

The generated songs come from the built-in song's score at other tempos and
in other forms (make_songs.py); the real recordings are free game music
that Debian's packages ship (content/README.md, "Test songs"). Each case
prints its figures, one line a song.
"""

import math
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import wave
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(TOP, "tools", "new-show"))
sys.dont_write_bytecode = True

import make_songs  # noqa: E402

SAMPLE_RATE = 44100
FAILURES = []

# Real recordings: (name, file, Debian package, known tempo, how it is known).
# Tracker modules: the module's own speed and tempo (6 ticks a row at 125,
# 0.12 s a row; speed 5, 0.1 s) with no tempo command in its patterns, a
# beat of 4 rows, and the decoded length is that many rows exactly. The
# game's loops: their length is a whole number of beats at the tempo (160
# beats in 66.206871 s is 145.000).
GAMES = "/usr/share/games/"
REAL = [
    ("rRootage stage A", GAMES + "rrootage/sounds/stg_a.ogg", "rrootage-data", 145.0,
     "loop of 160 beats in 66.207 s"),
    ("rRootage stage B", GAMES + "rrootage/sounds/stg_b.ogg", "rrootage-data", 155.0,
     "loop of 96 beats in 37.161 s"),
    ("rRootage stage C", GAMES + "rrootage/sounds/stg_c.ogg", "rrootage-data", 124.0,
     "loop of 160 beats in 77.419 s"),
    ("njam dali.xm", GAMES + "njam/data/dali.xm", "njam-data", 125.0,
     "speed 6 at 125, 704 rows in 84.48 s"),
    ("njam satisfy.xm", GAMES + "njam/data/satisfy.xm", "njam-data", 125.0,
     "speed 6 at 125, 1792 rows in 215.04 s"),
    ("njam ritam.s3m", GAMES + "njam/data/ritam.s3m", "njam-data", 125.0,
     "speed 6 at 125, 1088 rows in 130.56 s"),
    ("TecnoballZ over-theme.mod", GAMES + "tecnoballz/musics/over-theme.mod", "tecnoballz-data",
     125.0, "speed 6 at 125, 768 rows in 92.16 s"),
    ("TecnoballZ gardien-go.mod", GAMES + "tecnoballz/musics/gardien-go.mod", "tecnoballz-data",
     150.0, "speed 5 at 125, 832 rows in 83.2 s"),
]
BUILT_IN = os.path.join(TOP, "data", "quenthorel.mp3")
# The real recordings whose whole shows are checked too (the shorter ones).
GRID_REAL = ("rRootage stage C", "njam dali.xm", "TecnoballZ over-theme.mod")

# aubio also reports some decays (a tom's, 60 ms after it, at 70 beats a
# minute) and a tracker's echo notes a few ticks late as onsets: nine in ten
# on the grid, the median within 10 ms.
GRID_MOST_S, GRID_MEDIAN_S, GRID_SHARE = 0.030, 0.010, 0.9
DROP_RISE_LU = 6.0


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL:", message)


def midi_bpm(bpm):
    """The tempo a MIDI file holds: whole microseconds a beat."""
    return 60_000_000 / round(60_000_000 / bpm)


def test_songs(song_dir):
    """[(name, path, known bpm, drop bars or None, how known)]"""
    songs = []
    for name, (bpm, form, kind) in make_songs.SONGS.items():
        songs.append((name, os.path.join(song_dir, "%s.%s" % (name, kind)), midi_bpm(bpm),
                      make_songs.drop_bars(form), "score at %g, %s" % (bpm, form)))
    songs.append(("built-in quenthorel.mp3", BUILT_IN, 175.0, [32, 80], "score at 175"))
    for name, path, package, bpm, how in REAL:
        check(os.path.isfile(path), "%s is missing: apt install %s" % (path, package))
        songs.append((name, path, bpm, None, how))
    return [song for song in songs if os.path.isfile(song[1])]


# ---- songs ----------------------------------------------------------------------------

def make_all(song_dir):
    os.makedirs(song_dir, exist_ok=True)
    with ThreadPoolExecutor(2) as pool:
        for path in pool.map(lambda name: make_songs.make(name, song_dir), make_songs.SONGS):
            print("made", path)


# ---- tempo ----------------------------------------------------------------------------

def tempo_table(song_dir):
    import song
    rows = []
    for name, path, known, _, how in test_songs(song_dir):
        analysis = song.Analysis(song.decode(path).mean(axis=1))
        try:
            found, _ = song.find_tempo(analysis, path)
        except song.Refusal as refusal:
            found = math.nan
            print("refused:", name, refusal.what)
        error = 100 * (found / known - 1)
        rows.append((name, known, found, error, how))
    print("%-28s %9s %9s %8s  %s" % ("song", "known", "found", "error", "known from"))
    for name, known, found, error, how in rows:
        print("%-28s %9.3f %9.3f %7.3f%%  %s" % (name, known, found, error, how))
    within = sum(1 for row in rows if abs(row[3]) <= 1.0)
    print("within 1%%: %d of %d" % (within, len(rows)))
    check(len(rows) >= 10, "at least ten songs in the table")
    check(within >= 0.9 * len(rows), "found tempo within 1%% on %d of %d songs, fewer than 9 in 10"
          % (within, len(rows)))


# ---- whole shows ----------------------------------------------------------------------

def read_tempo(path):
    values = {}
    with open(path) as text:
        for line in text:
            fields = line.split("#")[0].split()
            if fields:
                check(len(fields) == 2 and fields[0] in ("bpm", "downbeat")
                      and fields[0] not in values, "%s: line %r" % (path, line))
                values[fields[0]] = float(fields[1])
    return values["bpm"], values["downbeat"]


def read_sections(path, name):
    """[(name, first_bar, bars)], checked as a show's section table."""
    sections, next_row = [], 0
    with open(path) as text:
        for line in text:
            fields = line.split("#")[0].split()
            if not fields:
                continue
            kind = fields[0].rstrip("0123456789")
            first_row, rows, first_bar, bars = map(int, fields[1:5])
            check(kind in ("intro", "build", "drop", "breakdown", "ending"),
                  "%s: section kind %s" % (name, fields[0]))
            check(first_row == next_row and rows % 128 == 0 and rows > 0
                  and first_bar * 32 == first_row and bars * 32 == rows,
                  "%s: %s is not contiguous on 4-bar phrases" % (name, fields[0]))
            sections.append((fields[0], first_bar, bars))
            next_row = first_row + rows
    check(sections and sections[0][0] == "intro" and sections[0][2] >= 8,
          "%s: begins with an intro of 8 bars at least" % name)
    check(sections and sections[-1][0] == "ending" and sections[-1][2] >= 4,
          "%s: ends with an ending of 4 bars at least" % name)
    return sections


def decode(mp3, wav_path):
    """mpg123, the show's decoder: the frames it gives."""
    subprocess.run(["mpg123", "-q", "-w", wav_path, mp3], check=True)
    with wave.open(wav_path) as wav:
        return wav.getnframes()


def loudness(mp3):
    """(integrated LUFS, true peak dBTP, [(t, momentary LUFS)])"""
    log = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-i", mp3, "-af",
                          "ebur128=peak=true", "-f", "null", "-"],
                         check=True, capture_output=True, text=True).stderr
    summary = log[log.rindex("Summary:"):]
    integrated = float(re.search(r"I:\s+(-?[\d.]+) LUFS", summary).group(1))
    peak = float(re.search(r"Peak:\s+(-?[\d.]+|-inf) dBFS", summary).group(1))
    series = [(float(t), max(-70.0, float(m))) for t, m in
              re.findall(r"t:\s*([\d.]+)\s+TARGET:\S+ LUFS\s+M:\s*(-?[\d.]+|-inf)", log)]
    return integrated, peak, series


def largest_rise(series, time_s, beat, bar):
    """The largest rise of momentary loudness within a beat of `time_s`:
    the 400 ms after a moment against the quietest reading of the bar
    before it."""
    best = -99.0
    moment = time_s - beat
    while moment <= time_s + beat + 1e-9:
        after = [m for t, m in series if abs(t - (moment + 0.4)) < 0.051]
        before = [m for t, m in series if moment - bar <= t <= moment + 1e-6]
        if after and before:
            best = max(best, max(after) - min(before))
        moment += 0.1
    return best


def make_show(maker, name, path, root):
    folder = os.path.join(root, re.sub(r"\W+", "-", name))
    start = time.monotonic()
    done = subprocess.run([maker, folder, "--music", path], capture_output=True, text=True,
                          timeout=600)
    return folder, done, time.monotonic() - start


def grid_song(folder, name, known_drops):
    data = os.path.join(folder, "data")
    bpm, downbeat = read_tempo(os.path.join(data, "tempo.txt"))
    beat, bar = 60 / bpm, 240 / bpm
    check(0 <= downbeat < bar, "%s: downbeat %.3f within the first bar" % (name, downbeat))
    sections = read_sections(os.path.join(data, "sections.txt"), name)
    end_bar = sections[-1][1] + sections[-1][2]
    mp3 = os.path.join(data, "quenthorel.mp3")
    with tempfile.TemporaryDirectory() as work:
        wav = os.path.join(work, "song.wav")
        frames = decode(mp3, wav)
        check(frames == round((downbeat + end_bar * bar) * SAMPLE_RATE),
              "%s: the sound track is %d samples, the sections end at %d" % (
                  name, frames, round((downbeat + end_bar * bar) * SAMPLE_RATE)))
        onsets = [float(t) for t in subprocess.run(["aubioonset", "-i", wav], check=True,
                                                   capture_output=True, text=True).stdout.split()]
    integrated, peak, series = loudness(mp3)
    check(abs(integrated + 14) <= 0.5, "%s: %.1f LUFS, not -14" % (name, integrated))
    check(peak <= -1.0, "%s: true peak %.1f dBTP, above -1" % (name, peak))

    drops = [(first, bars) for kind, first, bars in sections if kind.startswith("drop")]
    # the loud sections: the drops; a song without a drop, its loud builds
    loud = drops or [(first, bars) for kind, first, bars in sections if kind.startswith("build")]
    step = beat / 4                     # the sixteenth notes of the show's beat grid
    offsets = []
    for time_s in onsets:
        position = (time_s - downbeat) / bar
        if any(first <= position < first + bars for first, bars in loud):
            grid = downbeat + round((time_s - downbeat) / step) * step
            offsets.append(abs(time_s - grid))
    worst = max(offsets, default=math.nan)
    median = statistics.median(offsets) if offsets else math.nan
    within = sum(1 for offset in offsets if offset <= GRID_MOST_S)
    rises = [largest_rise(series, downbeat + first * bar, beat, bar) for first, _ in drops]
    print("%-28s %8.3f %7.3f %5d %6.1f %6.1f %5d/%-5d %s %s" % (
        name, bpm, downbeat, len(offsets), 1000 * median, 1000 * worst, within, len(offsets),
        " ".join("%d" % first for first, _ in drops),
        " ".join("%.1f" % rise for rise in rises)))
    check(drops or known_drops is None, "%s: no drop found" % name)
    check(within >= GRID_SHARE * len(offsets),
          "%s: %d of %d onsets in the loud sections more than 30 ms off the grid"
          % (name, len(offsets) - within, len(offsets)))
    check(median <= GRID_MEDIAN_S, "%s: median onset %.1f ms off the grid" % (name, 1000 * median))
    for (first, _), rise in zip(drops, rises):
        check(rise >= DROP_RISE_LU, "%s: the drop at bar %d rises only %.1f LU" % (name, first, rise))
    if known_drops is not None:
        check([first for first, _ in drops] == known_drops,
              "%s: drops found at bars %s, the score has them at %s"
              % (name, [first for first, _ in drops], known_drops))


def moved_songs(song_dir, root):
    """song110 moved off the grid: after 2.5 s of silence (cut away again),
    and without its first bar, so that its phrases start three bars in
    (the maker puts a bar of silence before it). The drops stay at bars 12
    and 28 of the show."""
    source = os.path.join(song_dir, "song110.wav")
    bar = 240 / midi_bpm(110)
    songs = []
    for name, filters in (("song110 after silence", "adelay=2500|2500"),
                          ("song110 from bar 2", "atrim=start=%.6f" % bar)):
        path = os.path.join(root, re.sub(r"\W+", "-", name) + ".flac")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", source, "-af", filters,
                        path], check=True)
        songs.append((name, path, midi_bpm(110), [12, 28], "song110 moved"))
    return songs


def grid(bin_dir, song_dir):
    maker = os.path.join(bin_dir, "new-show")
    songs = [song for song in test_songs(song_dir)
             if song[3] is not None or song[0] in GRID_REAL]
    print("%-28s %8s %7s %5s %6s %6s %11s %s" % (
        "song", "bpm", "downbt", "onset", "med ms", "max ms", "<=30 ms", "drop bars / rise LU"))
    with tempfile.TemporaryDirectory() as root, ThreadPoolExecutor(2) as pool:
        songs += moved_songs(song_dir, root)
        made = pool.map(lambda song: make_show(maker, song[0], song[1], root), songs)
        for (name, _, _, known_drops, _), (folder, done, seconds) in zip(songs, made):
            check(done.returncode == 0, "%s: new-show failed: %s" % (name, done.stderr.strip()))
            if done.returncode == 0:
                grid_song(folder, name, known_drops)


# ---- section labels -------------------------------------------------------------------

# (case, 4-bar blocks near the loudest and fullest ("H"), blocks opening with
# a 6 LU rise ("R"), the sections expected as (name, first bar, bars))
LABELS = [
    ("two drops; a 2-block intro keeps them both", "..HH..HH.", "..R...R..",
     [("intro", 0, 8), ("drop1", 8, 8), ("breakdown", 16, 4), ("build", 20, 4), ("drop2", 24, 8),
      ("ending", 32, 4)]),
    ("loud from the start: the intro still has 8 bars", "HHHHH.", "R.R...",
     [("intro", 0, 8), ("drop1", 8, 12), ("ending", 20, 4)]),
    ("loud to the end: the ending still has 4 bars", "....HHH", "....R..",
     [("intro", 0, 12), ("build", 12, 4), ("drop1", 16, 8), ("ending", 24, 4)]),
    ("a long intro: 8 bars build up", "......HH.", "......R..",
     [("intro", 0, 16), ("build", 16, 8), ("drop1", 24, 8), ("ending", 32, 4)]),
    ("loud without a rise is no drop", "..HH..HH..", "..........",
     [("intro", 0, 8), ("build", 8, 8), ("breakdown", 16, 8), ("build2", 24, 8),
      ("breakdown2", 32, 4), ("ending", 36, 4)]),
    ("a rise inside a loud run starts the drop there", "..HHH...", "...R....",
     [("intro", 0, 8), ("build", 8, 4), ("drop1", 12, 8), ("ending", 20, 12)]),
    ("the shortest show", "...", "...", [("intro", 0, 8), ("ending", 8, 4)]),
]


def section_labels():
    import song
    for case, high, rises, expected in LABELS:
        kinds = song.label([c == "H" for c in high], [c == "R" for c in rises])
        found = song.sections_from_kinds(kinds)
        print("%-50s %s" % (case, " ".join("%s:%d" % (name, bars) for name, _, bars in found)))
        check(found == expected, "%s: %s, not %s" % (case, found, expected))


# ---- refusals -------------------------------------------------------------------------

def write_wav(path, samples):
    """16-bit mono WAV from floats in [-1, 1]."""
    with wave.open(path, "wb") as wav:
        wav.setnchannels(1)
        wav.setsampwidth(2)
        wav.setframerate(SAMPLE_RATE)
        wav.writeframes(b"".join(int(max(-1, min(1, s)) * 32000).to_bytes(2, "little", signed=True)
                                 for s in samples))


def no_beat_song(path):
    """Twenty seconds of clicks at random times (no tempo) over a hum."""
    import random
    generator = random.Random(24)
    samples = [0.05 * math.sin(2 * math.pi * 110 * n / SAMPLE_RATE) for n in range(20 * SAMPLE_RATE)]
    time_s = 0.1
    while time_s < 19.5:
        first = int(time_s * SAMPLE_RATE)
        for n in range(2000):
            samples[first + n] += 0.8 * math.exp(-n / 300) * generator.uniform(-1, 1)
        time_s += generator.uniform(0.07, 0.9)
    write_wav(path, samples)


def leftovers(root):
    return [name for name in os.listdir(root) if name.startswith(".")]


def refusals(bin_dir, song_dir):
    maker = os.path.join(bin_dir, "new-show")
    song110 = os.path.join(song_dir, "song110.wav")
    with tempfile.TemporaryDirectory() as root:
        no_beat, silent, text = (os.path.join(root, name) for name in
                                 ("no-beat.wav", "silent.wav", "notes.mp3"))
        no_beat_song(no_beat)
        write_wav(silent, [0.0] * (30 * SAMPLE_RATE))
        with open(text, "w") as out:
            out.write("not a song\n")
        # (label, arguments after DIR, exit status, words on standard error)
        table = [
            ("no steady beat", ["--music", no_beat], 1, ["beat", "--bpm", "--downbeat", no_beat]),
            ("silence", ["--music", silent], 1, ["the song is silent", silent]),
            ("not a song", ["--music", text], 1, ["cannot decode the song", text]),
            ("no such file", ["--music", os.path.join(root, "none.flac")], 1,
             ["cannot read the song", "none.flac"]),
            ("tempo too slow", ["--music", song110, "--bpm", "20"], 2, ["--bpm", "30 to 300"]),
            ("tempo not a number", ["--music", song110, "--bpm=fast"], 2, ["--bpm", "fast"]),
            ("downbeat before the start", ["--music", song110, "--downbeat", "-1"], 2,
             ["--downbeat"]),
            ("downbeat a minute in", ["--music", song110, "--downbeat", "60"], 2, ["--downbeat"]),
            ("tempo without a song", ["--bpm", "120"], 2, ["--bpm needs a song"]),
        ]
        for number, (label, arguments, status, words) in enumerate(table):
            folder = os.path.join(root, "show%d" % number)
            done = subprocess.run([maker, folder] + arguments, capture_output=True, text=True,
                                  timeout=300)
            # the progress lines, then the message (and the --help hint for a usage error)
            lines = [line for line in done.stderr.strip().splitlines()
                     if not line.startswith(("new-show: the song: ", "Try "))]
            first = lines[0] if lines else ""
            print("%-26s status %d: %s" % (label, done.returncode, first))
            check(done.returncode == status, "%s: status %d, not %d" % (label, done.returncode, status))
            check(all(word in done.stderr for word in words),
                  "%s: the message lacks %s: %s" % (label, words, done.stderr.strip()))
            check(first.startswith("new-show: "), "%s: the message starts %r" % (label, first))
            check(not os.path.exists(folder) and not leftovers(root),
                  "%s: something was left behind" % label)
        overrides(maker, song110, root)
        credits(maker, song110, root)
        interrupted(maker, song110, root)


def overrides(maker, song110, root):
    """--bpm and --downbeat are taken as given, stored, and kept by a rebuild."""
    folder = os.path.join(root, "given")
    done = subprocess.run([maker, folder, "--music", song110, "--bpm", "110", "--downbeat", "0.5"],
                          capture_output=True, text=True, timeout=300)
    check(done.returncode == 0, "overrides: %s" % done.stderr)
    if done.returncode != 0:
        return
    check(read_tempo(os.path.join(folder, "data", "tempo.txt")) == (110.0, 0.5),
          "the given tempo and downbeat are written as given")
    done = subprocess.run([maker, folder, "--names", "A & B"], capture_output=True, text=True,
                          timeout=300)
    with open(os.path.join(folder, "show.txt")) as text:
        settings = text.read()
    check(done.returncode == 0 and "music = music/song.wav" in settings and "bpm = 110" in settings
          and "downbeat = 0.5" in settings, "a rebuild keeps the song and its tempo: " + settings)
    check(read_tempo(os.path.join(folder, "data", "tempo.txt")) == (110.0, 0.5),
          "a rebuild keeps the given tempo")


def credits(maker, song110, root):
    """The end card credits the couple's song by its tags, not the built-in
    song; a song without a title tag gets no music line."""
    import new_show
    from PIL import Image, ImageChops
    tagged = os.path.join(root, "tagged.flac")
    subprocess.run(["ffmpeg", "-v", "error", "-i", song110, "-metadata", "title=Our Song",
                    "-metadata", "artist=Anna & Ben", tagged], check=True)
    check(new_show.song_credit(song110) is None, "an untagged song gets no music line")
    folder = os.path.join(root, "credited")
    done = subprocess.run([maker, folder, "--music", tagged], capture_output=True, text=True,
                          timeout=300)
    check(done.returncode == 0, "credits: %s" % done.stderr)
    if done.returncode != 0:
        return
    expected = new_show.images.end_card(new_show.images.CardTexts(
        credits=("Music: Our Song by Anna & Ben", new_show.images.TYPE_CREDIT)))
    with Image.open(os.path.join(folder, "data", "endscreen.png")) as made:
        differ = ImageChops.difference(made.convert("RGBA"), expected.convert("RGBA")).getbbox()
    check(differ is None, "the end card does not credit the song's title and artist alone")


def session_processes(session):
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % pid) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[3]) == session:
            found.append(pid)
    return found


def interrupted(maker, song110, root):
    """Ctrl-C while the song is measured and encoded: status 130, no folder,
    no child left."""
    folder = os.path.join(root, "stopped")
    process = subprocess.Popen([maker, folder, "--music", song110], stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True, start_new_session=True)
    for line in process.stderr:
        if "the song: measuring" in line:
            break
    time.sleep(0.3)
    process.send_signal(signal.SIGINT)
    process.stderr.read()
    status = process.wait(timeout=60)
    time.sleep(0.2)
    left = session_processes(process.pid)
    check(status == 130, "an interrupted make ends with status 130, not %d" % status)
    check(not left, "an interrupted make leaves processes behind: %s" % left)
    check(not os.path.exists(folder) and not leftovers(root),
          "an interrupted make leaves files behind: %s" % os.listdir(root))


def main():
    case = sys.argv[1]
    if case == "songs":
        make_all(sys.argv[2])
    elif case == "tempo":
        tempo_table(sys.argv[2])
    elif case == "grid":
        grid(sys.argv[2], sys.argv[3])
    elif case == "sections":
        section_labels()
    elif case == "refusals":
        refusals(sys.argv[2], sys.argv[3])
    else:
        sys.exit("usage: test_song.py songs|tempo|grid|refusals ...")
    print("%d failed" % len(FAILURES) if FAILURES else "all passed")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
