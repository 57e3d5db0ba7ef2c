#!/usr/bin/python3
"""Show folders given to the programs with --show: a sound folder plays, a
damaged one is refused with every bad file named before any window opens,
and the preview's editor writes only inside the show it plays.

    test_show_folder.py BIN_DIR SOURCE_DATA HEADLESS_X CASE

CASE: refusals (no display needed), plays, editor (each on a headless
Xorg of its own). BIN_DIR holds test3d, preview, capture and synctrack;
SOURCE_DATA is the built-in show's content, copied into each show folder.
"""

import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

BIN, SOURCE_DATA, HEADLESS_X, CASE = sys.argv[1:5]
PROGRAMS = ("test3d", "preview", "capture")
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL:", message)


def make_show(root, name="show"):
    folder = os.path.join(root, name)
    shutil.copytree(SOURCE_DATA, os.path.join(folder, "data"),
                    ignore=shutil.ignore_patterns(".*"))
    return folder


def track_bytes(keys):
    """A track file: the key count, then row, value and interpolation a key."""
    out = struct.pack("<q", len(keys))
    for row, value in keys:
        out += struct.pack("<ifB", row, value, 0)
    return out


def run(args, env=None, seconds=120):
    return subprocess.run(args, capture_output=True, text=True, timeout=seconds, env=env)


def without_display():
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


# ---- refusals -----------------------------------------------------------------

def damage_truncate(path):
    with open(path, "rb") as f:
        head = f.read(100)
    with open(path, "wb") as f:
        f.write(head)


def damage_text(path):
    with open(path, "w") as f:
        f.write("this is not what the show reads\n")


def damage_fifo(path):
    os.remove(path)
    os.mkfifo(path)


def damage_remove(path):
    os.remove(path)


def damage_hostile_obj(path):
    with open(path, "w") as f:
        f.write("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 99\n")


def damage_folder(path):
    os.remove(path)
    os.mkdir(path)


def damage_tempo(path):
    """A tempo file (optional) with a downbeat out of its range."""
    with open(path, "w") as f:
        f.write("# tempo\nbpm 120\ndownbeat 75\n")


def damage_sections(path):
    """A section table (optional) with a gap between two sections."""
    with open(path, "w") as f:
        f.write("# sections\nintro 0 256 0 8 the title\ndrop1 300 128 9 4 loud\n")


GOOD_TEMPO = "# tempo\nbpm 120.000\ndownbeat 0.500\n"
GOOD_SECTIONS = "intro 0 256 0 8 title\ndrop1 256 128 8 4 loud\nending 384 128 12 4 end\n"


# (what is done, to which file of data/, the words the refusal must hold)
DAMAGES = [
    (damage_remove, "ruvo.png", "missing"),
    (damage_truncate, "dorve.png", "not a PNG picture"),
    (damage_text, "vornay.png", "not a PNG picture"),
    (damage_fifo, "endscreen.png", "not a regular file"),
    (damage_folder, "fadeout.png", "not a regular file"),
    (damage_text, "spiral.glsl", "not a shader file"),
    (damage_remove, "envi.glsl", "missing"),
    (damage_truncate, "sync_strobo.track", "not a track file"),
    (damage_remove, "sync_Camera:fov.track", "missing"),
    (damage_text, "quenthorel.mp3", "not an MP3"),
    (damage_hostile_obj, "wcake.obj", "not a model the show can load"),
    (damage_tempo, "tempo.txt", "line 3: downbeat is not from 0 to under 60 seconds"),
    (damage_sections, "sections.txt", "section drop1 starts at row 300, not at 256"),
]


def expect_refused(args, bad, label, out_dir=None):
    """Exit status 1 without a display: the folder was judged before any
    window; every bad file named on its own line; nothing written."""
    done = run(args, env=without_display())
    check(done.returncode == 1, "%s: status %d, not 1: %s" % (label, done.returncode, done.stderr))
    lines = done.stderr.splitlines()
    check("display" not in done.stderr.lower(),
          "%s: a window was tried before the folder was judged: %s" % (label, done.stderr))
    for path, words in bad:
        named = [line for line in lines if line.endswith(": " + path)]
        check(len(named) == 1 and words in named[0],
              "%s: %s not named once as '%s' in: %s" % (label, path, words, done.stderr))
    check(len(lines) == len(bad), "%s: %d lines for %d bad files: %s"
          % (label, len(lines), len(bad), done.stderr))
    if out_dir:
        check(not os.path.exists(out_dir), "%s: wrote %s" % (label, out_dir))


