#!/usr/bin/python3
"""new-show: makes a show folder of one's own from the built-in show, with
photographed heads, the couple's words on the title and end cards, and
their own song (its beat and sections found by song.py).

Usage:  new-show DIR [--groom PHOTO] [--bride PHOTO] [--names TEXT] ...
        (installed as kestrum-new-show; --help lists the options)

The folder's layout (README.md, "Make it yours"):
    DIR/show.txt     the show's settings, as given on the command line
    DIR/photos/      the photographs the heads are cut from
    DIR/sections/    the section table given with --sections
    DIR/music/       the song the sound track is made from
    DIR/data/        the content, as the show and the tools read it
    DIR/saved/       tracks saved by the preview's editor, as text
Run on a show folder again, it rebuilds it: its settings are the defaults
for the options given now, and the editor's saved tracks are kept.

The new folder is made beside DIR under a hidden name and put in place
whole (an existing show folder is exchanged for it in one step), so a
refused or interrupted make leaves nothing behind and never half a show.
The same inputs give the same bytes.
"""

import concurrent.futures
import ctypes
import json
import math
import multiprocessing
import os
import shutil
import signal
import subprocess
import sys
import tempfile

# Its modules live in the installed package (or a source tree): no compiled
# copies are written beside them.
sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.realpath(__file__))


def find_images_module():
    """images.py (the show's picture code): beside this file where it is
    installed, in content/images of a source tree."""
    for folder in (HERE, os.path.join(HERE, "..", "..", "content", "images")):
        if os.path.isfile(os.path.join(folder, "images.py")):
            return os.path.normpath(folder)
    return HERE


def find_choreo_modules():
    """keys.py, show.py and tracks.py (the choreography): beside this file
    where it is installed, in content/choreo of a source tree."""
    for folder in (HERE, os.path.join(HERE, "..", "..", "content", "choreo")):
        if os.path.isfile(os.path.join(folder, "tracks.py")):
            return os.path.normpath(folder)
    return HERE


sys.path.insert(0, find_images_module())
sys.path.insert(0, find_choreo_modules())

VERSION = "1.1.0"
USAGE = """\
usage: {prog} DIR [OPTIONS]

Makes DIR a show folder of your own: the built-in show with your
photographs for heads and your words on the title and end cards. Play it
with `{show} --show DIR`, edit it with `{preview} --show DIR`.
Run again on the same DIR to change or rebuild it: what DIR/show.txt
holds is the default for every option left out, and the tracks saved by
the preview's editor (DIR/saved/) are kept.

  --groom PHOTO          the groom's photograph (JPEG, PNG or WebP): the
  --bride PHOTO          largest face in it becomes the head
  --groom-crop X,Y,W,H   the face by hand, in the upright photograph's
  --bride-crop X,Y,W,H   pixels (when none or the wrong one is found)
  --groom-style STYLE    the head's accessories: hat (top hat and bow tie),
  --bride-style STYLE    veil (veil and tiara), tiara, bowtie or none
                         (defaults: hat for the groom, veil for the bride)
  --names TEXT           the couple's names ("Anna & Ben")
  --date TEXT            the day, as it should read ("12 June 2027")
  --title TEXT           the title card's title
  --subtitle TEXT        the line under it
  --thanks TEXT          the end card's first line
  --music FILE           your song (anything ffmpeg plays: MP3, FLAC, Ogg,
                         WAV, M4A): its beat, downbeat and sections are
                         found, and it becomes the show's sound track
  --bpm N                the song's tempo in beats a minute, where the one
                         found is wrong or none is found (30 to 300)
  --downbeat SECONDS     the time of a first beat of a bar in the song
  --sections FILE        the song's sections by hand (over those found in
                         the song), a table in the format of the built-in
                         show's data/sections.txt: the dance and the camera
                         are made for them
  --help                 this text
  --version              the program's version

An option's value is the next word or follows '=': --opt VALUE, --opt=VALUE.
A face must be at least {least} pixels wide in its photograph. Texts are set
in the cards' typeface, smaller or in two lines where they are long; a
character the typeface lacks is refused. The folder is made beside DIR and
put in place whole; the path of DIR goes to standard output.
Exit status: 0 done, 1 failed (the message names the file), 2 a usage
error (the message says which argument is wrong).
"""

