#!/usr/bin/python3
"""The browser build (build-web/) in headless Chromium, driven through Selenium and the DevTools protocol.

Run by scripts/test-web.sh, which builds the game for the browser and the desktop first:
    /usr/bin/python3 tests/web/test_web.py [--build-web DIR] [--native PATH] [-k NAME]

One HTTP server on one port serves every case: the saved game lives in IndexedDB, which belongs to
the page's origin, port included. Nothing waits a fixed time: every wait is for something the page
reports (window.mowfieldStatus(), window.mowfieldReport, the stores' writes), with a bound. The last
line of the output is "N passed, N failed".
"""

import argparse
import base64
import http.server
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from functools import partial

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ARGS = None

# The repeatable run the headless cases share with the desktop build.
FIXED = "fixed-dt=0.0166667&seed=7"
# SwiftShader draws a frame in tenths of a second, and compiles the shaders of a fresh profile in
# a minute or more on a loaded machine: this bounds how long a case may wait for a frame.
FRAME_WAIT_S = 480
# The capped pixel ratio of the page (web/index.html): a phone at 3 draws at 2.
MAX_PIXEL_RATIO = 2


class Server:
    """build-web/ over HTTP on 127.0.0.1, on a free port chosen once for the whole run."""

    def __init__(self, folder):
        handler = partial(QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, query=""):
        return f"http://127.0.0.1:{self.port}/" + (f"?{query}" if query else "")

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".webmanifest": "application/manifest+json"}

    def log_message(self, *args):
        pass


class Peer:
    """A server of another origin on 127.0.0.1 (a free port, its own thread), as a collector or any server
    the game talks to is: it answers CORS for the page's origin and keeps every request it was sent.
    `routes` maps a path's first part to a function(handler, method, parts, body) that answers it."""

    # What a CORS answer allows and shows (the README says what a real server must send).
    ALLOWED_HEADERS = "Authorization, Content-Type, X-Note"
    EXPOSED_HEADERS = "Retry-After, X-Field"

    def __init__(self, routes, port=0):
        peer = self
        self.routes = routes
        self.requests = []
        self.lock = threading.Lock()
        self.release = threading.Event()  # ends the stalls at stop()

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def cors(self):
                self.send_header("Access-Control-Allow-Origin", self.headers.get("Origin") or "*")
                self.send_header("Access-Control-Expose-Headers", Peer.EXPOSED_HEADERS)

            def answer(self, status, body=b"", headers=(), cors=True):
                body = body.encode() if isinstance(body, str) else body
                self.send_response(status)
                if cors:
                    self.cors()
                for name, value in headers:
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_OPTIONS(self):
                with peer.lock:
                    peer.requests.append({"method": "OPTIONS", "path": self.path, "body": b"", "headers": {}})
                self.send_response(204)
                self.cors()
                self.send_header("Access-Control-Allow-Methods", "GET, POST")
                self.send_header("Access-Control-Allow-Headers", Peer.ALLOWED_HEADERS)
                self.send_header("Content-Length", "0")
                self.end_headers()

            def serve(self, method):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                parts = self.path.split("?")[0].strip("/").split("/")
                with peer.lock:
                    peer.requests.append({"method": method, "path": self.path, "body": body,
                                          "headers": {k.lower(): v for k, v in self.headers.items()}})
                route = peer.routes.get(parts[0])
                try:
                    if route is None:
                        self.answer(404, "no such page")
                    else:
                        route(self, method, parts, body)
                except (BrokenPipeError, ConnectionResetError):
                    pass  # the client gave up on the answer (a timeout case)

            def do_GET(self):
                self.serve("GET")

            def do_POST(self):
                self.serve("POST")

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path=""):
        return f"http://127.0.0.1:{self.port}{path}"

    def seen(self, path_start=""):
        with self.lock:
            return [r for r in self.requests if r["path"].startswith(path_start)]

    def stop(self):
        self.release.set()
        self.httpd.shutdown()
        self.httpd.server_close()