def program_args(program, folder, root):
    if program == "capture":
        return [os.path.join(BIN, "capture"), "--show", folder, "--size", "64x36",
                "--still", "0", os.path.join(root, "stills")]
    return [os.path.join(BIN, program), "--show=" + folder]


def refusals():
    with tempfile.TemporaryDirectory() as root:
        # Each damage alone, for every program.
        for number, (damage, name, words) in enumerate(DAMAGES):
            folder = make_show(root, "show%d" % number)
            path = os.path.join(folder, "data", name)
            damage(path)
            for program in PROGRAMS:
                expect_refused(program_args(program, folder, root), [(path, words)],
                               "%s with %s %s" % (program, name, damage.__name__),
                               os.path.join(root, "stills"))
            shutil.rmtree(folder)
        # All of them at once: every one named.
        folder = make_show(root, "all")
        bad = []
        for damage, name, words in DAMAGES:
            path = os.path.join(folder, "data", name)
            damage(path)
            bad.append((path, words))
        for program in PROGRAMS:
            expect_refused(program_args(program, folder, root), bad, program + " with all damages",
                           os.path.join(root, "stills"))
        # No show folder at all, or a data folder that is none.
        for what, folder in (("no such folder", os.path.join(root, "nowhere")),
                             ("no data folder", root)):
            for program in PROGRAMS:
                expect_refused(program_args(program, folder, root),
                               [(folder, "not a show folder")], "%s: %s" % (program, what))
        # A relative show folder is named absolute.
        shutil.rmtree(folder)
        folder = make_show(root, "rel")
        os.remove(os.path.join(folder, "data", "ruvo.png"))
        done = subprocess.run([os.path.join(BIN, "capture"), "--show", "rel", "--still", "0",
                               "out"], cwd=root, capture_output=True, text=True,
                              env=without_display())
        check(done.stderr.strip().endswith(": " + os.path.join(folder, "data", "ruvo.png")),
              "relative folder: " + done.stderr)


# ---- a sound folder plays -----------------------------------------------------

class Screen:
    """A headless Xorg for the duration of a with block."""

    def __enter__(self):
        out = subprocess.run([HEADLESS_X, "start", "1280x720"], check=True,
                             capture_output=True, text=True).stdout
        self.display = out.strip().splitlines()[-1]
        return self

    def __exit__(self, *exc):
        subprocess.run([HEADLESS_X, "stop", self.display], check=False)

    def env(self):
        return dict(os.environ, DISPLAY=self.display)


def white_still(args, root, label):
    """capture's still of row 0 is white: it read the show folder's strobe."""
    out = os.path.join(root, "stills-" + label)
    done = run(args + ["--size", "32x18", "--no-antialias", "--still", "0", out])
    check(done.returncode == 0, "%s: capture failed: %s" % (label, done.stderr))
    try:
        from PIL import Image
        pixel = Image.open(os.path.join(out, "row-0.png")).convert("RGB").getpixel((16, 9))
    except (OSError, ImportError) as error:
        check(False, "%s: no still: %s" % (label, error))
        return False
    return min(pixel) == 255


def keeps_running(args, env, seconds, label):
    """The program starts from the folder and is still playing after a while."""
    process = subprocess.Popen(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               text=True)
    time.sleep(seconds)
    alive = process.poll() is None
    process.terminate()
    try:
        output = process.communicate(timeout=10)[0]
    except subprocess.TimeoutExpired:
        process.kill()
        output = process.communicate()[0]
    check(alive, "%s: ended at once: %s" % (label, output))


def plays():
    with tempfile.TemporaryDirectory() as root:
        folder = make_show(root)
        with open(os.path.join(folder, "data", "sync_strobo.track"), "wb") as f:
            f.write(track_bytes([(0, 1.0)]))
        # A song's tempo and sections, as a made show has them, are taken.
        for name, text in (("tempo.txt", GOOD_TEMPO), ("sections.txt", GOOD_SECTIONS)):
            with open(os.path.join(folder, "data", name), "w") as f:
                f.write(text)
        capture = [os.path.join(BIN, "capture")]
        check(white_still(capture + ["--show", folder], root, "show folder"),
              "capture --show did not draw the folder's strobe")
        check(not white_still(capture, root, "built-in"),
              "capture without --show drew the folder's strobe")
        with Screen() as screen:
            for program, extra in (("test3d", ["--window", "640x360", "--mute"]),
                                   ("preview", ["--size", "640x360"])):
                keeps_running([os.path.join(BIN, program), "--show", folder] + extra,
                              screen.env(), 6, program + " --show")