ROLES = ("groom", "bride")
SONG_SETTINGS = ("music", "bpm", "downbeat")
DEFAULT_STYLE = {"groom": "hat", "bride": "veil"}
TEXTS = ("names", "date", "title", "subtitle", "thanks")
SETTINGS = TEXTS + tuple("%s-%s" % (role, what) for role in ROLES
                         for what in ("photo", "crop", "style")) + SONG_SETTINGS + ("sections",)
MOST_CHARACTERS = 120
HEAD_FILE = {"groom": "ruvo.png", "bride": "dorve.png"}
SETTINGS_FILE = "show.txt"


class Failure(Exception):
    """Ends the program: what went wrong, and the file or "" ."""

    def __init__(self, what, path=""):
        super().__init__(what)
        self.what, self.path = what, path


class UsageError(Exception):
    pass


def program_name():
    return os.path.basename(sys.argv[0]) or "new-show"


def sibling(name):
    """A program of the project as this one's siblings are named: installed
    kestrum-NAME (the show: wedding-show), in a build tree NAME."""
    installed = program_name().startswith("kestrum-")
    if name == "test3d":
        return "wedding-show" if installed else "test3d"
    return "kestrum-" + name if installed else name


# ---- the command line -------------------------------------------------------

def parse_arguments(argv):
    options, operands = {}, []
    takes_value = {"--" + name for name in SETTINGS if not name.endswith("-photo")}
    takes_value |= {"--groom", "--bride"}
    words = iter(argv)
    done = False
    for word in words:
        if done or not word.startswith("-") or word == "-":
            operands.append(word)
            continue
        if word == "--":
            done = True
            continue
        name, has_value, value = word.partition("=")
        if name in ("--help", "-h", "--version"):
            if has_value:
                raise UsageError("%s takes no value" % name)
            if name == "--version":
                print("%s %s" % (program_name(), VERSION))
            else:
                print(USAGE.format(prog=program_name(), show=sibling("test3d"),
                                   preview=sibling("preview"), least=heads.MIN_FACE), end="")
            sys.exit(0)
        if name not in takes_value:
            raise UsageError("unknown option '%s'" % name)
        if not has_value:
            value = next(words, None)
            if value is None:
                raise UsageError("%s needs a value" % name)
        if value == "":
            raise UsageError("the value of %s is empty" % name)
        key = name[2:]
        if key in ROLES:
            key += "-photo"
        options[key] = value
    if not operands:
        raise UsageError("no show folder given")
    if len(operands) > 1:
        raise UsageError("unexpected argument '%s'" % operands[1])
    return operands[0], options


def parse_crop(text, option):
    parts = text.split(",")
    try:
        numbers = [int(part) for part in parts]
    except ValueError:
        numbers = []
    if len(numbers) != 4 or any(not part.strip().isdigit() for part in parts):
        raise UsageError("--%s needs X,Y,W,H in whole pixels, not %s" % (option, text))
    return tuple(numbers)


def check_options(options):
    for role in ROLES:
        style = options.get(role + "-style")
        if style is not None and style not in heads.STYLES:
            raise UsageError("--%s-style is one of %s, not %s"
                             % (role, ", ".join(heads.STYLES), style))
        crop = options.get(role + "-crop")
        if crop is not None:
            parse_crop(crop, role + "-crop")
    check_song_options(options)
    for name in TEXTS:
        text = options.get(name)
        if text is None:
            continue
        if any(ord(c) < 32 or 0x7f <= ord(c) < 0xa0 for c in text):
            raise UsageError("--%s holds a control character" % name)
        if len(text) > MOST_CHARACTERS:
            raise UsageError("--%s is %d characters long, more than a card takes (%d)"
                             % (name, len(text), MOST_CHARACTERS))