def probe_routes(peer):
    """What the HTTP probe's cases ask a server of another origin for."""

    def hello(h, method, parts, body):
        h.answer(200, "hi there", [("X-Field", "forty"), ("X-Hidden", "not exposed")])

    def echo(h, method, parts, body):
        h.answer(200, "|".join([h.headers.get("Authorization", ""), h.headers.get("Content-Type", ""),
                                body.decode()]))

    def moved(h, method, parts, body):
        h.answer(int(parts[1]), headers=[("Location", "/landing")])

    def landing(h, method, parts, body):
        h.answer(200, method + " " + body.decode())

    def hop(h, method, parts, body):
        n = int(parts[1])
        h.answer(200, "landed") if n == 0 else h.answer(302, headers=[("Location", f"/hop/{n - 1}")])

    def to_file(h, method, parts, body):
        h.answer(302, headers=[("Location", "file:///etc/passwd")])

    def sized(h, method, parts, body):
        h.answer(200, "x" * int(parts[1]))

    def chunked(h, method, parts, body):
        h.send_response(200)
        h.cors()
        h.send_header("Transfer-Encoding", "chunked")
        h.end_headers()
        left = int(parts[1])
        while left > 0:
            piece = min(256, left)
            h.wfile.write(b"%x\r\n%s\r\n" % (piece, b"y" * piece))
            left -= piece
        h.wfile.write(b"0\r\n\r\n")

    def stall(h, method, parts, body):
        peer.release.wait(10)
        h.answer(200, "late")

    def slow_body(h, method, parts, body):
        h.send_response(200)
        h.cors()
        h.send_header("Content-Length", "4")
        h.end_headers()
        h.wfile.write(b"la")
        h.wfile.flush()
        peer.release.wait(10)
        h.wfile.write(b"te")

    def no_cors(h, method, parts, body):
        h.answer(200, "for other pages", cors=False)

    return {"hello": hello, "echo": echo, "moved": moved, "landing": landing, "hop": hop, "to-file": to_file,
            "bytes": sized, "chunked": chunked, "stall": stall, "slow-body": slow_body, "no-cors": no_cors}


class Collector(Peer):
    """A test collector of the track/batch format on another origin: it keeps every event posted to
    /v1/batch with the Authorization header it came with, and accepts every batch."""

    def __init__(self, port=0):
        self.events = []
        super().__init__({"v1": self.batch}, port)

    def batch(self, h, method, parts, body):
        if method != "POST" or parts[1:] != ["batch"]:
            return h.answer(404, "no such page")
        auth = h.headers.get("Authorization", "")
        with self.lock:
            for e in json.loads(body)["batch"]:
                self.events.append(dict(e, auth=auth))
        h.answer(200, '{"success":true}', [("Content-Type", "application/json")])

    def level_events(self):
        with self.lock:
            return [f"{e['event']} {e['properties'].get('level_number')}" for e in self.events]


# Hands the probe page (tests/web/HttpProbe.cpp) one request and polls its exchange until it is over.
PROBE_SCRIPT = """
const done = arguments[arguments.length - 1];
const id = Module.ccall("probe_start", "number", ["string"], [JSON.stringify(arguments[0])]);
(function poll() {
    const out = Module.ccall("probe_poll", "string", ["number"], [id]);
    if (out) done(JSON.parse(out)); else setTimeout(poll, 5);
})();
"""


# The write key the analytics cases name, and the header it must arrive in (Basic, empty password).
ANALYTICS_KEY = "web-write-key-0123456789"
ANALYTICS_AUTH = "Basic " + base64.b64encode(f"{ANALYTICS_KEY}:".encode()).decode()
# What a bot's first two levels report while it plays (the second level's finish and the third's start
# come as the run ends, and wait in the queue for the next visit).
FIRST_RUN_EVENTS = ["level_start 1", "level_finish 1", "level_start 2"]