# ---- the editor writes only inside its show -------------------------------------

def tree_digest(folder):
    """Every file under `folder` with its bytes' digest."""
    found = {}
    for top, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(top, name)
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    found[os.path.relpath(path, folder)] = hashlib.sha1(f.read()).hexdigest()
    return found


def keys(display, *names):
    for name in names:
        subprocess.run(["xdotool", "key", name], check=True,
                       env=dict(os.environ, DISPLAY=display))
        time.sleep(0.4)


def wait_for_window(display, seconds=30):
    """Until the player's window is mapped, and a moment for its first frames."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                               capture_output=True, env=dict(os.environ, DISPLAY=display))
        if found.stdout.strip():
            break
        time.sleep(0.5)
    time.sleep(3)


def edit_and_save(program_args, screen, wait_recovery):
    """Starts the preview paused, sets a key in the strobe's track, waits for
    the recovery file's time when asked, saves with Ctrl+S and quits."""
    process = subprocess.Popen(program_args + ["--size", "640x360", "--paused", "--row", "50"],
                               env=screen.env(), stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
    wait_for_window(screen.display)
    # No window manager: the keys go to the window under the pointer.
    subprocess.run(["xdotool", "mousemove", "100", "100"], check=True, env=screen.env())
    keys(screen.display, "Tab", "ctrl+f", "s", "t", "r", "o", "b", "o", "Return", "7", "Return")
    if wait_recovery:
        time.sleep(5)
        recovered = wait_recovery()
    else:
        recovered = None
    keys(screen.display, "ctrl+s")
    time.sleep(1.5)
    keys(screen.display, "Escape", "Escape")
    try:
        output = process.communicate(timeout=15)[0]
    except subprocess.TimeoutExpired:
        process.kill()
        output = process.communicate()[0]
    return output, recovered


def editor():
    with tempfile.TemporaryDirectory() as root:
        folder = make_show(root)
        source_before = tree_digest(SOURCE_DATA)
        show_data_before = tree_digest(os.path.join(folder, "data"))
        recovery = os.path.join(folder, ".preview-edits.recovery")
        with Screen() as screen:
            output, recovered = edit_and_save([os.path.join(BIN, "preview"), "--show", folder],
                                              screen, lambda: os.path.isfile(recovery))
        check(recovered, "no recovery file in the show folder while edits were unsaved: "
              + output)
        saved = os.listdir(os.path.join(folder, "saved")) if os.path.isdir(
            os.path.join(folder, "saved")) else []
        check(len(saved) == 1 and saved[0].endswith(".txt"),
              "the saved text is not in DIR/saved/: %s %s" % (saved, output))
        changed = [name for name, digest in tree_digest(os.path.join(folder, "data")).items()
                   if show_data_before.get(name) != digest]
        check(len(changed) == 1 and saved and changed[0] == "sync_%s" % saved[0][:-4] + ".track",
              "the show's changed track files: %s" % changed)
        check(tree_digest(SOURCE_DATA) == source_before, "the built-in show's data changed")
        check(not os.path.exists(recovery), "the recovery file stayed after saving")
        others = [name for name in os.listdir(root) if name != "show"]
        check(not others, "written beside the show folder: %s" % others)

        # An installed built-in show is read-only: nothing is written in it.
        prefix = os.path.join(root, "prefix")
        stage = run(["cmake", "--install", os.path.dirname(BIN), "--prefix", prefix],
                    seconds=300)
        check(stage.returncode == 0, "cmake --install failed: " + stage.stderr)
        installed_before = tree_digest(prefix)
        with Screen() as screen:
            output, _ = edit_and_save([os.path.join(prefix, "games", "kestrum-preview")], screen,
                                      None)
        check(tree_digest(prefix) == installed_before,
              "the installed preview wrote into its package's files: %s" %
              sorted(set(tree_digest(prefix).items()) ^ set(installed_before.items())))


def main():
    {"refusals": refusals, "plays": plays, "editor": editor}[CASE]()
    if FAILURES:
        print("%d failures" % len(FAILURES))
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