LEAST_BPM, MOST_BPM, MOST_DOWNBEAT = 30, 300, 60


def check_song_options(options):
    for name, lowest, highest in (("bpm", LEAST_BPM, MOST_BPM), ("downbeat", 0, MOST_DOWNBEAT)):
        text = options.get(name)
        if text is None:
            continue
        try:
            number = float(text)
        except ValueError:
            number = math.nan
        inside = lowest <= number <= highest if name == "bpm" else lowest <= number < highest
        if not inside:
            raise UsageError("--%s is a number from %g to %s%g, not %s"
                             % (name, lowest, "" if name == "bpm" else "under ", highest, text))


# ---- places -----------------------------------------------------------------

def builtin_data():
    """The built-in show's content, found as the programs find it: beside an
    installed tree's bin/ in share/wedding-show/data, else ../data."""
    bin_dir = os.path.dirname(os.path.abspath(sys.argv[0]))
    for candidate in (os.path.join(bin_dir, "..", "share", "wedding-show", "data"),
                      os.path.join(bin_dir, "..", "data")):
        if os.path.isfile(os.path.join(candidate, "quenthorel.mp3")):
            return os.path.realpath(candidate)
    raise Failure("cannot find the built-in show's content", os.path.join(bin_dir, "..", "data"))


def synctrack_program():
    path = os.path.join(os.path.dirname(os.path.abspath(sys.argv[0])), sibling("synctrack"))
    if not os.access(path, os.X_OK):
        raise Failure("cannot find the track compiler", path)
    return path


# ---- the settings file ------------------------------------------------------

def read_settings(folder):
    path = os.path.join(folder, SETTINGS_FILE)
    settings = {}
    try:
        with open(path, encoding="utf-8") as text:
            for number, line in enumerate(text, 1):
                line = line.rstrip("\n")
                if not line.strip() or line.startswith("#"):
                    continue
                key, equals, value = line.partition(" = ")
                if not equals or key not in SETTINGS:
                    raise Failure("line %d is not a setting of the show" % number, path)
                settings[key] = value
    except (OSError, UnicodeDecodeError) as error:
        raise Failure("cannot read the show's settings (%s)" % error, path) from None
    return settings


def settings_text(settings):
    lines = ["# The settings of a show folder, made by %s; run it on this folder"
             % sibling("new-show"),
             "# again (with options to change them) to rebuild the show."]
    lines += ["%s = %s" % (key, settings[key]) for key in SETTINGS if settings.get(key)]
    return "\n".join(lines) + "\n"


# ---- the target folder ------------------------------------------------------

def existing_show(folder):
    """The settings of the show folder already at `folder`, {} when there is
    nothing there yet, or None for an empty folder."""
    if not os.path.lexists(folder):
        return {}
    if os.path.islink(folder) or not os.path.isdir(folder):
        raise Failure("not a folder", folder)
    if os.path.isfile(os.path.join(folder, SETTINGS_FILE)):
        return read_settings(folder)
    if os.listdir(folder):
        raise Failure("a folder that is no show folder and not empty: choose another", folder)
    return None


def stored_path(settings, key, folder):
    """The file a setting names; a stored one is relative to the show."""
    path = settings.get(key)
    if path and not os.path.isabs(path):
        return os.path.join(folder, path)
    return path


def photo_path(settings, role, folder):
    return stored_path(settings, role + "-photo", folder)


# ---- making it ----------------------------------------------------------------

def typeface_lacks(text):
    """The first character of `text` that the cards' typeface (both of its
    faces) cannot set, or None."""
    from fontTools.ttLib import TTFont
    for font in (images.FONT_ITALIC, images.FONT_REGULAR):
        with TTFont(font, lazy=True) as opened:
            covered = set(opened.getBestCmap())
        for character in text:
            if character != " " and ord(character) not in covered:
                return character
    return None


