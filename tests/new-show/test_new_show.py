#!/usr/bin/python3
"""The show maker (new-show): its options and refusals as one table, the
same inputs giving the same bytes, a rebuild keeping the editor's saved
tracks, and no folder left by a refusal or an interruption; a show made for
a table of sections of its own (--sections): tables refused with the line
and the fault, and a show of another form checked as the built-in one is.

    test_new_show.py BIN_DIR CASE     CASE: table, determinism, rebuild,
                                            sections, sections_show

The test photographs are made by make_photos.py beside this file.
"""

import hashlib
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "content", "choreo"))
import keys  # noqa: E402  the choreography's table reader, which the maker uses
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


# ---- --sections ---------------------------------------------------------------

HEAD = "# name first_row rows first_bar bars what\n"
INTRO = "intro 0 256 0 8 organ\n"
ENDING_AT_16 = "ending 512 128 16 4 bells\n"
# (label, the table, what the message says after "not a table of sections: ")
BAD_SECTIONS = [
    ("no sections", "# only a comment\n\n", "no sections in the table"),
    ("a line too short", HEAD + INTRO + "build 256 256\n", "line 3: not 'name first_row"),
    ("a name of no kind", HEAD + INTRO + "chorus 256 256 8 8 x\n" + ENDING_AT_16,
     "line 3: 'chorus' is no section"),
    ("a number that is none", INTRO + "build 256 256 8 8a x\n", "line 2: bars of build is '8a'"),
    ("a negative row", "intro -256 256 0 8 x\n", "line 1: first_row of intro is '-256'"),
    ("no whole phrase", INTRO + "build 256 192 8 6 x\n", "line 2: build is 6 bars long"),
    ("rows that are not the bars", INTRO + "build 256 200 8 8 x\n",
     "line 2: build has 200 rows for 8 bars, not 256"),
    ("a row that is not the bar", INTRO + "build 256 256 9 8 x\n",
     "line 2: build starts at row 256, which is not bar 9"),
    ("a gap", INTRO + "build 288 256 9 8 x\n",
     "line 2: build starts at row 288, not at row 256 where the one before ends"),
    ("not from row 0", "intro 32 256 1 8 x\n", "line 1: intro starts at row 32, not at row 0"),
    ("no intro first", HEAD + "build 0 256 0 8 x\n",
     "line 2: the show starts with its intro, not with build"),
    ("a second intro", INTRO + "intro2 256 256 8 8 x\n",
     "line 2: intro2 after the first section"),
    ("a name twice", INTRO + "drop1 256 128 8 4 x\ndrop1 384 128 12 4 x\n",
     "line 3: a second section named drop1 (the first on line 2)"),
    ("after the ending", INTRO + "ending 256 128 8 4 x\ndrop 384 128 12 4 x\n",
     "line 3: drop after the ending"),
    ("an intro too short", "intro 0 128 0 4 x\nending 128 128 4 4 x\n",
     "line 1: the intro is 4 bars long; it needs 8 or more"),
    ("no ending last", INTRO + "drop 256 256 8 8 x\n",
     "line 2: the last section is drop; the show ends with its ending"),
    ("too long", INTRO + "drop 256 131072 8 4096 x\n", "line 2: the show would be 4104 bars"),
]

# A song of another form: the shortest intro and ending, a short build,
# three drops, the last two back to back. The drops and the breakdown are
# long enough for the looks' kick (a drop look's fourth phrase) and iris
# (the breakdown's second phrase) that check_frames asks for; an intro of 8
# bars has no wide shot of the whole cake, which check_frames then skips.
OTHER_FORM = [("intro", 8), ("build", 8), ("drop1", 16), ("breakdown", 16), ("drop2", 16),
              ("drop3", 16), ("ending", 4)]


