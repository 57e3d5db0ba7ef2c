"""test_web.py - the show's web page in headless chromium: its stills match
the native capture's, its row follows the music's clock, and what stops it
is said in words.

    python3 tests/web/test_web.py EXPORT_TOOL CAPTURE_PROGRAM [unittest args]

EXPORT_TOOL is build/bin/web (after tools/web/build), CAPTURE_PROGRAM
build/bin/capture. Each test exports the built-in show into a folder of its
own, serves it on 127.0.0.1 and opens it in chromium on SwiftShader.
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium_pipe import Chromium, StaticServer  # noqa: E402
from png_image import difference, read_png, read_png_bytes  # noqa: E402

EXPORT, CAPTURE = sys.argv[1], sys.argv[2]
WIDTH, HEIGHT = 640, 360
# Twelve rows over the show's 3840: title card, both dances, the end screen.
STILL_ROWS = [64, 352, 640, 928, 1216, 1504, 1792, 2080, 2368, 2656, 2944, 3700]
SHARE_LIMIT, MEAN_LIMIT, THRESHOLD = 0.01, 3.0, 48


def export(folder):
    subprocess.run([EXPORT, folder], check=True, stderr=subprocess.DEVNULL)
    return folder


def wait_started(page):
    state = page.wait_for("window.showPage && !['loading', 'ready'].includes(showPage.state)"
                          " && showPage.state")
    if state == "failed":
        raise AssertionError(page.evaluate("showPage.message"))


class WebTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="web-test-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.site = export(os.path.join(self.dir, "site"))

    def page(self, query="?autostart", flags=()):
        server = StaticServer(self.site).__enter__()
        self.addCleanup(server.__exit__)
        page = Chromium(server.url(query), WIDTH, HEIGHT, flags)
        self.addCleanup(page.close)
        return page

    def failure_message(self, page):
        state = page.wait_for("window.showPage && showPage.state !== 'loading' && showPage.state")
        self.assertEqual(state, "failed")
        return page.evaluate("showPage.message")


class Stills(WebTest):
    def test_stills_match_the_native_capture(self):
        native = os.path.join(self.dir, "native")
        rows = ",".join(map(str, STILL_ROWS))
        subprocess.run([CAPTURE, "--size", "%dx%d" % (WIDTH, HEIGHT), "--still", rows, native],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        page = self.page()
        wait_started(page)
        page.evaluate("Module._web_end()")
        worst = []
        print("\nrow   over %d/255   mean" % THRESHOLD, file=sys.stderr)
        for row in STILL_ROWS:
            data = page.evaluate("Module._web_draw_row(%d);"
                                 " document.getElementById('canvas').toDataURL('image/png')" % row)
            web = read_png_bytes(base64.b64decode(data.split(",", 1)[1]))
            ref = read_png(os.path.join(native, "row-%d.png" % row))
            share, mean = difference(ref, web, THRESHOLD)
            print("%4d  %6.2f%%     %5.2f" % (row, 100 * share, mean), file=sys.stderr)
            worst.append((row, share, mean))
        for row, share, mean in worst:
            with self.subTest(row=row):
                self.assertLessEqual(share, SHARE_LIMIT)
                self.assertLessEqual(mean, MEAN_LIMIT)


class Sync(WebTest):
    def test_row_follows_the_music_clock_for_ten_seconds(self):
        page = self.page()
        wait_started(page)
        samples = page.evaluate("new Promise(function (done) {"
                                "  var samples = [];"
                                "  Module.onShowFrame = function (row) {"
                                "    samples.push([row, showPage.clockRow()]); };"
                                "  setTimeout(function () { done(samples); }, 12000); })")
        samples = [s for s in samples if s[1] is not None]
        self.assertGreater(len(samples), 10)
        span = samples[-1][0] - samples[0][0]
        self.assertGreaterEqual(span, 10 * 175 / 60 * 8, "the rows cover 10 s of music")
        for (row, clock), (before, _) in zip(samples[1:], samples):
            self.assertGreaterEqual(row, before)
        lag = max(abs(row - clock) for row, clock in samples)
        print("\n%d frames over %.1f rows, largest |row - clock row| %.3f" % (
            len(samples), span, lag), file=sys.stderr)
        self.assertLessEqual(lag, 0.5)


class Tempo(WebTest):
    """A show of its own tempo (data/tempo.txt): 120 beats a minute, 16 rows
    a second, row 0 half a second into the music. Each frame's row is the
    music's time by the page's audio clock at that tempo."""

    def test_rows_follow_the_shows_tempo_and_downbeat(self):
        with open(os.path.join(self.site, "data", "tempo.txt"), "w") as f:
            f.write("bpm 120\ndownbeat 0.5\n")
        listing = os.path.join(self.site, "show.json")
        with open(listing) as f:
            show = json.load(f)
        show["files"].append("tempo.txt")
        with open(listing, "w") as f:
            json.dump(show, f)
        page = self.page()
        wait_started(page)
        samples = page.evaluate("new Promise(function (done) {"
                                "  var samples = [];"
                                "  Module.onShowFrame = function (row) {"
                                "    var a = Module.showAudio, s = a.streams[0];"
                                "    if (s && s.source) samples.push([row, a.context.currentTime"
                                "        - (a.context.outputLatency || 0) - s.origin]); };"
                                "  setTimeout(function () { done(samples); }, 4000); })")
        self.assertGreater(len(samples), 10)
        lag = max(abs(row - (seconds - 0.5) * 16) for row, seconds in samples)
        print("\n%d frames, largest |row - (seconds - 0.5) x 16| %.3f" % (len(samples), lag),
              file=sys.stderr)
        self.assertLessEqual(lag, 0.5)


class Ending(WebTest):
    def test_esc_ends_and_play_again_starts_over(self):
        page = self.page()
        wait_started(page)
        page.wait_for("Module._web_last_row() > 20")
        page.command("Input.dispatchKeyEvent", session=True, type="rawKeyDown", key="Escape",
                     code="Escape", windowsVirtualKeyCode=27, nativeVirtualKeyCode=27)
        page.wait_for("showPage.state === 'ended'", timeout=30)
        held = page.evaluate("Module._web_last_row()")
        page.wait_for("!document.getElementById('start').classList.contains('hidden')"
                      " && document.getElementById('black').classList.contains('on')", timeout=30)
        self.assertEqual(page.evaluate("document.getElementById('start').textContent"),
                         "Play again")
        self.assertEqual(page.evaluate("Module._web_last_row()"), held, "no frame after the end")
        page.evaluate("document.getElementById('start').click()")
        self.assertEqual(page.evaluate("showPage.state"), "playing")
        page.wait_for("Module._web_last_row() < %f" % held, timeout=30)


class Failures(WebTest):
    def test_no_webgl_is_said_in_words(self):
        page = self.page("", ("--disable-webgl", "--disable-3d-apis"))
        self.assertIn("WebGL is not available", self.failure_message(page))

    def test_a_missing_data_file_is_named(self):
        os.remove(os.path.join(self.site, "data", "spiral.glsl"))
        self.assertIn("data/spiral.glsl could not be loaded (404",
                      self.failure_message(self.page("")))

    def test_music_that_does_not_decode_is_named(self):
        with open(os.path.join(self.site, "data", "quenthorel.mp3"), "wb") as f:
            f.write(b"not music at all" * 100)
        self.assertIn("The music data/quenthorel.mp3 could not be decoded",
                      self.failure_message(self.page("")))

    def test_the_programs_own_fatal_message_reaches_the_page(self):
        with open(os.path.join(self.site, "data", "spiral.glsl"), "w") as f:
            f.write("no marker line here\n")
        page = self.page()
        message = self.failure_message(page)
        self.assertIn("The show cannot play", message)
        self.assertIn("spiral.glsl", message)


if __name__ == "__main__":
    # Without the web build there is nothing to test: ctest's "skipped".
    if subprocess.run([EXPORT, "--help"], capture_output=True).returncode != 0 or not os.path.isfile(
            os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build-web", "page",
                         "show.js")):
        print("the web build is missing (tools/web/build)", file=sys.stderr)
        sys.exit(77)
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