def check_glyphs(texts):
    for name in TEXTS:
        character = typeface_lacks(texts.get(name) or "")
        if character:
            raise UsageError("--%s: the cards' typeface (EB Garamond) has no %r (U+%04X)"
                             % (name, character, ord(character)))


def song_credit(path):
    """The end card's line for a song of the couple's own, from its tags:
    "Music: TITLE by ARTIST"; None where it has no title or one the cards
    cannot set."""
    probe = subprocess.run(["ffprobe", "-v", "error", "-of", "json", "-show_entries",
                            "format_tags:stream_tags", path],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        found = json.loads(probe.stdout or "{}")
    except ValueError:
        return None
    tags = {}
    for where in [found.get("format", {})] + found.get("streams", []):
        for key, value in (where.get("tags") or {}).items():
            tags.setdefault(key.lower(), " ".join(str(value).split()))
    if not tags.get("title"):
        return None
    line = "Music: " + tags["title"] + (" by " + tags["artist"] if tags.get("artist") else "")
    if len(line) > MOST_CHARACTERS or any(ord(c) < 32 for c in line) or typeface_lacks(line):
        return None
    return line


def card_texts(settings, music_credit=None):
    """The cards' words; with a song of the couple's own, the end card
    credits it (from its tags) instead of the built-in song."""
    texts = images.CardTexts()
    if settings.get("music"):
        texts.credits = ((music_credit,) if music_credit else ()) + (images.TYPE_CREDIT,)
    if settings.get("title"):
        texts.title = (settings["title"],)
    for name in ("subtitle", "names", "date", "thanks"):
        if settings.get(name):
            setattr(texts, name, settings[name])
    return texts


def make_head(role, settings, show_folder, original):
    """The role's head picture (None for the drawn one) and a note for the
    user; messages name the photograph as `original`."""
    source = photo_path(settings, role, show_folder)
    style = settings.get(role + "-style") or DEFAULT_STYLE[role]
    if not source:
        return None, ""
    note = ""
    try:
        photo = heads.load_photo(source)
        crop = settings.get(role + "-crop")
        if crop:
            face = parse_crop(crop, role + "-crop")
            heads.check_crop(photo, face)
        else:
            face, note = heads.find_face(photo, os.path.abspath(original or source))
    except heads.Refusal as refusal:
        raise Failure(str(refusal).replace("ROLE", role),
                      os.path.abspath(original or source)) from None
    return heads.head_picture(photo, face, style), note.replace("ROLE", role)


# PNG compression of the pictures made here: quicker than the built-in
# content's best, the same bytes every time.
COMPRESS_LEVEL = 6


def head_task(role, settings, work, original):
    """Makes the role's head picture in work/data; returns a note and a
    failure (what, path) or None, as a worker process hands them back."""
    try:
        head, note = make_head(role, settings, work, original)
    except Failure as failure:
        return "", (failure.what, failure.path)
    if head is not None:
        images.save(head, os.path.join(work, "data"), HEAD_FILE[role], COMPRESS_LEVEL)
    return note, None


def card_task(card, settings, work, music_credit):
    texts = card_texts(settings, music_credit)
    picture = images.title_card(texts) if card == "vornay.png" else images.end_card(texts)
    images.save(picture, os.path.join(work, "data"), card, COMPRESS_LEVEL)
    return "", None


def default_signals():
    """A worker ends at once on a signal; the maker cleans up after it."""
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, signal.SIG_DFL)


def run_tasks(tasks):
    """The pictures are made side by side, one process a core."""
    pool = multiprocessing.get_context("fork").Pool(min(len(tasks), os.cpu_count() or 1),
                                                    initializer=default_signals)
    try:
        pending = [pool.apply_async(function, arguments) for function, arguments in tasks]
        for result in pending:
            note, failure = result.get()
            if note:
                print("%s: %s" % (program_name(), note), file=sys.stderr)
            if failure:
                raise Failure(*failure)
    finally:
        pool.terminate()
        pool.join()


