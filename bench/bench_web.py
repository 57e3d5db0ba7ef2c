"""bench_web.py - the show's web page against the native show, in one run:
the time of a frame at 1280x720 and at 320x180 (where the frame's cost that
does not depend on the picture's size dominates), the page's wasm heap
once it plays, and its download, gzipped.

    python3 bench/bench_web.py [EXPORT_TOOL [BENCH_SHOW_FRAME]]

Defaults: build/bin/web (after tools/web/build) and build/bin/bench_show_frame.
Both sides draw the same 30 rows spread over the show, after a warm-up pass
over them, and count a frame from the start of its drawing until the drawing
is done, without putting it on the screen: the web frame is
Module._web_draw_row and a one-pixel read-back (which waits for the drawing)
in headless chromium on SwiftShader; the native frame is mainloop and
glFinish in bench_show_frame, on a headless screen of the same size. Both
draw with 4 samples a pixel. The two sides take turns, ROUNDS times a size,
and each keeps its best median, so that the other work on the machine weighs
on both alike.
"""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(top, "tests", "web"))
from chromium_pipe import Chromium, StaticServer  # noqa: E402

EXPORT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "build", "bin", "web")
BENCH_SHOW_FRAME = (sys.argv[2] if len(sys.argv) > 2
                    else os.path.join(top, "build", "bin", "bench_show_frame"))
HEADLESS_X = os.path.join(top, "scripts", "headless-x")
# bench_show_frame's rows: 30 spread evenly over the first SHOW_ROWS.
SHOW_ROWS, ROW_COUNT, NATIVE_FRAMES = 3840, 30, 60
ROWS = [SHOW_ROWS * i / ROW_COUNT for i in range(ROW_COUNT)]
SIZES = [(1280, 720), (320, 180)]
ROUNDS = 2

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


def native_frame(width, height):
    env = dict(os.environ, BENCH_ON_OWN_SCREEN="1")
    out = subprocess.run([HEADLESS_X, "run", "%dx%d" % (width, height), "--", BENCH_SHOW_FRAME,
                          str(SHOW_ROWS), str(NATIVE_FRAMES)], env=env, check=True,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    drawn = re.search(r"mainloop \+ glFinish: .*median ([0-9.]+) ms", out)
    if not drawn:
        sys.exit("bench_web: no frame time from bench_show_frame:\n" + out)
    return float(drawn.group(1))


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
            webs, natives = [], []
            for _ in range(ROUNDS):
                web, heap = web_figures(site, width, height)
                webs.append(web)
                natives.append(native_frame(width, height))
            web, native = min(webs), min(natives)
            print("%dx%d: web frame %.1f ms, native frame %.1f ms, ratio %.2f; wasm heap %.0f MiB"
                  " (medians of each round: web %s, native %s)"
                  % (width, height, web, native, web / native, heap / 2**20,
                     " ".join("%.1f" % w for w in webs), " ".join("%.1f" % n for n in natives)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
