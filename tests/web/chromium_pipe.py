"""chromium_pipe.py - headless chromium driven over its DevTools pipe, and a
static web server, with Python's standard library only.

    with StaticServer(folder) as server, Chromium(server.url("?autostart")) as page:
        page.wait_for("window.showPage && showPage.state === 'playing'")
        value = page.evaluate("1 + 1")

Chromium reads DevTools commands from its descriptor 3 and writes replies and
events to descriptor 4, each a JSON text ended by a NUL byte. It runs on
SwiftShader's WebGL (no GPU needed) and may play sound without a click: for
tests only.
"""
import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"


class StaticServer:
    """Serves a folder on 127.0.0.1 at a free port, quietly, in a thread."""

    def __init__(self, folder):
        handler = functools.partial(_QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def url(self, query=""):
        return "http://127.0.0.1:%d/%s" % (self.httpd.server_address[1], query)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Chromium:
    """One headless chromium showing `url` in a window of width x height."""

    def __init__(self, url, width=640, height=360, extra_flags=()):
        self.profile = tempfile.mkdtemp(prefix="chromium-test-")
        to_chromium_r, self.to_chromium = os.pipe()
        self.from_chromium, from_chromium_w = os.pipe()

        def child_fds():
            os.dup2(to_chromium_r, 3)
            os.dup2(from_chromium_w, 4)

        flags = [
            "--headless", "--no-sandbox", "--remote-debugging-pipe", "--no-first-run",
            "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (width, height),
            "--hide-scrollbars", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
            "--autoplay-policy=no-user-gesture-required", "--force-device-scale-factor=1",
        ] + list(extra_flags)
        self.process = subprocess.Popen([CHROMIUM] + flags + ["about:blank"],
                                        # the pipes' ends land on 3 and 4 (dup2 makes
                                        # them inheritable; the originals are not)
                                        preexec_fn=child_fds, close_fds=False,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_chromium_r)
        os.close(from_chromium_w)
        self.buffer = b""
        self.next_id = 0
        self.console = []
        targets = self.command("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.command("Target.attachToTarget", targetId=page["targetId"],
                                    flatten=True)["sessionId"]
        self.command("Runtime.enable", session=True)
        self.command("Page.enable", session=True)
        # The page's viewport exactly width x height CSS pixels, one device
        # pixel each.
        self.command("Emulation.setDeviceMetricsOverride", session=True, width=width,
                     height=height, deviceScaleFactor=1, mobile=False)
        self.command("Page.navigate", session=True, url=url)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self.process.poll() is None:
            try:
                self.command("Browser.close", timeout=10)
            except (OSError, RuntimeError, TimeoutError):
                pass
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        for fd in (self.to_chromium, self.from_chromium):
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self.profile, ignore_errors=True)

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            if time.monotonic() > deadline:
                raise TimeoutError("no reply from chromium")
            chunk = os.read(self.from_chromium, 1 << 20)
            if not chunk:
                raise RuntimeError("chromium closed its DevTools pipe")
            self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(text)

    def command(self, method, session=False, timeout=120, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = self.session
        os.write(self.to_chromium, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            reply = self._read_message(deadline)
            if reply.get("method") == "Runtime.consoleAPICalled":
                args = reply["params"]["args"]
                self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in args))
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply["result"]

    def evaluate(self, expression, timeout=120):
        """The value of a JavaScript expression (promises awaited)."""
        result = self.command("Runtime.evaluate", session=True, timeout=timeout,
                              expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def wait_for(self, condition, timeout=120):
        """Waits until the JavaScript condition holds; returns its value."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                value = self.evaluate(condition)
            except RuntimeError:
                value = None
            if value:
                return value
            time.sleep(0.2)
        raise TimeoutError("never true: %s (console: %s)" % (condition, self.console[-5:]))

    def screenshot_png(self):
        import base64
        return base64.b64decode(self.command("Page.captureScreenshot", session=True,
                                             format="png")["data"])