def copy_builtin(data, target):
    os.mkdir(target)
    for name in sorted(os.listdir(data)):
        source = os.path.join(data, name)
        if not name.startswith(".") and os.path.isfile(source):
            shutil.copyfile(source, os.path.join(target, name))


def compile_saved(saved, data):
    """Tracks saved by the editor take the place of the built-in ones."""
    if not os.path.isdir(saved):
        return
    compiler = synctrack_program()
    for name in sorted(os.listdir(saved)):
        if not name.endswith(".txt"):
            continue
        track = os.path.join(data, "sync_%s.track" % name[:-4])
        done = subprocess.run([compiler, "compile", os.path.join(saved, name), track],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            raise Failure("a saved track does not compile (%s)" % done.stderr.strip(),
                          os.path.join(saved, name))


def take_photo(settings, role, old_folder, work):
    """Copies the role's photograph into the new folder; returns its new
    setting."""
    source = photo_path(settings, role, old_folder)
    if not source:
        return None
    extension = os.path.splitext(source)[1].lower() or ".jpg"
    stored = os.path.join("photos", role + extension)
    os.makedirs(os.path.join(work, "photos"), exist_ok=True)
    try:
        shutil.copyfile(source, os.path.join(work, stored))
    except OSError as error:
        raise Failure("cannot read the photograph (%s)" % error.strerror,
                      os.path.abspath(source)) from None
    return stored


# ---- the sections and the choreography for them ------------------------------

SECTIONS_FILE = "sections.txt"


def read_section_table(path):
    """The sections of a table; a Failure names what is wrong and where."""
    try:
        return keys.read_table(path)
    except keys.SectionsError as error:
        raise Failure("not a table of sections: %s" % error, os.path.abspath(path)) from None
    except OSError as error:
        raise Failure("cannot read the table of sections (%s)" % error.strerror,
                      os.path.abspath(path)) from None


def take_sections(settings, old_folder, work):
    """Copies the table of sections into the new folder and over the
    built-in one in its data/; returns its new setting."""
    source = stored_path(settings, "sections", old_folder)
    if not source:
        return None
    stored = os.path.join("sections", SECTIONS_FILE)
    os.makedirs(os.path.join(work, "sections"), exist_ok=True)
    shutil.copyfile(source, os.path.join(work, stored))
    shutil.copyfile(source, os.path.join(work, "data", SECTIONS_FILE))
    return stored


def same_file_bytes(a, b):
    with open(a, "rb") as one, open(b, "rb") as other:
        return one.read() == other.read()


def note_length_against_builtin_song(data, sections):
    """The show plays as long as its song: with the built-in song, a table
    of another length leaves black at the end or cuts the ending off."""
    builtin = builtin_data()
    if not same_file_bytes(os.path.join(data, "quenthorel.mp3"),
                           os.path.join(builtin, "quenthorel.mp3")):
        return
    bars = sections[-1].end // keys.ROWS_PER_BAR
    song = read_section_table(os.path.join(builtin, SECTIONS_FILE))[-1].end // keys.ROWS_PER_BAR
    if bars < song:
        print("%s: note: the sections end at bar %d, the built-in song at bar %d; the show "
              "stays black until it ends" % (program_name(), bars, song), file=sys.stderr)
    elif bars > song:
        print("%s: note: the sections end at bar %d, the built-in song at bar %d, where the "
              "show ends" % (program_name(), bars, song), file=sys.stderr)


def make_choreography(data):
    """Every choreography track for the table in data/sections.txt, made
    and compiled into data/ unless it is the built-in show's table (whose
    tracks data/ already holds)."""
    table = os.path.join(data, SECTIONS_FILE)
    if not os.path.isfile(table) or same_file_bytes(table,
                                                    os.path.join(builtin_data(), SECTIONS_FILE)):
        return
    sections = read_section_table(table)
    print("%s: the dance and the camera for %d sections, %d bars"
          % (program_name(), len(sections), sections[-1].end // keys.ROWS_PER_BAR),
          file=sys.stderr)
    note_length_against_builtin_song(data, sections)
    compiler = synctrack_program()

    def compile_track(name):
        track = os.path.join(data, "sync_%s.track" % name)
        done = subprocess.run([compiler, "compile", os.path.join(texts, name + ".txt"), track],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        return None if done.returncode == 0 else (done.stderr.strip(), track)

    with tempfile.TemporaryDirectory() as texts:
        names = tracks.write_texts(texts, sections)
        with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 1) as compilers:
            for fault in compilers.map(compile_track, names):
                if fault:
                    raise Failure("a made track does not compile (%s)" % fault[0], fault[1])


def take_music(settings, old_folder, work):
    """Copies the song into the new folder; returns its new setting."""
    source = stored_path(settings, "music", old_folder)
    stored = os.path.join("music", "song" + (os.path.splitext(source)[1].lower() or ".mp3"))
    os.makedirs(os.path.join(work, "music"), exist_ok=True)
    try:
        shutil.copyfile(source, os.path.join(work, stored))
    except OSError as error:
        raise Failure("cannot read the song (%s)" % error.strerror, os.path.abspath(source)) from None
    return stored


def song_step(work, folder, settings):
    """The show's sound track, tempo and sections from the couple's song."""
    if not settings.get("music"):
        return
    for module, package in (("aubio", "python3-aubio"),):
        try:
            __import__(module)
        except ImportError:
            raise Failure("a song needs %s: apt install %s" % (package, package)) from None
    for program in ("ffmpeg", "lame"):
        if not shutil.which(program):
            raise Failure("a song needs %s: apt install %s" % (program, program))
    import song
    original = os.path.abspath(stored_path(settings, "music", folder))
    settings["music"] = take_music(settings, folder, work)

    def progress(text):
        print("%s: the song: %s" % (program_name(), text), file=sys.stderr, flush=True)

    bpm, downbeat = settings.get("bpm"), settings.get("downbeat")
    try:
        song.make_song(original, os.path.join(work, "data"), os.path.join(work, ".song"),
                       bpm=float(bpm) if bpm else None,
                       downbeat=float(downbeat) if downbeat else None, progress=progress)
    except song.Refusal as refusal:
        raise Failure(refusal.what, refusal.path) from None
    shutil.rmtree(os.path.join(work, ".song"), ignore_errors=True)


def build(work, folder, settings, old):
    """Makes the whole show folder in `work` (empty, beside `folder`)."""
    data = os.path.join(work, "data")
    copy_builtin(builtin_data(), data)
    song_step(work, folder, settings)
    stored = take_sections(settings, folder, work)
    if stored:
        settings["sections"] = stored
    make_choreography(data)
    tasks = []
    for role in ROLES:
        original = photo_path(settings, role, folder)
        stored = take_photo(settings, role, folder, work)
        if stored:
            settings[role + "-photo"] = stored
            tasks.append((head_task, (role, dict(settings), work, original)))
    music = settings.get("music")
    music_credit = song_credit(os.path.join(work, music)) if music else None
    if any(settings.get(name) for name in TEXTS):
        tasks.append((card_task, ("vornay.png", dict(settings), work, music_credit)))
    if any(settings.get(name) for name in TEXTS + ("music",)):
        tasks.append((card_task, ("endscreen.png", dict(settings), work, music_credit)))
    if tasks:
        run_tasks(tasks)
    if old is not None and os.path.isdir(os.path.join(folder, "saved")):
        shutil.copytree(os.path.join(folder, "saved"), os.path.join(work, "saved"))
    compile_saved(os.path.join(work, "saved"), data)
    recovery = os.path.join(folder, ".preview-edits.recovery")
    if old is not None and os.path.isfile(recovery) and not os.path.islink(recovery):
        shutil.copyfile(recovery, os.path.join(work, ".preview-edits.recovery"))
    with open(os.path.join(work, SETTINGS_FILE), "w", encoding="utf-8") as out:
        out.write(settings_text(settings))


RENAME_EXCHANGE = 2


def exchange(a, b):
    """Swaps two paths in one step (Linux renameat2)."""
    libc = ctypes.CDLL(None, use_errno=True)
    at_cwd = -100
    if libc.renameat2(at_cwd, os.fsencode(a), at_cwd, os.fsencode(b), RENAME_EXCHANGE) != 0:
        error = ctypes.get_errno()
        raise OSError(error, os.strerror(error))


def put_in_place(work, folder):
    """The new show takes the folder's name whole; an old one goes."""
    umask = os.umask(0)
    os.umask(umask)
    os.chmod(work, 0o777 & ~umask)
    if not os.path.lexists(folder):
        os.rename(work, folder)
        return
    exchange(work, folder)
    shutil.rmtree(work)  # now the old folder


def make(folder, options):
    folder = os.path.abspath(folder)
    old = existing_show(folder)
    settings = dict(old or {})
    for role in ROLES:
        if role + "-photo" in options and role + "-crop" not in options:
            settings.pop(role + "-crop", None)  # a new photograph: find its face again
    settings.update(options)
    for key in ["%s-photo" % role for role in ROLES] + ["sections", "music"]:
        if settings.get(key) and key in options:
            settings[key] = os.path.abspath(settings[key])
    if "music" in options:
        for name in ("bpm", "downbeat", "sections"):  # a new song: its own, unless given
            if name not in options:
                settings.pop(name, None)
    for name in ("bpm", "downbeat"):
        if settings.get(name) and not settings.get("music"):
            raise UsageError("--%s needs a song (--music FILE)" % name)
    for role in ROLES:
        if settings.get(role + "-style") and not settings.get(role + "-photo"):
            raise UsageError("--%s-style needs a photograph (--%s PHOTO)" % (role, role))
    check_glyphs(settings)
    if "sections" in options:
        read_section_table(settings["sections"])
    parent = os.path.dirname(folder)
    if not os.path.isdir(parent):
        raise Failure("no such folder", parent)
    try:
        work = tempfile.mkdtemp(prefix="." + os.path.basename(folder) + ".new-", dir=parent)
    except OSError as error:
        raise Failure("cannot make a folder here (%s)" % error.strerror, parent) from None
    try:
        build(work, folder, settings, old)
        put_in_place(work, folder)
    finally:
        if os.path.lexists(work):
            shutil.rmtree(work, ignore_errors=True)
    print(folder)


def stop_on_signal(number, frame):
    raise KeyboardInterrupt


def main():
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, stop_on_signal)
    try:
        folder, options = parse_arguments(sys.argv[1:])
        check_options(options)
        make(folder, options)
    except UsageError as error:
        print("%s: %s" % (program_name(), error), file=sys.stderr)
        print("Try '%s --help' for more information." % program_name(), file=sys.stderr)
        sys.exit(2)
    except Failure as failure:
        where = ": " + failure.path if failure.path else ""
        print("%s: %s%s" % (program_name(), failure.what, where), file=sys.stderr)
        sys.exit(1)
    except OSError as error:
        where = ": " + os.path.abspath(error.filename) if error.filename else ""
        print("%s: %s%s" % (program_name(), error.strerror, where), file=sys.stderr)
        sys.exit(1)
    except KeyboardInterrupt:
        print("%s: interrupted; nothing was made" % program_name(), file=sys.stderr)
        sys.exit(130)


# The Debian package of each module the maker needs.
NEEDED = (("numpy", "python3-numpy"), ("PIL", "python3-pil"), ("cv2", "python3-opencv"),
          ("fontTools", "python3-fonttools"))
for module, package in NEEDED:
    try:
        __import__(module)
    except ImportError:
        print("%s: needs %s: apt install %s" % (program_name(), package, package), file=sys.stderr)
        sys.exit(1)

import images  # noqa: E402  (found above)
import heads  # noqa: E402
import keys  # noqa: E402
import tracks  # noqa: E402

if __name__ == "__main__":
    main()
