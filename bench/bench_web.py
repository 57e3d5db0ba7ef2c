"""bench_web.py - the show's web page against the native show, in one run:
the time of a frame at 1280x720 and at 320x180 (where the frame's cost that
does not depend on the picture's size dominates), the page's wasm heap
once it plays, and its download, gzipped.

    python3 bench/bench_web.py [EXPORT_TOOL [CAPTURE_PROGRAM]]

Defaults: build/bin/web (after tools/web/build) and build/bin/capture. The
web frame is Module._web_draw_row and a one-pixel read-back (which waits for
the drawing) in headless chromium on SwiftShader, 30 rows over the show after
a warm-up pass. The native frame is the capture tool's: the time of 31 stills
less that of 1, over 30, so it includes writing each PNG (the ratio is then
on the web page's side).
"""
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import time

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(top, "tests", "web"))
from chromium_pipe import Chromium, StaticServer  # noqa: E402

EXPORT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "build", "bin", "web")
CAPTURE = sys.argv[2] if len(sys.argv) > 2 else os.path.join(top, "build", "bin", "capture")
ROWS = [64 + 120 * i for i in range(30)]
SIZES = [(1280, 720), (320, 180)]

WEB_FRAMES = """new Promise(function (done) {
  var gl = Module.ctx, pixel = new Uint8Array(4), rows = %s, times = [];
  function draw(row) {
    Module._web_draw_row(row);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
  }
  rows.forEach(draw);
  rows.forEach(function (row) {
    var start = performance.now();
    draw(row);
    times.push(performance.now() - start);
  });
  done(times);
})"""


def web_figures(site, width, height):
    with StaticServer(site) as server, Chromium(server.url("?autostart"), width, height) as page:
        state = page.wait_for("window.showPage && !['loading', 'ready'].includes(showPage.state)"
                              " && showPage.state")
        if state == "failed":
            sys.exit("bench_web: the page failed: " + page.evaluate("showPage.message"))
        page.evaluate("new Promise(function (done) { setTimeout(done, 2000); })")
        heap = page.evaluate("wasmMemory.buffer.byteLength")
        page.evaluate("Module._web_end()")
        times = sorted(page.evaluate(WEB_FRAMES % ROWS, timeout=600))
        return times[len(times) // 2], heap


def native_frame(width, height, scratch):
    def run(rows):
        start = time.monotonic()
        subprocess.run([CAPTURE, "--size", "%dx%d" % (width, height), "--still",
                        ",".join(map(str, rows)), os.path.join(scratch, "native")],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return time.monotonic() - start
    one = min(run(ROWS[:1]) for _ in range(2))
    many = run([ROWS[0]] + ROWS)
    return (many - one) / len(ROWS) * 1000.0


def gzipped_size(site):
    total = 0
    for folder, _, files in os.walk(site):
        for name in files:
            with open(os.path.join(folder, name), "rb") as f:
                total += len(gzip.compress(f.read(), 9))
    return total


def main():
    scratch = tempfile.mkdtemp(prefix="bench-web-")
    try:
        site = os.path.join(scratch, "site")
        subprocess.run([EXPORT, site], check=True, stderr=subprocess.DEVNULL)
        print("download, gzipped: %.2f MB (limit 8 MB)" % (gzipped_size(site) / 1e6))
        for width, height in SIZES:
            web, heap = web_figures(site, width, height)
            native = native_frame(width, height, scratch)
            print("%dx%d: web frame %.1f ms, native frame %.1f ms, ratio %.2f; wasm heap %.0f MiB"
                  % (width, height, web, native, web / native, heap / 2**20))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
