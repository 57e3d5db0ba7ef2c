#!/usr/bin/python3
"""The show maker's whole run, as a couple would start it, against the same
program making a plain copy of the built-in show (no pictures to make) in
the same run:
  - two photographs (Grace Hopper and the astronaut, made by
    tests/new-show/make_photos.py), names and a date: goal 10 s;
  - a song of four minutes (--music): decoding, the beat, loudness, the MP3,
    the sections and the dance made for them: goal 60 s. The song is the
    built-in song's score at 120 beats a minute in its whole form, 120 bars,
    exactly four minutes (tests/new-show/make_songs.py).

Usage:  build/bin/bench_new_show [RUNS]      (default 3; the best run counts)

Prints wall-clock seconds of each (and the processor seconds of all its
processes, which other load on the machine does not inflate), their ratios
to the copy, and whether each make keeps within its goal on this machine.
"""

import os
import resource
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.realpath(__file__))
MAKER = os.path.join(os.path.dirname(os.path.abspath(sys.argv[0])), "new-show")
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "tests", "new-show"))

import make_songs  # noqa: E402

PHOTOS = ["--groom", "photos/hopper.jpg", "--bride", "photos/astronaut.png",
          "--names", "Grace & Eileen", "--date", "9 December 2026"]


def child_cpu_seconds():
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    return used.ru_utime + used.ru_stime


def best_of(runs, arguments, root):
    """The best wall-clock time of `runs` makes, and their mean processor
    time (all processes), which the machine's other load does not change."""
    best = None
    cpu_before = child_cpu_seconds()
    for run in range(runs):
        folder = os.path.join(root, "show-%d-%d" % (len(arguments), run))
        start = time.monotonic()
        subprocess.run([MAKER, folder] + arguments, cwd=root, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seconds = time.monotonic() - start
        best = seconds if best is None else min(best, seconds)
    return best, (child_cpu_seconds() - cpu_before) / runs


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    with tempfile.TemporaryDirectory() as root:
        subprocess.run(["/usr/bin/python3", os.path.join(HERE, "..", "tests", "new-show",
                                                         "make_photos.py"),
                        os.path.join(root, "photos")], check=True)
        song = make_songs.make("song120-whole", root)
        copy, copy_cpu = best_of(runs, [], root)
        makes = [("two photographs, names and date:", 10.0, best_of(runs, PHOTOS, root)),
                 ("a song of 4:00 (--music):", 60.0,
                  best_of(runs, ["--music", song], root))]
    print("new-show, a copy of the built-in show (baseline): %6.2f s  (%.2f s processor)"
          % (copy, copy_cpu))
    for label, goal, (seconds, cpu) in makes:
        print("new-show, %-39s %6.2f s  (%.2f s processor), %5.2fx the copy, "
              "within its %.0f s goal: %s"
              % (label, seconds, cpu, seconds / copy, goal, "yes" if seconds <= goal else "NO"))
    print("best of %d runs, %d cores, load %.1f" % (runs, os.cpu_count(), os.getloadavg()[0]))


if __name__ == "__main__":
    main()