def mangled_tables(count):
    """The built-in table with random small faults: characters dropped,
    doubled or put in, lines doubled or swapped."""
    with open(os.path.join(BIN, "..", "data", "sections.txt")) as f:
        text = f.read()
    chance = random.Random(24)
    for _ in range(count):
        lines = text.splitlines(keepends=True)
        for _ in range(chance.randint(1, 3)):
            line = chance.randrange(len(lines))
            where = chance.randrange(len(lines[line]) + 1)
            what = chance.randrange(5)
            if what == 0:
                lines[line] = lines[line][:where] + lines[line][where + 1:]
            elif what == 1:
                lines[line] = (lines[line][:where] + chance.choice("0123456789 -#x\t\ne9")
                               + lines[line][where:])
            elif what == 2:
                lines.insert(line, lines[line])
            elif what == 3:
                other = chance.randrange(len(lines))
                lines[line], lines[other] = lines[other], lines[line]
            else:
                lines[line] = (lines[line][:where] + lines[line][max(where - 1, 0):where]
                               + lines[line][where:])
        yield "".join(lines)


def table_fault(sections):
    """What is wrong with sections read from a table without a fault."""
    rows = 0
    for number, section in enumerate(sections):
        if section.first != rows or section.rows <= 0 or section.rows % 128:
            return "%s at row %d, %d rows" % (section.name, section.first, section.rows)
        if (section.kind == "intro") != (number == 0):
            return "an intro as section %d" % number
        rows = section.end
    if sections[-1].kind != "ending" or sections[0].rows < 256:
        return "no intro of 8 bars or no ending"
    return ""


def table_text(sections):
    lines, bar = [HEAD], 0
    for name, bars in sections:
        lines.append("%s %d %d %d %d part\n" % (name, bar * 32, bars * 32, bar, bars))
        bar += bars
    return "".join(lines)


def write(path, text, mode="w"):
    with open(path, mode) as f:
        f.write(text)


def sections():
    """Bad tables are refused by line and fault, nothing made; a good one is
    kept in the show folder and made into every track, over which the
    editor's saved tracks still win; the built-in table makes the built-in
    show."""
    with tempfile.TemporaryDirectory() as root:
        for number, (label, text, words) in enumerate(BAD_SECTIONS):
            table = os.path.join(root, "table%d.txt" % number)
            write(table, text)
            before = sorted(os.listdir(root))
            done = maker(["show", "--sections", table], root)
            check(done.returncode == 1, "%s: status %d: %s" % (label, done.returncode, done.stderr))
            expected = "new-show: not a table of sections: %s" % words
            check(done.stderr.startswith(expected) and done.stderr.rstrip().endswith(table),
                  "%s: not '%s ...: %s': %s" % (label, expected, table, done.stderr))
            check(sorted(os.listdir(root)) == before, "%s: left %s" % (label, os.listdir(root)))
        # Whatever a table holds, the reader refuses it or gives sections
        # that keep the rules; it fails in no other way.
        taken = 0
        for text in mangled_tables(3000):
            try:
                fault = table_fault(keys.parse_sections(text))
                taken += 1
            except keys.SectionsError:
                continue
            except Exception as error:  # any other error is the reader's fault
                fault = "%s: %s" % (type(error).__name__, error)
            check(not fault, "a mangled table: %s:\n%s" % (fault, text))
        print("%d of 3000 mangled tables read, the others refused" % taken)
        write(os.path.join(root, "latin1.txt"), b"intro 0 256 0 8 \xe9\n", "wb")
        done = maker(["show", "--sections", "latin1.txt"], root)
        check(done.returncode == 1 and "not UTF-8" in done.stderr, "latin-1: " + done.stderr)

        write(os.path.join(root, "other.txt"), table_text(OTHER_FORM))
        done = maker(["ours", "--sections", "other.txt"], root)
        check(done.returncode == 0, "other form: " + done.stderr)
        check("end at bar 84, the built-in song at bar 120; the show stays black" in done.stderr,
              "no note of the table's length against the built-in song: " + done.stderr)
        show = os.path.join(root, "ours")
        with open(os.path.join(show, "show.txt")) as f:
            check("sections = sections/sections.txt\n" in f.read(), "show.txt names no copy")
        with open(os.path.join(root, "other.txt"), "rb") as f:
            given = f.read()
        for copy in ("sections/sections.txt", "data/sections.txt"):
            with open(os.path.join(show, copy), "rb") as f:
                check(f.read() == given, copy + " is not the table given")
        made = digests(os.path.join(show, "data"))
        tracks = {name for name in made if name.endswith(".track")}
        changed = {name for name in tracks if made[name] != builtin(name)}
        check(len(changed) >= 50, "only %d of %d tracks made for the table" % (len(changed),
                                                                                len(tracks)))
        # Rebuilt without the option: the stored table, the same tracks; a
        # saved track wins over the made one.
        os.makedirs(os.path.join(show, "saved"))
        write(os.path.join(show, "saved", "strobo.txt"), "0 0.5 0\n64 0 1\n")
        done = maker(["ours"], root)
        check(done.returncode == 0, "rebuild: " + done.stderr)
        again = digests(os.path.join(show, "data"))
        check({n for n in made if again[n] != made[n]} == {"sync_strobo.track"},
              "a rebuild changed %s" % sorted(n for n in made if again[n] != made[n]))
        # The built-in table gives the built-in show's tracks.
        builtin_table = os.path.join(BIN, "..", "data", "sections.txt")
        done = maker(["plain", "--sections", builtin_table], root)
        check(done.returncode == 0, "the built-in table: " + done.stderr)
        plain = digests(os.path.join(root, "plain", "data"))
        check(all(plain[name] == builtin(name) for name in plain),
              "the built-in table changed %s" % sorted(n for n in plain if plain[n] != builtin(n)))


