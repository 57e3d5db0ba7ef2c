#!/usr/bin/python3
"""The show maker (new-show): its options and refusals as one table, the
same inputs giving the same bytes, a rebuild keeping the editor's saved
tracks, and no folder left by a refusal or an interruption.

    test_new_show.py BIN_DIR CASE        CASE: table, determinism, rebuild

The test photographs are made by make_photos.py beside this file.
"""

import hashlib
import os
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BIN, CASE = sys.argv[1:3]
MAKER = os.path.join(BIN, "new-show")
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL:", message)


def make_photos(root):
    photos = os.path.join(root, "photos")
    subprocess.run(["/usr/bin/python3", os.path.join(HERE, "make_photos.py"), photos], check=True)
    return photos


def digests(folder):
    found = {}
    for top, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = hashlib.sha1(f.read()).hexdigest()
    return found


def maker(args, cwd):
    return subprocess.run([MAKER] + args, cwd=cwd, capture_output=True, text=True, timeout=300)


def builtin(name):
    with open(os.path.join(BIN, "..", "data", name), "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()


# (label, arguments after DIR, exit status, words on standard error, files
# of data/ that differ from the built-in show's)
P = "photos/"
TABLE = [
    ("a copy of the built-in show", [], 0, "", set()),
    ("both photographs and every text",
     ["--groom", P + "hopper.jpg", "--bride", P + "astronaut.png", "--names", "Grace & Eileen",
      "--date", "9 December 2026", "--title", "Amazing Grace", "--subtitle", "a wedding in code",
      "--thanks", "Thank you, all of you"], 0, "",
     {"ruvo.png", "dorve.png", "vornay.png", "endscreen.png"}),
    ("WebP, and the values after '='", ["--bride=" + P + "astronaut.webp", "--bride-style=tiara"],
     0, "", {"dorve.png"}),
    ("turned upright by EXIF", ["--groom", P + "hopper-exif.jpg"], 0, "", {"ruvo.png"}),
    ("two faces: the largest, said", ["--groom", P + "two-faces.png"], 0,
     "2 faces in", {"ruvo.png"}),
    ("a face by hand", ["--groom", P + "two-faces.png", "--groom-crop", "176,65,97,97",
                        "--groom-style", "none"], 0, "", {"ruvo.png"}),
    ("texts only", ["--names", "Ann & Bob"], 0, "", {"vornay.png", "endscreen.png"}),
    ("a long text shrinks and wraps",
     ["--thanks", "Thank you all for coming so far to dance with us on the happiest day "
                  "of our lives, and for every song"], 0, "", {"vornay.png", "endscreen.png"}),
    ("no face", ["--bride", P + "no-face.png"], 1, "no face found", None),
    ("a face too small", ["--groom", P + "small-face.jpg"], 1, "too small", None),
    ("not a photograph", ["--groom", P + "not-a-photo.jpg"], 1, "cannot read the photograph",
     None),
    ("no such photograph", ["--groom", P + "nowhere.jpg"], 1, "No such file", None),
    ("a crop outside the photograph", ["--groom", P + "hopper.jpg", "--groom-crop",
                                       "400,400,300,300"], 1, "not within the photograph", None),
    ("a crop too small", ["--groom", P + "hopper.jpg", "--groom-crop", "10,10,50,50"], 1,
     "too small", None),
    ("a character the font lacks", ["--names", "Anna \u2665 Ben"], 2, "U+2665", None),
    ("a control character", ["--title", "two\nlines"], 2, "control character", None),
    ("a text too long", ["--names", "x" * 121], 2, "more than a card takes", None),
    ("a style unknown", ["--groom", P + "hopper.jpg", "--groom-style", "crown"], 2,
     "--groom-style is one of", None),
    ("a style without a photograph", ["--bride-style", "tiara"], 2, "needs a photograph", None),
    ("a crop that is no crop", ["--groom", P + "hopper.jpg", "--groom-crop", "1,2,3"], 2,
     "X,Y,W,H", None),
    ("an option unknown", ["--colour", "red"], 2, "unknown option '--colour'", None),
    ("an option without its value", ["--names"], 2, "needs a value", None),
    ("an empty value", ["--names="], 2, "the value of --names is empty", None),
]


def table():
    with tempfile.TemporaryDirectory() as root:
        make_photos(root)
        for number, (label, args, status, words, differ) in enumerate(TABLE):
            folder = "show%d" % number
            before = sorted(os.listdir(root))
            done = maker([folder] + args, root)
            check(done.returncode == status, "%s: status %d, not %d: %s"
                  % (label, done.returncode, status, done.stderr))
            check(words in done.stderr, "%s: '%s' not in: %s" % (label, words, done.stderr))
            if status != 0:
                check(sorted(os.listdir(root)) == before,
                      "%s: left %s" % (label, set(os.listdir(root)) - set(before)))
                lines = done.stderr.splitlines()
                check(lines and lines[0].startswith("new-show: "),
                      "%s: message not 'new-show: ...': %s" % (label, done.stderr))
                continue
            path = os.path.join(root, folder)
            check(done.stdout.strip() == path, "%s: printed %r" % (label, done.stdout))
            made = digests(os.path.join(path, "data"))
            changed = {name for name, digest in made.items() if digest != builtin(name)}
            check(changed == differ, "%s: changed %s, not %s" % (label, changed, differ))
            check(os.path.isfile(os.path.join(path, "show.txt")), label + ": no show.txt")
        # A folder that is not a show folder is not touched.
        stranger = os.path.join(root, "stranger")
        os.mkdir(stranger)
        with open(os.path.join(stranger, "letter.txt"), "w") as f:
            f.write("mine\n")
        done = maker(["stranger", "--names", "A & B"], root)
        check(done.returncode == 1 and "no show folder" in done.stderr,
              "a stranger's folder: %d %s" % (done.returncode, done.stderr))
        check(os.listdir(stranger) == ["letter.txt"], "a stranger's folder was changed")
        # --help and --version on standard output.
        for option in ("--help", "--version"):
            done = maker([option], root)
            check(done.returncode == 0 and done.stdout.startswith(
                "usage: new-show" if option == "--help" else "new-show "),
                "%s: %d %s" % (option, done.returncode, done.stdout[:80]))


def determinism():
    args = ["--groom", "photos/hopper-exif.jpg", "--bride", "photos/astronaut.png", "--names",
            "Grace & Eileen", "--date", "9 December 2026"]
    with tempfile.TemporaryDirectory() as root:
        make_photos(root)
        for folder in ("one", "two"):
            done = maker([folder] + args, root)
            check(done.returncode == 0, "make %s: %s" % (folder, done.stderr))
        one, two = digests(os.path.join(root, "one")), digests(os.path.join(root, "two"))
        check(one == two, "the same inputs gave other bytes: %s"
              % sorted(name for name in one if one.get(name) != two.get(name)))
        # Made again over itself: the same bytes, and only the show's files.
        done = maker(["one"], root)
        check(done.returncode == 0, "remake: " + done.stderr)
        check(digests(os.path.join(root, "one")) == one, "a rebuild changed the show's bytes")
        check(sorted(os.listdir(root)) == ["one", "photos", "two"],
              "left beside the show: %s" % os.listdir(root))


def rebuild():
    """A rebuild keeps the editor's saved tracks; an interrupted one leaves
    the show as it was and nothing beside it."""
    with tempfile.TemporaryDirectory() as root:
        make_photos(root)
        done = maker(["ours", "--names", "Ann & Bob"], root)
        check(done.returncode == 0, "make: " + done.stderr)
        show = os.path.join(root, "ours")
        os.makedirs(os.path.join(show, "saved"))
        with open(os.path.join(show, "saved", "strobo.txt"), "w") as f:
            f.write("0 0.5 0\n64 0 1\n")
        done = maker(["ours", "--date", "1 May 2027"], root)
        check(done.returncode == 0, "rebuild: " + done.stderr)
        text = subprocess.run([os.path.join(BIN, "synctrack"), "dump",
                               os.path.join(show, "data", "sync_strobo.track")],
                              capture_output=True, text=True).stdout
        check("0.5" in text, "the saved strobe was not kept: " + text)
        with open(os.path.join(show, "show.txt")) as f:
            settings = f.read()
        check("names = Ann & Bob" in settings and "date = 1 May 2027" in settings,
              "settings not kept and changed: " + settings)
        before = digests(show)
        for delay in (0.5, 2.0, 4.0):
            process = subprocess.Popen([MAKER, "ours", "--groom", "photos/hopper.jpg"], cwd=root,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            time.sleep(delay)
            process.send_signal(signal.SIGTERM)
            process.communicate(timeout=60)
            after = digests(show)
            complete_new = ("photos/groom.jpg" in after and
                            after.get("data/ruvo.png") != before.get("data/ruvo.png") and
                            set(before) <= set(after))
            check(after == before or complete_new,
                  "interrupted after %.1f s: the show is neither the old nor the new" % delay)
            check(sorted(os.listdir(root)) == ["ours", "photos"],
                  "interrupted after %.1f s: left %s" % (delay, os.listdir(root)))
            before = after


def main():
    {"table": table, "determinism": determinism, "rebuild": rebuild}[CASE]()
    if FAILURES:
        print("%d failures" % len(FAILURES))
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