def wait_for(done, seconds, what, show=lambda: ""):
    """Polls `done` (a Python predicate) until it holds; fails naming `what` after `seconds`."""
    end = time.monotonic() + seconds
    while not done():
        if time.monotonic() > end:
            raise AssertionError(f"no {what} within {seconds} s: {show()}")
        time.sleep(0.1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Browser:
    """Headless Chromium with WebGL 2 on SwiftShader and a profile folder that outlives it."""

    def __init__(self, profile, width=1280, height=720):
        options = webdriver.ChromeOptions()
        for arg in ["--headless=new", "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                    "--no-sandbox", "--disable-dev-shm-usage", "--autoplay-policy=no-user-gesture-required",
                    "--no-first-run", "--no-default-browser-check", f"--user-data-dir={profile}",
                    f"--window-size={width},{height}"]:
            options.add_argument(arg)
        options.binary_location = "/usr/bin/chromium"
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.set_script_timeout(30)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def cdp(self, command, params=None):
        return self.driver.execute_cdp_cmd(command, params or {})

    def wait(self, script, seconds, what):
        """Polls `script` (a JavaScript expression) until it is truthy; fails naming `what` after `seconds`."""
        end = time.monotonic() + seconds
        while True:
            try:
                value = self.js(f"try {{ return {script}; }} catch (e) {{ return null; }}")
                if value:
                    return value
                failed = self.js("return window.mowfieldExitCode")
            except TimeoutException:
                # The page kept its thread past the script timeout (a first frame compiling its shaders
                # on a loaded machine): still at work, so ask again within the bound.
                failed = None
            if failed is not None and failed != 0:
                raise AssertionError(f"the game stopped with exit code {failed} while waiting for {what}\n"
                                     + self.console_text())
            if time.monotonic() > end:
                raise AssertionError(f"no {what} within {seconds} s\n" + self.console_text())
            time.sleep(0.1)

    def status(self):
        return self.js("return window.mowfieldStatus ? window.mowfieldStatus() : null")

    def screenshot(self, path, status, colours):
        """Saves a screenshot with at least `colours` colours in it, if one comes; returns the status,
        the colours and the share of the commonest. On a loaded machine the browser's compositor now
        and then hands back a picture before the canvas is in it: a few more frames and another look,
        a bounded number of times."""
        for attempt in range(3):
            self.driver.save_screenshot(path)
            found, commonest = picture_variety(path)
            if found > colours:
                break
            status = self.wait_frames(status["frames"] + 10)
        return status, found, commonest

    def wait_frames(self, frames, seconds=FRAME_WAIT_S):
        return self.wait(f"window.mowfieldStatus && window.mowfieldStatus().frames >= {frames} && "
                         "window.mowfieldStatus()", seconds, f"frame {frames}")

    def report(self, url, seconds=300):
        """Opens a page that ends with a report; returns the report once the saved game is written."""
        self.driver.get(url)
        report = self.wait("window.mowfieldReport", seconds, "report")
        self.wait("Module.mowfieldStoresIdle()", 30, "saved game written to IndexedDB")
        return report

    def console(self):
        if not hasattr(self, "_log"):
            self._log = []
        self._log += self.driver.get_log("browser")
        return self._log

    def fresh_console(self):
        """Forgets the console lines so far: what follows belongs to the next page."""
        self.console()
        self._log = []

    def console_text(self):
        return "\n".join(e["message"][:400] for e in self.console()[-30:])

    def touch(self, kind, x=0, y=0, finger=1):
        points = [] if kind in ("touchEnd", "touchCancel") else [{"x": x, "y": y, "id": finger}]
        self.cdp("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def tap(self, status, path):
        """Taps the middle of an interface element the status lists (drawable pixels, from the top left)."""
        x, top, w, h = element(status, path)["rect"]
        ratio = self.js("return window.devicePixelRatio")
        self.touch("touchStart", (x + w / 2) / ratio, (top + h / 2) / ratio)
        self.touch("touchEnd")

    def quit(self):
        self.driver.quit()


def native_report(options):
    """The desktop build's report for the same options, with a save file of its own."""
    with tempfile.TemporaryDirectory() as folder:
        out = subprocess.run([ARGS.native, "--headless", "--save", os.path.join(folder, "progress.db"), "--report",
                              "-"] + options, capture_output=True, text=True, timeout=300, check=True)
    return json.loads(out.stdout)


def picture_variety(png_path, box=None):
    """How many distinct colours (in 5-bit steps) a screenshot holds, and the share of its most common one."""
    from PIL import Image
    image = Image.open(png_path).convert("RGB")
    if box:
        image = image.crop(box)
    counts = {}
    for r, g, b in image.getdata():
        key = (r >> 3, g >> 3, b >> 3)
        counts[key] = counts.get(key, 0) + 1
    total = sum(counts.values())
    return len(counts), max(counts.values()) / total


def element(status, path):
    """The element at `path` among those the status lists as on screen, or None."""
    return next((e for e in status["ui"]["elements"] if e["path"] == path), None)


def check_layout(test, status):
    """The desktop layout test's rule (tests/game/ui/HudTest.cpp, which also checks these two shapes):
    every element on screen lies inside it, and the HUD's counters and bar are among them."""
    w, h = status["ui"]["screen"]
    for e in status["ui"]["elements"]:
        x, top, rw, rh = e["rect"]
        test.assertTrue(x >= -0.5 and top >= -0.5 and x + rw <= w + 0.5 and top + rh <= h + 0.5,
                        f"{e['path']} {e['rect']} lies inside the {w}x{h} screen")
    for path in ("HUD/LevelCounter", "HUD/GrassBar", "HUD/StarCounter", "HUD/VegetableCounter", "HUD/HelpButton"):
        test.assertTrue(any(e["path"].startswith(path) for e in status["ui"]["elements"]), f"{path} is shown")


class WebBuild(unittest.TestCase):
    server = None
    profile = None
    browser = None

    @classmethod
    def setUpClass(cls):
        cls.server = Server(ARGS.build_web)
        cls.profile = tempfile.mkdtemp(prefix="mowfield-web-profile-")
        cls.browser = Browser(cls.profile)

    @classmethod
    def tearDownClass(cls):
        if cls.browser:
            cls.browser.quit()
        cls.server.stop()
        shutil.rmtree(cls.profile, ignore_errors=True)

    def restart_browser(self, **size):
        type(self).browser.quit()
        type(self).browser = Browser(self.profile, **size)
        return self.browser

    def test_page_draws_the_field_and_the_hud_with_webgl2_and_no_console_error(self):
        b = self.browser
        b.fresh_console()
        b.driver.get(self.server.url(f"new-game&autoplay&mute&{FIXED}"))
        status = b.wait_frames(200)
        self.assertTrue(b.js("return GL.currentContext.GLctx instanceof WebGL2RenderingContext"),
                        "the game draws with WebGL 2")
        shot = os.path.join(self.profile, "field.png")
        status, colours, commonest = b.screenshot(shot, status, 200)
        canvas = b.js("const c = document.getElementById('canvas'); return [c.width, c.height, c.clientWidth,"
                      " c.clientHeight, !!window.mowfieldContextLost]")
        self.assertGreater(colours, 200, f"a drawn field, not a blank canvas (canvas {canvas})")
        self.assertLess(commonest, 0.5, "no single colour covers half the picture")
        # The level label at the top centre: white letters over the grass.
        label = next(e for e in status["ui"]["elements"] if e["path"].startswith("HUD/LevelCounter") and
                     e["kind"] == "text")
        ratio = b.js("return window.devicePixelRatio")
        x, top, rw, rh = (v / ratio for v in label["rect"])
        from PIL import Image
        pixels = Image.open(shot).convert("RGB").crop((int(x), int(top), int(x + rw), int(top + rh))).getdata()
        white = sum(1 for r, g, bl in pixels if min(r, g, bl) > 200)
        self.assertGreater(white, 20, "the HUD's level label is drawn")
        errors = [e["message"] for e in b.console() if e["level"] == "SEVERE"]
        self.assertEqual(errors, [], "no console error")

    def test_headless_run_matches_the_desktop_build(self):
        self.browser.fresh_console()
        report = self.browser.report(self.server.url(f"headless&new-game&autoplay&levels=2&{FIXED}&report"))
        native = native_report(["--new-game", "--autoplay", "--levels", "2", "--fixed-dt", "0.0166667", "--seed", "7"])
        for key in ("levels_completed", "blades_cut", "stars"):
            self.assertEqual(report[key], native[key], f"{key}: browser {report[key]}, desktop {native[key]}")
        self.assertEqual(report["levels_completed"], 2)
        console = [e["message"] for e in self.browser.console() if "MOWFIELD_REPORT {" in e["message"]]
        self.assertEqual(len(console), 1, "one MOWFIELD_REPORT console line")

    def test_touch_drag_moves_the_character(self):
        b = self.browser
        # A fresh install asks the privacy questions first; a level past the first shows no how-to.
        b.report(self.server.url(f"headless&new-game&autoplay&levels=1&{FIXED}&report"))
        b.driver.get(self.server.url(f"mute&{FIXED}"))
        status = b.wait_frames(10)
        self.assertIsNotNone(element(status, "Menus/Paused/Privacy/Continue"), "the privacy question is asked")
        b.tap(status, "Menus/Paused/Privacy/Continue")
        before = b.wait_frames(status["frames"] + 10)
        self.assertIsNone(element(before, "Menus/Paused/Privacy/Continue"), "a tap answered it")
        w, h = b.js("return [window.innerWidth, window.innerHeight]")
        x, y = w / 2, h * 0.75
        b.touch("touchStart", x, y)
        for step in range(1, 11):
            b.touch("touchMove", x, y - step * h * 0.03)
        after = b.wait_frames(before["frames"] + 30)
        b.touch("touchEnd")
        moved = sum((p - q) ** 2 for p, q in zip(after["character"], before["character"])) ** 0.5
        self.assertGreater(moved, 1.0, f"the character walked from {before['character']} to {after['character']}")

    def test_completed_level_survives_a_reload_and_a_browser_restart(self):
        done = self.browser.report(self.server.url(f"headless&new-game&autoplay&levels=1&{FIXED}&report"))
        self.assertEqual(done["levels_completed"], 1)
        level = done["level"]
        reloaded = self.browser.report(self.server.url(f"headless&frames=5&{FIXED}&report"))
        self.assertEqual(reloaded["level"], level, "the level after a reload")
        self.assertEqual(reloaded["stars"], done["stars"], "the stars after a reload")
        self.restart_browser()
        restarted = self.browser.report(self.server.url(f"headless&frames=5&{FIXED}&report"))
        self.assertEqual(restarted["level"], level, "the level after a browser restart")
        self.assertEqual(restarted["vegetables"], done["vegetables"], "the vegetables after a browser restart")

    def test_reload_with_the_network_cut_still_plays(self):
        b = self.browser
        b.driver.get(self.server.url(f"headless&frames=1&{FIXED}"))
        # The worker takes over the page it was installed from once it has kept every file.
        b.wait("navigator.serviceWorker.controller", 60, "the service worker in control")
        b.cdp("Network.enable")
        b.cdp("Network.emulateNetworkConditions",
              {"offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        try:
            report = b.report(self.server.url(f"headless&frames=30&{FIXED}&report"))
        finally:
            b.cdp("Network.emulateNetworkConditions",
                  {"offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        self.assertEqual(report["frames"], 30)

    def test_http_exchanges_keep_the_clients_rules_in_the_browser(self):
        b = self.browser
        peer = Peer({})
        peer.routes = probe_routes(peer)
        try:
            b.driver.get(f"http://127.0.0.1:{self.server.port}/http-probe.html")
            b.wait("window.probeReady", 60, "the HTTP probe page")

            def run(path, **request):
                request.setdefault("url", peer.url(path))
                return b.driver.execute_async_script(PROBE_SCRIPT, request)

            def check(answer, what, **expected):
                for key, value in expected.items():
                    self.assertEqual(answer[key], value, f"{what}: {key} in {answer}")

            hello = run("/hello")
            check(hello, "GET", failure="none", status=200, body="hi there", redirects=0,
                  finalUrl=peer.url("/hello"))
            self.assertEqual(hello["headers"].get("x-field"), "forty", "an exposed header arrives")
            self.assertNotIn("x-hidden", hello["headers"], "a header the server does not expose stays hidden")
            check(run("/echo", method="POST", body="events", user="key", headers=[["Content-Type", "application/json"]]),
                  "POST with a write key", failure="none", status=200,
                  body="Basic a2V5Og==|application/json|events")
            check(run("", url=f"http://key:p%40ss@127.0.0.1:{peer.port}/echo", method="POST", body="x"),
                  "a user name in the URL", failure="none", body="Basic a2V5OnBAc3M=||x")

            # The browser follows a GET's redirects itself; a POST's, a request with credentials and one that
            # may follow none are never sent on: each ends, and nothing reaches the place they point to.
            for code in (301, 302, 303, 307, 308):
                check(run(f"/moved/{code}"), f"GET {code}", failure="none", status=200, body="GET ", redirects=1,
                      finalUrl=peer.url("/landing"))
            landed = len(peer.seen("/landing"))
            for code in (301, 302, 303, 307, 308):
                check(run(f"/moved/{code}", method="POST", body="events"), f"POST {code}",
                      failure="too many redirects", status=0, body="", location="")
            check(run("/moved/302", user="key"), "GET 302 with credentials", failure="too many redirects")
            check(run("/hop/1", maxRedirects=0), "a redirect with none allowed", failure="too many redirects")
            self.assertEqual(len(peer.seen("/landing")), landed, "nothing sent on from a redirect not followed")
            check(run("/hop/3"), "three hops", failure="none", body="landed", finalUrl=peer.url("/hop/0"))
            check(run("/to-file"), "a redirect to file:", failure="network error", body="")

            # The body cap: refused however the size is learnt, or cut with the answer kept.
            for path in ("/bytes/3000", "/chunked/3000"):
                check(run(path, maxBodyBytes=1000), path, failure="body too large", body="")
                cut = run(path, maxBodyBytes=1000, cut=True)
                check(cut, f"{path} cut", failure="none", status=200, bodyCut=True, bodyBytes=1000)
                self.assertEqual(len(cut["body"]), 1000)
            check(run("/bytes/3001", file="/tmp/whole"), "a body to a file", failure="none", body="",
                  bodyBytes=3001, fileBytes=3001)
            check(run("/chunked/3001", file="/tmp/over", maxBodyBytes=1000), "too much for a file",
                  failure="body too large", fileBytes=-1)

            check(run("/stall", connectMs=300), "no headers in time", failure="timeout")
            check(run("/slow-body", totalMs=500), "a body that does not end in time", failure="timeout")
            check(run("/no-cors"), "a server that does not allow the page", failure="network error", status=0)
            check(run("", url=f"http://127.0.0.1:{free_port()}/v1/batch"), "a closed port", failure="network error")

            before = len(peer.seen())
            for url in ("file:///etc/passwd", "ftp://127.0.0.1/", "javascript:alert(1)", "http://", "not a url"):
                check(run("", url=url), url, failure="bad URL")
            check(run("/hello", headers=[["X-Note", "one\r\nX-Injected: two"]]), "a header with a line break",
                  failure="bad header")
            self.assertEqual(len(peer.seen()), before, "a refused request reached the server")
        finally:
            peer.stop()

    def test_the_service_worker_keeps_only_the_games_own_files(self):
        b = self.browser
        b.driver.get(self.server.url(f"headless&frames=1&{FIXED}"))
        b.wait("navigator.serviceWorker.controller", 60, "the service worker in control")
        peer = Peer({})
        peer.routes = probe_routes(peer)
        ask = """
            const done = arguments[arguments.length - 1];
            fetch(arguments[0], { method: arguments[1], body: arguments[1] === "POST" ? "events" : undefined,
                                  cache: "no-store" })
                .then((r) => r.text().then((t) => done(r.status + " " + t)), (e) => done("failed"));"""
        try:
            # With the worker in control, every POST and every request to another server reaches it.
            for _ in range(2):
                self.assertEqual(b.driver.execute_async_script(ask, peer.url("/echo"), "POST"),
                                 "200 |text/plain;charset=UTF-8|events")
                self.assertEqual(b.driver.execute_async_script(ask, peer.url("/hello"), "GET"), "200 hi there")
            self.assertEqual([r["method"] for r in peer.seen("/echo")], ["POST", "POST"])
            self.assertEqual(len(peer.seen("/hello")), 2)
            files = b.driver.execute_async_script("""
                const done = arguments[arguments.length - 1];
                caches.keys().then((names) => Promise.all(names.map((n) => caches.open(n).then((c) => c.keys()))))
                    .then((lists) => done(lists.flat().map((r) => new URL(r.url).pathname).sort()));""")
            own = sorted(["/", "/index.html", "/manifest.webmanifest", "/icon-192.png", "/icon-512.png",
                          "/mowfield.js", "/mowfield.wasm", "/mowfield.data"])
            self.assertEqual(files, own, "the cache holds the game's files and nothing else")

            # Offline only the game's own files still come (from the cache); nothing else is made up.
            b.cdp("Network.enable")
            b.cdp("Network.emulateNetworkConditions",
                  {"offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
            try:
                self.assertTrue(b.driver.execute_async_script(ask, "/index.html?ad=1", "GET").startswith("200 "))
                for url, method in ((peer.url("/echo"), "POST"), (peer.url("/hello"), "GET"), ("/", "POST"),
                                    ("/http-probe.html", "GET"), ("/v1/batch", "POST")):
                    self.assertEqual(b.driver.execute_async_script(ask, url, method), "failed", f"{method} {url}")
            finally:
                b.cdp("Network.emulateNetworkConditions",
                      {"offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        finally:
            peer.stop()

    def forget_the_install(self):
        """Deletes everything the page's origin keeps in IndexedDB (saves, settings, the analytics
        queue): the next visit is a first one. The shaders the profile compiled stay."""
        b = self.browser
        b.driver.get(f"http://127.0.0.1:{self.server.port}/http-probe.html")
        b.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            indexedDB.databases().then((all) => Promise.all(all.map((d) => new Promise((end) => {
                const q = indexedDB.deleteDatabase(d.name);
                q.onsuccess = q.onerror = q.onblocked = end;
            })))).then(() => done(true));""")

    def answer_privacy(self, statistics):
        """Answers the first visit's privacy question as a person would: statistics yes or no, ads no.
        The install is forgotten again after the case, so the other cases find a first visit."""
        self.addCleanup(self.forget_the_install)
        b = self.browser
        b.driver.get(self.server.url(f"mute&{FIXED}"))
        status = b.wait_frames(10)
        if statistics:
            b.tap(status, "Menus/Paused/Privacy/PrivacyStats")
            status = b.wait_frames(status["frames"] + 10)
        b.tap(status, "Menus/Paused/Privacy/Continue")
        status = b.wait_frames(status["frames"] + 10)
        self.assertIsNone(element(status, "Menus/Paused/Privacy/Continue"), "the privacy question was answered")
        b.wait("Module.mowfieldStoresIdle() && window.mowfieldStoresSaved > 0", 30, "the answer kept in IndexedDB")

    def analytics_run(self, collector_port):
        """A bot's two levels that name the collector on the page's URL, as the command line does."""
        return self.browser.report(self.server.url(
            f"headless&autoplay&levels=2&{FIXED}&report&analytics-url=http://127.0.0.1:{collector_port}"
            f"&analytics-key={ANALYTICS_KEY}"))

    def assert_each_once(self, collector, names):
        events = collector.level_events()
        for name in names:
            self.assertEqual(events.count(name), 1, f"{name} once among {events}")
        ids = [e["messageId"] for e in collector.events]
        self.assertEqual(len(ids), len(set(ids)), f"no event twice: {events}")
        for e in collector.events:
            self.assertEqual(e["auth"], ANALYTICS_AUTH, "the write key in the Authorization header")

    def test_level_events_reach_the_collector_once_with_the_players_yes(self):
        self.forget_the_install()
        self.answer_privacy(statistics=True)
        collector = Collector()
        try:
            self.assertEqual(self.analytics_run(collector.port)["levels_completed"], 2)
            wait_for(lambda: all(n in collector.level_events() for n in FIRST_RUN_EVENTS), 60,
                     "the first run's events at the collector", collector.level_events)
            self.assert_each_once(collector, FIRST_RUN_EVENTS)
        finally:
            collector.stop()

    def test_events_kept_while_the_collector_is_down_go_once_after_a_reload_and_a_restart(self):
        self.forget_the_install()
        self.answer_privacy(statistics=True)
        port = free_port()  # nothing listens there yet
        self.analytics_run(port)
        collector = Collector(port)
        try:
            self.analytics_run(port)  # the reload, with the collector up
            wait_for(lambda: all(n in collector.level_events() for n in FIRST_RUN_EVENTS), 60,
                     "the events kept from the first run", collector.level_events)
            self.assert_each_once(collector, FIRST_RUN_EVENTS)
            # The rows delivered are gone from the queue for good: a browser restart sends none again.
            self.restart_browser()
            self.analytics_run(port)
            wait_for(lambda: collector.level_events().count("level_start 5") >= 2, 60,
                     "the second run's last events and the third run's first", collector.level_events)
            # A level's start is reported twice when a run ends on it and the next run starts on it: two
            # events. Each finish is one.
            self.assert_each_once(collector, FIRST_RUN_EVENTS + ["level_finish 2", "level_finish 3", "level_finish 4"])
        finally:
            collector.stop()

    def test_a_stored_refusal_sends_nothing(self):
        self.forget_the_install()
        self.answer_privacy(statistics=False)
        collector = Collector()
        try:
            self.assertEqual(self.analytics_run(collector.port)["levels_completed"], 2)
            self.assertEqual(collector.seen(), [], "nothing reached the collector, not even a preflight")
        finally:
            collector.stop()

    def shape(self, width, height, ratio, touch, name, rotate=False):
        """Renders the game at a device shape (then, with `rotate`, turned a quarter) and checks that the
        canvas fills the page at the capped pixel ratio with the whole HUD on it."""
        b = self.browser

        def metrics(w, h):
            b.cdp("Emulation.setDeviceMetricsOverride", {"width": w, "height": h, "deviceScaleFactor": ratio,
                                                         "mobile": touch})

        def expected(w, h):
            return [round(w * min(ratio, MAX_PIXEL_RATIO)), round(h * min(ratio, MAX_PIXEL_RATIO))]

        metrics(width, height)
        b.cdp("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5})
        try:
            b.driver.get(self.server.url(f"autoplay&mute&{FIXED}"))
            status = b.wait_frames(20)
            shot = os.path.join(self.profile, f"{name}.png")
            status, colours, commonest = b.screenshot(shot, status, 100)
            if rotate:
                metrics(height, width)
                turned = b.wait(f"window.mowfieldStatus().ui.screen.join() === '{','.join(map(str, expected(height, width)))}'"
                                " && window.mowfieldStatus()", FRAME_WAIT_S, f"{name} turned on its side")
                turned = b.wait_frames(turned["frames"] + 2)
        finally:
            b.cdp("Emulation.clearDeviceMetricsOverride")
            b.cdp("Emulation.setTouchEmulationEnabled", {"enabled": False})
        self.assertEqual(status["ui"]["screen"], expected(width, height), "the canvas fills the page")
        check_layout(self, status)
        self.assertGreater(colours, 100, f"{name}: a drawn field")
        if rotate:
            check_layout(self, turned)

    def test_portrait_phone_shows_the_whole_hud_and_follows_rotation(self):
        self.shape(390, 844, 3, True, "phone", rotate=True)

    def test_landscape_tablet_shows_the_whole_hud(self):
        self.shape(1024, 768, 2, True, "tablet")


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-web", default=os.path.join(ROOT, "build-web"))
    parser.add_argument("--native", default=os.path.join(ROOT, "build", "mowfield"))
    parser.add_argument("-k", dest="pattern", help="run only the cases whose name holds this")
    ARGS = parser.parse_args()
    loader = unittest.TestLoader()
    if ARGS.pattern:
        loader.testNamePatterns = [f"*{ARGS.pattern}*"]
    suite = loader.loadTestsFromTestCase(WebBuild)
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    failed = len(result.failures) + len(result.errors)
    passed = result.testsRun - failed - len(result.skipped)
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 and result.testsRun > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