def sections_show():
    """A show made for a table of another form, checked by the built-in
    show's own checks (tests/content), which read any table: its tracks as
    long as the table, the title at the start, the strobe and confetti in
    the drops only, the end card and the heart over the last bars."""
    content_tests = os.path.join(HERE, "..", "content")
    with tempfile.TemporaryDirectory() as root:
        write(os.path.join(root, "other.txt"), table_text(OTHER_FORM))
        done = maker(["ours", "--sections", "other.txt"], root)
        check(done.returncode == 0, "other form: " + done.stderr)
        show = os.path.join(root, "ours")
        data, table = os.path.join(show, "data"), os.path.join(show, "data", "sections.txt")
        end = 32 * sum(bars for _, bars in OTHER_FORM)
        for name in ("spiral:freq", "spiral:offset"):
            text = subprocess.run([os.path.join(BIN, "synctrack"), "dump",
                                   os.path.join(data, "sync_%s.track" % name)],
                                  capture_output=True, text=True).stdout
            last = [line.split()[0] for line in text.splitlines() if line and line[0] != "#"][-1]
            check(last == str(end), "%s ends at row %s, not at the table's end %d"
                  % (name, last, end))
        for program in (["/usr/bin/python3", os.path.join(content_tests, "check_show.py"), data,
                         table] + [os.path.join(BIN, p) for p in ("synctrack", "objinfo",
                                                                  "capture")] + [show],
                        [os.path.join(BIN, "check_frames"), data, table]):
            done = subprocess.run(program, capture_output=True, text=True, timeout=500)
            print(done.stdout, end="")
            check(done.returncode == 0, "%s: %s" % (os.path.basename(program[1 if
                  program[0].endswith("python3") else 0]), done.stderr
                  + "\n".join(l for l in done.stdout.splitlines() if l.startswith("FAIL"))))


def main():
    {"table": table, "determinism": determinism, "rebuild": rebuild, "sections": sections,
     "sections_show": sections_show}[CASE]()
    if FAILURES:
        print("%d failures" % len(FAILURES))
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
