#!/usr/bin/python3
"""The show maker's whole run with a song of four minutes (new-show DIR
--music SONG): decoding, the beat, loudness, the MP3 and the sections;
against the same program making a plain copy of the built-in show in the
same run. The song is the built-in song's score at 120 beats a minute in its
whole form, 120 bars, exactly four minutes (tests/new-show/make_songs.py).

Usage:  build/bin/bench_new_show_song [RUNS]     (default 2; the best run counts)

Prints wall-clock seconds of each (and the processor seconds of all their
processes), their ratio, and whether the song make keeps within its 60 s
goal on this machine.
"""

import os
import resource
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.realpath(__file__))
MAKER = os.path.join(os.path.dirname(os.path.abspath(sys.argv[0])), "new-show")
GOAL_SECONDS = 60.0
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "tests", "new-show"))

import make_songs  # noqa: E402


def child_cpu_seconds():
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    return used.ru_utime + used.ru_stime


def best_of(runs, arguments, root):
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
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 2
    with tempfile.TemporaryDirectory() as root:
        song = make_songs.make("song120-whole", root)
        copy, copy_cpu = best_of(runs, [], root)
        made, made_cpu = best_of(runs, ["--music", song], root)
    print("new-show, a copy of the built-in show (baseline): %6.2f s  (%.2f s processor)"
          % (copy, copy_cpu))
    print("new-show, a song of 4:00 (--music):               %6.2f s  (%.2f s processor)"
          % (made, made_cpu))
    print("ratio to the baseline:                            %6.2fx" % (made / copy))
    print("within the %.0f s goal: %s (best of %d runs, %d cores, load %.1f)"
          % (GOAL_SECONDS, "yes" if made <= GOAL_SECONDS else "NO", runs, os.cpu_count(),
             os.getloadavg()[0]))


if __name__ == "__main__":
    main()
