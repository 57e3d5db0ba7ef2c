#!/usr/bin/env python3
"""The frame loop run end to end: frame_demo on headless Xorg screens.

    test_frame_loop.py FRAME_DEMO HEADLESS_X SCENARIO

SCENARIO is one of: letterbox, music-end, escape. Each builds a show folder
X/bin/frame_demo + X/data/<generated mp3> in a temporary directory (so it also
checks that a copy of a program in any X/bin/ reads X/data/), starts its own
Xorg, runs the program there and checks its frame log and exit status.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROWS_PER_SECOND = 175 / 60 * 8


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def make_show(tmp, demo, seconds):
    """X/bin/frame_demo and X/data/track.mp3 of the given length."""
    os.makedirs(os.path.join(tmp, "bin"))
    os.makedirs(os.path.join(tmp, "data"))
    shutil.copy(demo, os.path.join(tmp, "bin", "frame_demo"))
    wav = os.path.join(tmp, "track.wav")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", wav,
                    "synth", str(seconds), "sine", "440", "vol", "0.3"], check=True)
    subprocess.run(["lame", "--quiet", "-b", "128", wav,
                    os.path.join(tmp, "data", "track.mp3")], check=True)
    return os.path.join(tmp, "bin", "frame_demo")


class Screen:
    """A headless Xorg of one size for the duration of a with block."""

    def __init__(self, headless_x, size):
        self.headless_x, self.size = headless_x, size

    def __enter__(self):
        out = subprocess.run([self.headless_x, "start", self.size], check=True,
                             capture_output=True, text=True).stdout
        self.display = out.strip().splitlines()[-1]
        return self

    def __exit__(self, *exc):
        subprocess.run([self.headless_x, "stop", self.display], check=False)

    def env(self):
        return dict(os.environ, DISPLAY=self.display)


def read_frames(log):
    frames = []
    with open(log) as f:
        for line in f:
            w = line.split()
            frames.append({"row": float(w[3]), "quit": int(w[5]),
                           "viewport": tuple(map(int, w[7:11])),
                           "window": tuple(map(int, w[12:14]))})
    return frames


def run_to_end(demo, screen, log, timeout):
    start = time.monotonic()
    p = subprocess.run([demo, "track.mp3", log], env=screen.env(),
                       capture_output=True, text=True, timeout=timeout)
    return p, time.monotonic() - start


def check_clean_exit(p):
    if p.returncode != 0:
        fail(f"exit status {p.returncode}, output {p.stdout!r} {p.stderr!r}")
    if p.stdout:
        fail(f"the program printed {p.stdout!r}")


def letterbox(demo, headless_x, tmp):
    expected = {"1920x1080": (0, 0, 1920, 1080), "1440x900": (0, 44, 1440, 810),
                "1920x1200": (0, 59, 1920, 1080), "2560x1080": (320, 0, 1920, 1080),
                "1366x768": (0, 0, 1365, 768)}
    prog = make_show(tmp, demo, 0.5)
    for size, viewport in expected.items():
        log = os.path.join(tmp, f"frames-{size}.log")
        with Screen(headless_x, size) as screen:
            p, _ = run_to_end(prog, screen, log, 60)
        check_clean_exit(p)
        frames = read_frames(log)
        window = tuple(map(int, size.split("x")))
        if not frames:
            fail(f"{size}: no frame drawn")
        for f in frames:
            if f["window"] != window or f["viewport"] != viewport:
                fail(f"{size}: window {f['window']} viewport {f['viewport']}, "
                     f"expected {window} {viewport}")
        print(f"{size}: {len(frames)} frames, viewport {viewport}")


def music_end(demo, headless_x, tmp):
    seconds = 2.0
    prog = make_show(tmp, demo, seconds)
    log = os.path.join(tmp, "frames.log")
    # A small screen keeps frames quick on a loaded machine: the check is
    # that the loop runs on until the music ends, not how fast it runs.
    with Screen(headless_x, "640x360") as screen:
        p, elapsed = run_to_end(prog, screen, log, 60)
    check_clean_exit(p)
    frames = read_frames(log)
    if len(frames) < 3:
        fail(f"only {len(frames)} frames in {elapsed:.2f} s")
    rows = [f["row"] for f in frames]
    if any(b < a for a, b in zip(rows, rows[1:])):
        fail(f"rows step backwards: {rows}")
    quits = [i for i, f in enumerate(frames) if f["quit"]]
    if quits != [len(frames) - 1]:
        fail(f"the quit flag shows in frames {quits} of {len(frames)}; "
             "expected in the last one only")
    end_row = seconds * ROWS_PER_SECOND
    if abs(rows[-1] - end_row) > 1.5:
        fail(f"last frame at row {rows[-1]}, the music ends at row {end_row:.3f}")
    if elapsed < seconds:
        fail(f"ran {elapsed:.2f} s, shorter than the music ({seconds} s)")
    print(f"{len(frames)} frames in {elapsed:.2f} s, rows {rows[0]:.3f} .. "
          f"{rows[-1]:.3f}, last frame drawn with the quit flag, exit 0")


def wait_for_frames(log, count, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(log) and len(read_frames(log)) >= count:
            return
        time.sleep(0.05)
    fail(f"fewer than {count} frames after {timeout} s")


def escape(demo, headless_x, tmp):
    prog = make_show(tmp, demo, 30)
    log = os.path.join(tmp, "frames.log")
    with Screen(headless_x, "1280x720") as screen:
        p = subprocess.Popen([prog, "track.mp3", log], env=screen.env(),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            wait_for_frames(log, 10, 30)
            subprocess.run(["xdotool", "key", "a", "space", "Return"],
                           env=screen.env(), check=True)
            time.sleep(0.5)
            if p.poll() is not None:
                fail(f"another key ended the program (status {p.returncode})")
            before = len(read_frames(log))
            subprocess.run(["xdotool", "key", "Escape"], env=screen.env(), check=True)
            out, err = p.communicate(timeout=5)
        finally:
            if p.poll() is None:
                p.kill()
    if p.returncode != 0 or out:
        fail(f"exit status {p.returncode}, output {out!r} {err!r}")
    frames = read_frames(log)
    if any(f["quit"] for f in frames):
        fail("a frame was drawn after Esc")
    print(f"Esc after {before} frames; {len(frames)} frames in all, none drawn "
          "after the quit request, exit 0")


def main():
    demo, headless_x, scenario = sys.argv[1:4]
    scenarios = {"letterbox": letterbox, "music-end": music_end, "escape": escape}
    with tempfile.TemporaryDirectory() as tmp:
        scenarios[scenario](os.path.abspath(demo), headless_x, tmp)


if __name__ == "__main__":
    main()
