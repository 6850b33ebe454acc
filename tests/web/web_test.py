"""The browser build in headless Chromium: start-up, touch and keyboard play,
saves across a reload, pictures against the desktop's references, replays
watched in the page and the same bits as the desktop's, a daily run sent to
the desktop's score board (torvane-board) and verified there, and the page's
message without WebGL 2.

    python3 tests/web/web_test.py [BUILD_WEB_DIR] [CASE...]   (default build-web/)

One browser serves every case; each case opens its own page (and profile
where saves must start empty). Waits are on the game's state and frame
count, never on the clock alone: software WebGL draws a few frames a second.
Pictures land in BUILD_WEB_DIR/.shots/.
"""
import base64
import json
import os
import subprocess
import sys
import math
import re
import time
import unittest
import zlib
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
from browser import PROFILE_CONTEXT, Browser  # noqa: E402
import shutil  # noqa: E402
import tempfile  # noqa: E402
import urllib.error  # noqa: E402
import urllib.request  # noqa: E402

# The built page's folder: the first argument when it names one.
SITE = os.path.join(ROOT, "build-web")
if len(sys.argv) > 1 and os.path.isfile(os.path.join(sys.argv[1], "index.html")):
    SITE = os.path.abspath(sys.argv.pop(1))
SHOTS = os.path.join(SITE, ".shots")
REFERENCES = os.path.join(ROOT, "tests", "reference")

START_TIMEOUT = 90   # browser start to the lobby's first frames, on a loaded machine
PLAY_TIMEOUT = 240   # a run's milestones at software WebGL's frame rate

# The desktop build's programs (tools/test.sh builds them before the browser
# tests): the game, for --verify, replay_check, the simulation alone, and
# torvane-board, the score board.
NATIVE_BIN = os.environ.get("TORVANE_NATIVE_BIN", os.path.join(ROOT, "build", "bin"))
# The browser build's replay_check (cmake/web.cmake), beside the page's build tree.
CHECKS = os.path.join(SITE, ".build", "checks")

# Seed the desktop's e2e tests use, so the ground matches their pictures.
DESKTOP_SEED = 2026

# Enemies that die of one shot and come often: kills (and diamonds) at once.
QUICK_KILLS = "\n".join([
    "enemy_spawn_interval=0.25",
    "enemy_initial_hps=1,1,1,1,1,1,1",
])

# A run that ends fast: a player of 1 HP that the first enemy to reach it ends.
SHORT_RUN = QUICK_KILLS + "\nplayer_initial_hp=1\nbullet_shoot_radius=2\nenemy_move_speeds=3,3,3,3,3,3,3"

# A run of more kills than SHORT_RUN's: the turret reaches farther and the
# tank takes a few hits.
LONGER_RUN = QUICK_KILLS + "\nplayer_initial_hp=25\nenemy_move_speeds=3,3,3,3,3,3,3"

# The date the page goes by when a case fixes it (Module.wallClock): noon
# UTC on 2026-12-17, the desktop harness's HARNESS_WALL_CLOCK. A past day,
# so a board on the real clock takes its daily runs.
WALL_CLOCK = 1797508800
WALL_CLOCK_DATE = "2026-12-17"


# A fingertip on a phone: the least width and height of a control, CSS pixels.
FINGERTIP = 44.0

# Words of keys, which no prompt on a touch screen may name.
KEY_WORDS = re.compile(r"\b(Enter|Esc|Escape|Space|Backspace|Tab|Alt|Ctrl|Shift)\b"
                       r"|(?i:\bpress\b|\bkeys?\b|\barrows?\b)|\([A-Z0-9]\)"
                       r"|\b[QWASDMPXYB]\b|\b(Left|Right|Up|Down) and (Left|Right|Up|Down)\b")

# Every button, input and link of the page, the hidden ones shown for the
# measure: [what, width, height] in CSS pixels.
PAGE_CONTROLS = """(function () {
  var hidden = Array.prototype.slice.call(document.querySelectorAll('.gone'));
  hidden.forEach(function (e) { e.classList.remove('gone'); });
  var out = Array.prototype.map.call(document.querySelectorAll('button, input:not([hidden]), a[href]'),
    function (b) { var r = b.getBoundingClientRect(); return [b.id || b.textContent, r.width, r.height]; });
  hidden.forEach(function (e) { e.classList.add('gone'); });
  return out;
})()"""

# The page's buttons shown now: [id, x, y, width, height] in CSS pixels.
SHOWN_PAGE_BUTTONS = """Array.prototype.filter.call(document.querySelectorAll('button'),
  function (b) { return b.getClientRects().length > 0; }).map(function (b) {
  var r = b.getBoundingClientRect(); return [b.id, r.left, r.top, r.width, r.height]; })"""

# The files of a built page (tools/web.sh), without its build tree.
SITE_FILES = ["index.html", "torvane.js", "torvane.wasm", "torvane.data", "manifest.webmanifest",
              "icon.png", "icon-192.png", "icon-512.png", "service-worker.js"]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def config_with(extra):
    """The shipped config.txt with `extra` lines at the end of its last
    section, [torvane], where they override the file's own values."""
    text = read(os.path.join(ROOT, "data", "config.txt")).decode()
    return text.rstrip("\n") + "\n" + extra + "\n"


def init_script(config=None, seed=None, wall_clock=None):
    options = {}
    if config is not None:
        options["configText"] = config
    if seed is not None:
        options["seed"] = seed
    if wall_clock is not None:
        options["wallClock"] = wall_clock
    return f"window.torvaneOptions = {json.dumps(options)};"


# ---- pictures --------------------------------------------------------------

def png_rgb(data):
    """Pixels of an 8-bit RGB or RGBA PNG as (width, height, rows of RGB bytes)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width, height, kind = 8, b"", 0, 0, 0
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if tag == b"IHDR":
            width, height, depth, kind = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and kind in (2, 6), "8-bit RGB or RGBA only"
        elif tag == b"IDAT":
            idat += body
        pos += 12 + length
    channels = 3 if kind == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        rows.append(bytes(line[x * channels + k] for x in range(width) for k in range(3)))
    return width, height, rows


def block_differences(a, b, block=20, tolerance=24):
    """Compares two pictures of one size in blocks of block x block pixels:
    the share of blocks whose mean colour differs by more than `tolerance`
    in some channel. Moving things (a turret, a wave) change a few blocks; a
    wrong colour, light, layout or missing text changes many."""
    (w, h, ra), (w2, h2, rb) = a, b
    assert (w, h) == (w2, h2), f"sizes differ: {w}x{h} and {w2}x{h2}"
    differing = total = 0
    for by in range(0, h - block + 1, block):
        for bx in range(0, w - block + 1, block):
            sums = [0, 0, 0, 0, 0, 0]
            for y in range(by, by + block):
                row_a, row_b = ra[y], rb[y]
                for x in range(bx * 3, (bx + block) * 3, 3):
                    for k in range(3):
                        sums[k] += row_a[x + k]
                        sums[3 + k] += row_b[x + k]
            n = block * block
            total += 1
            if any(abs(sums[k] - sums[3 + k]) / n > tolerance for k in range(3)):
                differing += 1
    return differing / total


# ---- the cases -------------------------------------------------------------

class WebGame(unittest.TestCase):
    browser = None
    server = None
    url = None

    @classmethod
    def setUpClass(cls):
        os.makedirs(SHOTS, exist_ok=True)
        cls.server = subprocess.Popen(
            [sys.executable, os.path.join(ROOT, "tools", "web_serve.py"), SITE, "0"],
            stdout=subprocess.PIPE, text=True)
        cls.url = cls.server.stdout.readline().strip()
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.terminate()
        cls.server.wait()
        cls.server.stdout.close()

    def tearDown(self):
        for page in getattr(self, "pages", []):
            try:
                page.close()
            except Exception:
                pass

    # -- helpers --

    def open(self, width, height, scale=1.0, touch=False, config=None, seed=None, context=None,
             browser=None, wall_clock=None):
        """A page of the game, started; in a context (storage) of its own
        unless one is given. `browser` (one of the case's own) opens it in
        its profile's context."""
        if browser:
            context = PROFILE_CONTEXT
        page = (browser or self.browser).new_page(width, height, scale=scale, touch=touch,
                                                  mobile=touch,
                                                  init_script=init_script(config, seed, wall_clock),
                                                  context=context)
        self.pages = getattr(self, "pages", []) + [page]
        page.navigate(self.url)
        self.wait_started(page)
        return page

    def wait_started(self, page):
        page.wait_for("window.torvaneReady === true || window.torvaneProblem", START_TIMEOUT,
                      "the game to start")
        problem = page.evaluate("window.torvaneProblem || ''")
        self.assertEqual(problem, "", "the page reported a problem")
        self.frames_from_now(page, 3)

    def wait_reloaded(self, page):
        """Waits for a page reloaded from its own script (window.oldPage set
        before) to start again."""
        deadline = time.time() + START_TIMEOUT
        while True:
            try:
                if page.evaluate("!window.oldPage && (window.torvaneReady === true ||"
                                 " !!window.torvaneProblem)"):
                    break
            except RuntimeError:
                pass  # the old document is going
            self.assertLess(time.time(), deadline, "the page did not start again")
            self.browser.pump(0.1)
        self.wait_started(page)

    def status(self, page):
        return json.loads(page.evaluate("UTF8ToString(Module._web_game_status())"))

    def frames(self, page):
        return page.evaluate("Module._web_frame_count()")

    def frames_from_now(self, page, n, timeout=PLAY_TIMEOUT):
        target = self.frames(page) + n
        page.wait_for(f"Module._web_frame_count() >= {target}", timeout, f"{n} more frames")

    def wait_status(self, page, test, timeout=PLAY_TIMEOUT, what="a state", step=None):
        deadline = time.time() + timeout
        while True:
            s = self.status(page)
            if test(s):
                return s
            if time.time() > deadline:
                self.fail(f"timed out waiting for {what}; last state {s}")
            if step:
                step(s)
            self.browser.pump(0.05)

    def css_of(self, page, logical):
        """Logical units -> CSS pixels of the page (the canvas fills it)."""
        s = self.status(page)
        per = page.evaluate("window.innerWidth") / s["screen_w"]
        return logical[0] * per, logical[1] * per

    def shot(self, page, name):
        data = page.screenshot()
        with open(os.path.join(SHOTS, name + ".png"), "wb") as f:
            f.write(data)
        return data

    def assert_clean(self, page):
        self.assertEqual(page.errors(), [], "errors on the page")
        # Nothing the game said: a warning there is a fault of the build.
        said = [line for line in page.console() if not line.startswith("verbose")]
        self.assertEqual([line for line in said if "config" in line or "WebGL" in line], [],
                         "warnings of the game or of WebGL")

    def key(self, page, name, down=True):
        codes = {"Enter": ("Enter", 13), "M": ("KeyM", 77), "Escape": ("Escape", 27),
                 "Backspace": ("Backspace", 8), "-": ("Minus", 189),
                 "ArrowLeft": ("ArrowLeft", 37), "ArrowUp": ("ArrowUp", 38),
                 "ArrowRight": ("ArrowRight", 39), "ArrowDown": ("ArrowDown", 40)}
        if len(name) == 1 and name.isdigit():
            code, number = "Digit" + name, ord(name)
        elif len(name) == 1 and name.isalpha():
            code, number = "Key" + name.upper(), ord(name.upper())
        else:
            code, number = codes[name]
        page.key("keyDown" if down else "keyUp", name, code, number)

    def play_to_game_over(self, page):
        """Starts a run with Enter and plays it to the game over, taking the
        first upgrade whenever a level-up comes; the final state."""
        self.press(page, "Enter")

        def take_upgrades(s):
            if s["level_up"]:
                self.press(page, "1")

        return self.wait_status(page, lambda s: s["game_over"], PLAY_TIMEOUT, "the game over",
                                take_upgrades)

    def press(self, page, name):
        self.key(page, name, True)
        self.frames_from_now(page, 1)
        self.key(page, name, False)

    # -- cases --

    def test_touch_taps_play_and_drags_the_tank_on_a_phone(self):
        page = self.open(390, 844, scale=3, touch=True)
        s = self.status(page)
        self.assertTrue(s["lobby"])
        self.assertAlmostEqual(s["screen_w"], 540, delta=0.5)  # portrait: 540 logical wide
        # The drawing buffer: at most 2 device pixels per CSS pixel of the 3
        # the phone has; this browser's WebGL is SwiftShader (browser.py), which
        # the game sees behind the browser's name for it, and there it draws
        # one pixel per CSS pixel, without anti-aliasing (as the desktop on a
        # software renderer).
        ratio, css_w, css_h, pixel_w, pixel_h = page.evaluate(
            "(function () { var c = document.getElementById('canvas');"
            " return [window.devicePixelRatio, c.clientWidth, c.clientHeight, c.width, c.height]; })()")
        self.assertEqual((ratio, css_w, css_h), (3, 390, 844))
        self.assertLessEqual(pixel_w, 2 * css_w)
        self.assertLessEqual(pixel_h, 2 * css_h)
        renderer = page.evaluate("UTF8ToString(Module._web_renderer_name())")
        self.assertIn("swiftshader", renderer.lower())
        self.assertEqual((pixel_w, pixel_h), (css_w, css_h))
        self.assertEqual(s["samples"], 0)
        self.shot(page, "phone_lobby")
        self.assert_clean(page)

        # A tap lands on the control under the finger: a settings page and back.
        self.tap_control(page, "settings_button")
        self.wait_control(page, "back_button")
        self.tap_control(page, "back_button")
        self.wait_control(page, "play_button")

        # A tap on PLAY starts a run, exactly as a click would.
        x, y = self.css_of(page, s["play_button"])
        page.touch("touchStart", [(0, x, y)])
        self.frames_from_now(page, 1)
        page.touch("touchEnd", [])
        self.wait_status(page, lambda s: not s["lobby"], 30, "the run to start")
        # A tap is a gesture: sound may start, and nothing complained.
        self.assertEqual(self.status(page)["sound"], 1)

        # A finger dragged to the right steers the tank right; a second
        # finger put down and lifted meanwhile does not break the steering.
        start = self.status(page)
        page.touch("touchStart", [(0, 195, 600)])
        page.touch("touchMove", [(0, 235, 600)])
        page.touch("touchMove", [(0, 275, 600)])
        self.frames_from_now(page, 10)
        page.touch("touchStart", [(0, 275, 600), (1, 100, 300)])
        page.touch("touchMove", [(0, 275, 600), (1, 60, 320)])
        page.touch("touchEnd", [(0, 275, 600)])
        self.frames_from_now(page, 10)
        moved = self.status(page)
        page.touch("touchEnd", [])
        self.assertGreater(moved["x"] - start["x"], 0.5, "the tank did not drive right")
        self.assertLess(abs(moved["z"] - start["z"]), 0.5, "the tank drove off its line")
        self.shot(page, "phone_play")
        self.assert_clean(page)

    def test_a_short_run_ends_and_its_best_score_survives_a_reload_and_a_restart(self):
        # A browser of its own, on a profile that outlives it.
        profile = tempfile.mkdtemp(prefix="torvane-profile-")
        browser = Browser(profile=profile)
        try:
            page = self.open(360, 640, config=config_with(SHORT_RUN), browser=browser)
            self.assertEqual(self.status(page)["best"], 0)
            s = self.play_to_game_over(page)
            self.assertGreater(s["score"], 0, "the run ended before any kill")
            best = self.wait_status(page, lambda s: s["best"] > 0, 30, "the best score")["best"]
            self.assertEqual(best, s["score"])
            self.frames_from_now(page, 10)  # the browser's storage is written meanwhile
            page.reload()
            page.evaluate("window.torvaneReady = false")
            self.wait_started(page)
            self.assertEqual(self.status(page)["best"], best, "the best score was lost on reload")
            self.assert_clean(page)
            browser.close()

            browser = Browser(profile=profile)
            page = self.open(360, 640, browser=browser)
            self.assertEqual(self.status(page)["best"], best, "the best score was lost on restart")
            self.assert_clean(page)
        finally:
            browser.close()
            shutil.rmtree(profile, ignore_errors=True)

    def test_two_tabs_keep_each_others_saves(self):
        # Both tabs load before either saves. The second's later save (the
        # mute setting) must not drop the first's best score from storage.
        first = self.open(360, 640, config=config_with(SHORT_RUN))
        second = self.open(360, 640, context=first.context)
        self.play_to_game_over(first)
        best = self.wait_status(first, lambda s: s["best"] > 0, 30, "a best score")["best"]
        self.press(second, "M")
        self.wait_status(second, lambda s: s["muted"], 30, "the mute to be saved")
        self.frames_from_now(second, 10)  # the browser's storage is written meanwhile
        third = self.open(360, 640, context=first.context)
        s = self.status(third)
        self.assertEqual(s["best"], best, "the first tab's best score was lost")
        self.assertEqual(s["muted"], 1, "the second tab's setting was lost")
        for page in (first, second, third):
            self.assert_clean(page)

    def test_q_quits_nothing_in_a_page(self):
        # A page has nothing to quit: Q in the lobby, and twice in a run (the
        # desktop's asking and confirming), leaves the game running.
        page = self.open(360, 640)
        running = "document.getElementById('cover').className === 'gone'"
        self.press(page, "Q")
        self.frames_from_now(page, 5)
        self.assertTrue(page.evaluate(running), "the page covered the game")
        self.assertTrue(self.status(page)["lobby"])
        self.press(page, "Enter")
        self.wait_status(page, lambda s: not s["lobby"], 30, "the run to start")
        self.press(page, "Q")
        self.press(page, "Q")
        self.frames_from_now(page, 5)
        self.assertTrue(page.evaluate(running), "the page covered the game")
        s = self.status(page)
        self.assertFalse(s["lobby"] or s["game_over"] or s["paused"], s)
        self.assert_clean(page)

    def test_two_tabs_ending_runs_in_any_order_keep_the_best_score_and_both_runs(self):
        # Both tabs load before either saves. The first ends a run of many
        # kills, the second a shorter one later: the second's lower best
        # score and its table of one run must not replace the first's, and
        # each run keeps its own replay (both tabs gave theirs the first id).
        first = self.open(360, 640, config=config_with(LONGER_RUN))
        second = self.open(360, 640, config=config_with(SHORT_RUN), context=first.context)
        # A run is kept (its replay, its row) as the game-over screen opens.
        high = self.play_to_game_over(first)["score"]
        self.wait_status(first, lambda s: s["last_replay"] and s["best"] == high, 60,
                         "the first tab's run to be kept")
        self.frames_from_now(first, 10)
        low = self.play_to_game_over(second)["score"]
        self.assertGreater(low, 0, "the second run ended before any kill")
        self.assertGreater(high, low, "the first run was to score more than the second")
        self.wait_status(second, lambda s: s["last_replay"] and s["best"] == low, 60,
                         "the second tab's run to be kept")
        self.frames_from_now(second, 10)

        third = self.open(360, 640, context=first.context)
        self.assertEqual(self.status(third)["best"], high, "the higher best score was lost")
        best_run = self.read_saved(third, "replays/best.tvr")
        self.assertEqual(struct.unpack_from("<Q", best_run, 88)[0], high)
        table = self.read_saved(third, "scores")
        count = struct.unpack_from("<H", table, 6)[0]
        rows = [struct.unpack_from("<QqII", table, 24 + 40 * i) for i in range(count)]
        self.assertEqual([r[0] for r in rows], [high, low], "the table lost a run")
        self.assertNotEqual(rows[0][3], rows[1][3], "two runs name one replay")
        for score, _, _, replay_id in rows:
            replay = self.read_saved(third, f"replays/run_{replay_id}.tvr")
            self.assertEqual(struct.unpack_from("<Q", replay, 88)[0], score,
                             f"run_{replay_id}.tvr is not the run of {score}")
        for page in (first, second, third):
            self.assert_clean(page)

    def test_a_save_survives_a_reload_in_the_same_moment(self):
        page = self.open(360, 640)
        # M mutes, and the settings are saved; the page reloads 0 ms after.
        page.evaluate("window.oldPage = true; window.dispatchEvent(new KeyboardEvent('keydown',"
                      " {key: 'm', code: 'KeyM', keyCode: 77, bubbles: true}));"
                      " location.reload(); true")
        self.wait_reloaded(page)
        self.assertEqual(self.status(page)["muted"], 1, "the save was lost on reload")
        self.assert_clean(page)

    def test_keys_play_to_a_level_up_and_a_key_takes_an_upgrade(self):
        page = self.open(360, 640, config=config_with(QUICK_KILLS + "\nmagnet_spawn_interval=3"
                                                      "\nmagnet_radius=40"))
        self.press(page, "Enter")
        held = set()

        def steer(s):
            # Toward the nearest diamond or magnet, with the arrow keys.
            dx, dz = s["pickup"]
            want = set()
            if dx > 0.3:
                want.add("ArrowRight")
            if dx < -0.3:
                want.add("ArrowLeft")
            if dz > 0.3:
                want.add("ArrowDown")
            if dz < -0.3:
                want.add("ArrowUp")
            for k in held - want:
                self.key(page, k, False)
            for k in want - held:
                self.key(page, k, True)
            held.clear()
            held.update(want)

        s = self.wait_status(page, lambda s: s["level_up"], PLAY_TIMEOUT, "a level-up", steer)
        for k in list(held):
            self.key(page, k, False)
        self.assertEqual(s["level"], 2)
        self.frames_from_now(page, 15)  # the cards settle
        self.shot(page, "keys_level_up")
        self.press(page, "1")
        self.wait_status(page, lambda s: not s["level_up"], 60, "the level-up to close")
        self.assert_clean(page)

    def native_verify(self, data, config=None):
        """torvane --verify on the bytes of a replay (with a config.txt's
        text): the exit status and what it printed."""
        folder = tempfile.mkdtemp(prefix="torvane-replay-")
        try:
            path = os.path.join(folder, "run.tvr")
            with open(path, "wb") as f:
                f.write(data)
            command = [os.path.join(NATIVE_BIN, "torvane"), "--verify", path]
            if config is not None:
                with open(os.path.join(folder, "config.txt"), "w") as f:
                    f.write(config)
                command += ["--config", os.path.join(folder, "config.txt")]
            done = subprocess.run(command, cwd=NATIVE_BIN, capture_output=True, text=True,
                                  timeout=120)
            return done.returncode, done.stdout + done.stderr
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def read_saved(self, page, name):
        """A file of the page's save folder, as bytes."""
        text = page.evaluate(
            f"(function () {{ var b = Module.FS.readFile('/saves/{name}'); var s = '';"
            " for (var i = 0; i < b.length; i++) s += String.fromCharCode(b[i]);"
            " return btoa(s); })()")
        return base64.b64decode(text)

    def test_watch_plays_the_run_that_ended_and_the_best_run(self):
        config = config_with(SHORT_RUN)
        page = self.open(360, 640, config=config)
        s = self.play_to_game_over(page)
        s = self.wait_status(page, lambda s: s["game_over_ready"], 60, "the game-over screen")
        self.assertTrue(s["last_replay"], "the run was not kept")
        score = s["score"]

        # The run, recorded in the browser, plays the same on the desktop.
        code, said = self.native_verify(self.read_saved(page, "replays/last.tvr"), config)
        self.assertEqual(code, 0, said)

        # WATCH (ringed with Right, taken with Enter) plays it to its end at
        # 4x, through every digest, to the same score.
        self.press(page, "ArrowRight")
        self.press(page, "Enter")
        s = self.wait_status(page, lambda s: s["watching"], 30, "the replay to start")
        self.frames_from_now(page, 5)
        self.shot(page, "replay_watching")
        self.press(page, "ArrowRight")
        self.press(page, "ArrowRight")
        s = self.wait_status(page, lambda s: s["watch_ended"], PLAY_TIMEOUT, "the replay to end")
        self.assertFalse(s["watch_diverged"], "the replay went another way")
        self.assertEqual(s["watch_played"], s["watch_updates"])
        self.assertEqual(s["score"], score)

        # Escape: the lobby, whose WATCH (the ring's last, one Left from PLAY)
        # plays the best run.
        self.press(page, "Escape")
        s = self.wait_status(page, lambda s: s["lobby"] and not s["watching"], 30, "the lobby")
        self.assertEqual(s["best"], score)
        if score > 0:
            self.assertTrue(s["best_replay"])
            self.press(page, "ArrowLeft")
            self.press(page, "Enter")
            self.wait_status(page, lambda s: s["watching"], 30, "the best run to start")
            self.frames_from_now(page, 10)
            self.press(page, "Escape")
            self.wait_status(page, lambda s: s["lobby"] and not s["watching"], 30, "the lobby")
        # The page offers the kept replays as downloads.
        page.wait_for("document.getElementById('replays').className === ''", 10,
                      "the replays' download button")
        self.assert_clean(page)

    def test_a_run_is_the_same_bits_here_and_on_the_desktop(self):
        # The scripted run (tests/harness/replay_script.h: the soak bot by keys
        # and drag, a pause, a resize, level-ups, pickups, a death), recorded
        # by the desktop's simulation and by the browser build's.
        native = os.path.join(tempfile.mkdtemp(prefix="torvane-replay-"), "native.tvr")
        done = subprocess.run([os.path.join(NATIVE_BIN, "replay_check"), "record", "2026",
                               "40000", native], cwd=NATIVE_BIN, capture_output=True, text=True,
                              timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        native_bytes = read(native)
        shutil.rmtree(os.path.dirname(native), ignore_errors=True)

        server = subprocess.Popen(
            [sys.executable, os.path.join(ROOT, "tools", "web_serve.py"), CHECKS, "0"],
            stdout=subprocess.PIPE, text=True)
        try:
            url = server.stdout.readline().strip()
            page = self.browser.new_page(400, 300)
            self.pages = getattr(self, "pages", []) + [page]
            page.navigate(url)
            page.wait_for("window.checkReady === true", START_TIMEOUT, "the check to load")
            size = page.evaluate("Module._check_record(2026, 40000, 0)")
            run = json.loads(page.evaluate("UTF8ToString(Module._check_text())"))
            self.assertGreaterEqual(run["game_time"], 180, run)
            self.assertGreaterEqual(run["level_ups"], 2, run)
            self.assertGreaterEqual(run["pickups"], 1, run)
            self.assertEqual(run["died"], 1, run)
            browser_bytes = base64.b64decode(page.evaluate(
                f"(function () {{ var p = Module._check_bytes(), s = '';"
                f" for (var i = 0; i < {size}; i++) s += String.fromCharCode(Module.HEAPU8[p + i]);"
                " return btoa(s); })()"))
            self.assertEqual(len(browser_bytes), len(native_bytes))
            self.assertTrue(browser_bytes == native_bytes,
                            "the browser's recording differs from the desktop's")

            # Each side's file plays on the other, digest for digest; and the
            # kept replay of play_bench's run (the tough tank's tunables).
            code, said = self.native_verify(browser_bytes)
            self.assertEqual(code, 0, said)
            kept = read(os.path.join(ROOT, "tests", "replays", "play_bench_2026.tvr"))
            for data, tough in ((native_bytes, 0), (kept, 1)):
                encoded = base64.b64encode(data).decode()
                code = page.evaluate(
                    f"(function () {{ var s = atob('{encoded}'), p = Module._check_buffer(s.length);"
                    " for (var i = 0; i < s.length; i++) Module.HEAPU8[p + i] = s.charCodeAt(i);"
                    f" return Module._check_verify({tough}); }})()")
                said = page.evaluate("UTF8ToString(Module._check_text())")
                self.assertEqual(code, 0, said)
                self.assertIn("every digest matched", said)
            self.assertEqual(page.errors(), [], "errors on the page")
        finally:
            server.terminate()
            server.wait()
            server.stdout.close()

    def start_board(self, folder):
        """torvane-board of the desktop build on SQLite in `folder`, verifying
        with `folder`/config.txt, on a free port of 127.0.0.1: the process
        and its address. Its log (stderr) is `folder`/board.log."""
        program = os.path.join(NATIVE_BIN, "torvane-board")
        self.assertTrue(os.path.isfile(program),
                        f"no {program}: build the desktop's torvane-board first (tools/build.sh)")
        log_path = os.path.join(folder, "board.log")
        log = open(log_path, "wb")
        board = subprocess.Popen(
            [program, "--listen", "127.0.0.1:0",
             "--db", "sqlite:" + os.path.join(folder, "board.db"), "--workers", "1",
             "--config", os.path.join(folder, "config.txt")],
            cwd=NATIVE_BIN, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
        log.close()
        mark = b"listening on http://127.0.0.1:"
        deadline = time.time() + 30
        while True:
            said = read(log_path)
            at = said.find(mark)
            if at >= 0 and b"\n" in said[at:]:
                port = int(said[at + len(mark):].split(b",")[0].split(b"\n")[0])
                return board, f"http://127.0.0.1:{port}"
            if board.poll() is not None or time.time() > deadline:
                board.kill()
                board.wait()
                self.fail("the board did not start: " + said.decode(errors="replace"))
            time.sleep(0.05)

    def http(self, method, url, body=None, headers=None):
        """A request from here, outside the browser: (status, body's bytes)."""
        request = urllib.request.Request(url, data=body, method=method, headers=headers or {})
        try:
            with urllib.request.urlopen(request, timeout=60) as answer:
                return answer.status, answer.read()
        except urllib.error.HTTPError as refused:
            return refused.code, refused.read()

    def test_a_daily_run_goes_to_the_desktops_board_which_verifies_it_and_refuses_a_forgery(self):
        # The board verifies with the page's tunables: a run that ends soon.
        folder = tempfile.mkdtemp(prefix="torvane-board-")
        config = config_with(SHORT_RUN)
        with open(os.path.join(folder, "config.txt"), "w") as f:
            f.write(config)
        board, address = self.start_board(folder)
        try:
            # The page's config names the board, on another port than the
            # page's own: every request is cross-origin, a POST with the key's
            # header goes after the browser's preflight.
            page_config = config.replace("\nboard_url=\n", f"\nboard_url={address}\n", 1)
            self.assertNotEqual(page_config, config, "config.txt has no empty board_url line")
            page = self.open(360, 640, config=page_config, wall_clock=WALL_CLOCK)

            # SETTINGS (four Downs from PLAY): online scores for daily runs
            # (on the second page: eight Downs to the tabs, Right, Down,
            # Enter) and a name typed over the one given.
            for _ in range(4):
                self.press(page, "ArrowDown")
            self.press(page, "Enter")
            for _ in range(8):
                self.press(page, "ArrowDown")
            self.press(page, "ArrowRight")
            self.press(page, "ArrowDown")
            self.press(page, "Enter")
            self.press(page, "ArrowDown")
            for _ in range(16):
                self.press(page, "Backspace")
            name = "browser-7"
            for c in name:
                self.press(page, c)
            saved = self.read_saved(page, "settings")
            self.assertEqual(saved[5], 1, "online scores are not on for daily runs")
            self.assertEqual(saved[7:7 + saved[6]].decode(), name)
            self.press(page, "Escape")

            # DAILY (three Ups from SETTINGS), played to its end.
            for _ in range(3):
                self.press(page, "ArrowUp")
            s = self.play_to_game_over(page)
            score, level = s["score"], s["level"]

            # The game-over screen says where the board ranked it once the
            # board has answered; nothing waits in the outbox.
            on_its_way = ("", "Waiting to send", "Sending to the board...")
            s = self.wait_status(page, lambda s: s["online_line"] not in on_its_way, 120,
                                 "the board's answer")
            self.assertEqual(s["online_line"], "Rank 1 on today's board",
                             read(os.path.join(folder, "board.log")).decode(errors="replace"))
            self.assertEqual(s["online_waiting"], 0)
            left = page.evaluate("Module.FS.readdir('/saves/outbox')"
                                 ".filter(function (n) { return n[0] !== '.'; })")
            self.assertEqual(left, [], "runs are left in the outbox")

            # The board has it, with its own tally equal to the page's.
            status, body = self.http("GET", f"{address}/v1/boards/daily/{WALL_CLOCK_DATE}?limit=10")
            self.assertEqual(status, 200, body)
            runs = json.loads(body)["runs"]
            self.assertEqual(len(runs), 1, runs)
            self.assertEqual(runs[0]["name"], name)
            self.assertEqual(runs[0]["score"], score)
            self.assertEqual(runs[0]["level"], level)
            self.assertEqual(runs[0]["rank"], 1)

            # It keeps the bytes the browser recorded: the day's run of the
            # page's date, with the page's score in its tally.
            status, replay = self.http("GET", f"{address}/v1/runs/{runs[0]['id']}/replay")
            self.assertEqual(status, 200, replay)
            self.assertTrue(replay == self.read_saved(page, "replays/last.tvr"),
                            "the board's replay differs from the page's")
            self.assertEqual(replay[38], 1, "not a daily run")
            self.assertEqual(struct.unpack_from("<H", replay, 86)[0], WALL_CLOCK // 86400)
            self.assertEqual(struct.unpack_from("<Q", replay, 88)[0], score)

            # A copy with its score changed, under another name and key, does
            # not play as recorded; the same bytes again are the same run.
            forged = bytearray(replay)
            forged[88] ^= 0xFF
            key = base64.urlsafe_b64encode(os.urandom(32)).decode().rstrip("=")
            headers = {"X-Torvane-Key": key, "Content-Type": "application/octet-stream"}
            runs_url = f"{address}/v1/runs?name=forger"
            status, body = self.http("POST", runs_url, bytes(forged), headers)
            self.assertEqual(status, 422, body)
            self.assertIn("does not play as recorded", json.loads(body)["error"])
            status, body = self.http("POST", runs_url, replay, headers)
            self.assertEqual(status, 409, body)
            status, body = self.http("GET", f"{address}/v1/boards/daily/{WALL_CLOCK_DATE}?limit=10")
            self.assertEqual([r["name"] for r in json.loads(body)["runs"]], [name])
            self.assert_clean(page)
        finally:
            board.terminate()
            board.wait()
            shutil.rmtree(folder, ignore_errors=True)

    def test_lobby_and_play_look_like_the_desktop(self):
        # The desktop's pictures are of the harness's day (the lobby shows it).
        page = self.open(540, 960, seed=DESKTOP_SEED, wall_clock=WALL_CLOCK)
        lobby = png_rgb(self.shot(page, "desktop_size_lobby"))
        reference = png_rgb(read(os.path.join(REFERENCES, "run_1_lobby.png")))
        share = block_differences(lobby, reference)
        self.assertLess(share, 0.03, f"{share:.1%} of the lobby's blocks differ from the desktop's")

        self.press(page, "Enter")
        self.wait_status(page, lambda s: not s["lobby"], 30, "the run to start")
        self.frames_from_now(page, 10)
        play = png_rgb(self.shot(page, "desktop_size_play"))
        reference = png_rgb(read(os.path.join(REFERENCES, "run_2_play.png")))
        share = block_differences(play, reference)
        # The desktop's picture has enemies, shots and a score where this one
        # has a fresh run: only ground, water, HUD and tank must agree.
        self.assertLess(share, 0.10, f"{share:.1%} of the play frame's blocks differ")
        self.assert_clean(page)

    def test_landscape_keeps_the_desktop_size_rule_and_a_hidden_tab_pauses(self):
        page = self.open(1280, 720)
        s = self.status(page)
        self.assertAlmostEqual(s["screen_w"], 1280, delta=0.5)
        self.assertAlmostEqual(s["screen_h"], 720, delta=0.5)
        self.shot(page, "landscape_lobby")

        self.press(page, "Enter")
        self.wait_status(page, lambda s: not s["lobby"], 30, "the run to start")
        self.assertFalse(self.status(page)["paused"])
        # The tab goes to the background (as the browser reports it).
        page.evaluate("Object.defineProperty(document, 'hidden', {value: true});"
                      "Object.defineProperty(document, 'visibilityState', {value: 'hidden'});"
                      "document.dispatchEvent(new Event('visibilitychange'))")
        self.wait_status(page, lambda s: s["paused"], 30, "the run to pause")
        self.assert_clean(page)

    # -- a phone --

    def census(self, page):
        return json.loads(page.evaluate("UTF8ToString(Module._web_screen_census())"))

    def tap(self, page, x, y):
        page.touch("touchStart", [(0, x, y)])
        self.frames_from_now(page, 1)
        page.touch("touchEnd", [])
        self.frames_from_now(page, 1)

    def wait_control(self, page, name, timeout=60):
        """Waits for a control on screen; its rectangle (CSS pixels)."""
        deadline = time.time() + timeout
        while True:
            found = [c for c in self.census(page)["controls"] if c["name"] == name]
            if found:
                return found[0]
            if time.time() > deadline:
                self.fail(f"no {name} on screen; controls {self.census(page)['controls']}")
            self.browser.pump(0.1)

    def tap_control(self, page, name):
        c = self.wait_control(page, name)
        self.tap(page, c["x"] + c["w"] / 2, c["y"] + c["h"] / 2)

    def check_phone_screen(self, page, screen, small_expected=()):
        """The screen's controls are each a fingertip at least, and none of
        its texts names a key. Controls named in `small_expected` are known
        to be smaller (checked in a case of their own)."""
        census = self.census(page)
        self.assertTrue(census["controls"], f"{screen}: no controls on screen")
        small = [f"{c['name']} {c['w']:.1f} x {c['h']:.1f}" for c in census["controls"]
                 if min(c["w"], c["h"]) < FINGERTIP and not c["name"].startswith(small_expected)]
        self.assertEqual(small, [], f"{screen}: controls smaller than a fingertip")
        self.assertEqual([t for t in census["texts"] if KEY_WORDS.search(t)], [],
                         f"{screen}: key names on a touch screen")
        # The page's buttons shown over the game cover none of its controls.
        self.browser.pump(0.6)  # the page places them four times a second
        covered = [(b[0], c["name"]) for b in page.evaluate(SHOWN_PAGE_BUTTONS)
                   for c in census["controls"]
                   if b[1] < c["x"] + c["w"] and c["x"] < b[1] + b[3]
                   and b[2] < c["y"] + c["h"] and c["y"] < b[2] + b[4]]
        self.assertEqual(covered, [], f"{screen}: the page's buttons cover the game's")
        self.shot(page, "phone_" + screen)
        return census

    def test_on_a_phone_every_control_is_a_fingertip_and_no_prompt_names_a_key(self):
        page = self.open(390, 844, scale=3, touch=True,
                         config=config_with(QUICK_KILLS + "\nmagnet_spawn_interval=3"
                                                          "\nmagnet_radius=40"))
        # The page's own buttons, hidden ones included.
        for what, w, h in page.evaluate(PAGE_CONTROLS):
            self.assertGreaterEqual(min(w, h), FINGERTIP, f"the page's {what} is {w} x {h}")

        # Before any touch the game knows the screen is one: the lobby
        # speaks of taps from its first frame.
        self.check_phone_screen(page, "lobby")
        for button, screen, back, small in (("settings_button", "settings", "back_button", ()),
                                            ("scores_button", "scores", "back_button", ()),
                                            ("skins_button", "skins", "done_button", ("color_",))):
            self.tap_control(page, button)
            self.wait_control(page, back)
            self.frames_from_now(page, 20)  # a popup settles
            self.check_phone_screen(page, screen, small)
            self.tap_control(page, back)
            self.wait_control(page, "play_button")

        # Play: the pause button, the pause menu, and a level-up's cards,
        # reached by a finger steering to the diamonds.
        self.tap_control(page, "play_button")
        self.wait_status(page, lambda s: not s["lobby"], 30, "the run to start")
        self.wait_control(page, "pause_button")
        self.check_phone_screen(page, "play")
        self.tap_control(page, "pause_button")
        self.wait_status(page, lambda s: s["paused"], 30, "the pause menu")
        self.check_phone_screen(page, "pause")
        self.tap_control(page, "resume_button")
        self.wait_status(page, lambda s: not s["paused"], 30, "the run to resume")

        cx, cy = 195, 560
        page.touch("touchStart", [(0, cx, cy)])

        def steer(s):
            dx, dz = s["pickup"]
            n = math.hypot(dx, dz) or 1.0
            page.touch("touchMove", [(0, cx + 40 * dx / n, cy + 40 * dz / n)])

        self.wait_status(page, lambda s: s["level_up"], PLAY_TIMEOUT, "a level-up", steer)
        page.touch("touchEnd", [])
        self.frames_from_now(page, 15)  # the cards settle
        self.check_phone_screen(page, "level_up")
        self.tap_control(page, "left_button")
        self.wait_status(page, lambda s: not s["level_up"], 60, "the level-up to close")
        self.assert_clean(page)

        # A run that ends at the first enemy: the game-over screen.
        page = self.open(390, 844, scale=3, touch=True, config=config_with(SHORT_RUN))
        self.tap_control(page, "play_button")
        self.wait_status(page, lambda s: s["game_over_ready"], PLAY_TIMEOUT, "the game-over screen")
        self.check_phone_screen(page, "game_over")
        self.tap_control(page, "continue_button")
        self.wait_status(page, lambda s: s["lobby"], 60, "the lobby")
        self.assert_clean(page)

    def test_on_a_phone_the_skins_colour_swatches_are_fingertips(self):
        page = self.open(390, 844, scale=3, touch=True)
        self.tap_control(page, "skins_button")
        self.wait_control(page, "done_button")
        swatches = [c for c in self.census(page)["controls"] if c["name"].startswith("color_")]
        self.assertEqual(len(swatches), 12)
        for c in swatches:
            self.assertGreaterEqual(min(c["w"], c["h"]), FINGERTIP, c["name"])

    # -- the web app: offline play, updates, the saves as one file --

    def serve(self, folder):
        """tools/web_serve.py on `folder`: the process and its address."""
        server = subprocess.Popen(
            [sys.executable, os.path.join(ROOT, "tools", "web_serve.py"), folder, "0"],
            stdout=subprocess.PIPE, text=True)
        url = server.stdout.readline().strip()
        return server, url

    @staticmethod
    def stop(server):
        server.terminate()
        server.wait()
        server.stdout.close()

    def open_at(self, url, width=360, height=640, touch=False, config=None):
        page = self.browser.new_page(width, height, scale=1, touch=touch, mobile=touch,
                                     init_script=init_script(config))
        self.pages = getattr(self, "pages", []) + [page]
        page.navigate(url)
        self.wait_started(page)
        return page

    def restart(self, page, url):
        """The page loaded again as a person does (not past the worker, as a
        reload that ignores caches would be)."""
        page.evaluate("window.torvaneEarlier = true")
        page.navigate(url)
        self.wait_started_again(page)

    def wait_started_again(self, page):
        """Waits for the game to start on a new document of a page whose
        window was marked torvaneEarlier, which may load once more on the
        way (a new build taking over, an import): a question asked between
        two documents goes unanswered and is asked again."""
        deadline = time.time() + START_TIMEOUT
        while True:
            try:
                if page.evaluate("!window.torvaneEarlier &&"
                                 " (window.torvaneReady === true || !!window.torvaneProblem)"):
                    break
            except RuntimeError:
                pass
            self.assertLess(time.time(), deadline, "the game did not start again")
            self.browser.pump(0.1)
        self.wait_started(page)

    def kept_builds(self, page):
        """The names of the page's caches of builds, and the files in each."""
        return page.evaluate(
            "caches.keys().then(function (names) { return Promise.all(names.map(function (n) {"
            " return caches.open(n).then(function (c) { return c.keys(); })"
            ".then(function (k) { return [n, k.length]; }); })); })")

    def test_after_the_first_load_the_game_plays_offline(self):
        server, url = self.serve(SITE)
        try:
            page = self.open_at(url)
            page.wait_for("navigator.serviceWorker.controller !== null", 60,
                          "the service worker to take the page")
            builds = self.kept_builds(page)
            self.assertEqual(len(builds), 1, builds)
            self.assertTrue(builds[0][0].startswith("torvane-"), builds)
            self.assertEqual(builds[0][1], len(SITE_FILES) - 1, "not every file of the build is kept")
        finally:
            self.stop(server)
        with self.assertRaises(urllib.error.URLError):
            urllib.request.urlopen(url, timeout=5)
        # No server: the page loads from the worker's cache, and a run plays.
        self.restart(page, url)
        self.press(page, "Enter")
        self.wait_status(page, lambda s: not s["lobby"], 30, "the run to start")
        start = self.frames(page)
        self.frames_from_now(page, 20)
        self.assertGreaterEqual(self.frames(page), start + 20)
        self.assertFalse(self.status(page)["game_over"])
        self.shot(page, "offline_play")
        self.assert_clean(page)

    def test_a_new_build_replaces_the_kept_one_whole(self):
        folder = tempfile.mkdtemp(prefix="torvane-site-")
        for name in SITE_FILES:
            shutil.copy(os.path.join(SITE, name), folder)
        server, url = self.serve(folder)
        try:
            page = self.open_at(url)
            page.wait_for("navigator.serviceWorker.controller !== null", 60, "the worker")
            first = self.kept_builds(page)
            # A new build on the server: a changed page, its worker written
            # as the build writes it.
            with open(os.path.join(folder, "index.html")) as f:
                html = f.read()
            with open(os.path.join(folder, "index.html"), "w") as f:
                f.write(html.replace("<head>", '<head>\n<meta name="build" content="2">', 1))
            done = subprocess.run(
                ["cmake", f"-DOUT={folder}", f"-DTEMPLATE={os.path.join(ROOT, 'web', 'service-worker.js')}",
                 "-P", os.path.join(ROOT, "cmake", "web_worker.cmake")], capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            # The next visit still runs the kept build, whole, while the new
            # one is fetched and waits.
            self.restart(page, url)
            self.assertIsNone(page.evaluate("document.querySelector('meta[name=build]')"))
            page.wait_for("navigator.serviceWorker.getRegistration()"
                          ".then(function (r) { return !!(r && r.waiting); })", 60,
                          "the new build to wait")
            # The one after: the new build takes over before the game loads,
            # and the old build's cache is gone.
            self.restart(page, url)
            page.wait_for("!!document.querySelector('meta[name=build]')", 30, "the new page")
            builds = self.kept_builds(page)
            self.assertEqual(len(builds), 1, builds)
            self.assertNotEqual(builds[0][0], first[0][0])
            self.assertEqual(builds[0][1], len(SITE_FILES) - 1)
            self.assert_clean(page)
        finally:
            self.stop(server)
            shutil.rmtree(folder, ignore_errors=True)

    def test_the_saves_export_as_one_file_and_import_in_another_browser(self):
        page = self.open(360, 640, config=config_with(SHORT_RUN))
        self.play_to_game_over(page)
        best = self.wait_status(page, lambda s: s["best"] > 0, 30, "a best score")["best"]
        self.wait_status(page, lambda s: s["game_over_ready"], 60, "the game-over screen")
        self.press(page, "Enter")
        self.wait_status(page, lambda s: s["lobby"], 60, "the lobby")
        # The page's SAVES button in the lobby, its panel, its export.
        page.call("Browser.setDownloadBehavior", {"behavior": "deny"})
        page.wait_for("document.getElementById('saves').className === ''", 10, "the saves button")
        page.evaluate("document.getElementById('saves').click()")
        page.evaluate("document.getElementById('export').click()")
        self.assertEqual(page.evaluate("document.getElementById('saves-line').textContent"),
                         "Saves exported.")
        self.assertEqual(page.evaluate("Module._web_export_saves()"), 1)
        bundle = base64.b64decode(page.evaluate(
            "(function () { var b = Module.FS.readFile('/export.tvsaves'), s = '';"
            " for (var i = 0; i < b.length; i++) s += String.fromCharCode(b[i]);"
            " return btoa(s); })()"))
        self.assertEqual(bundle[:8], b"TVSAVES\0")

        folder = tempfile.mkdtemp(prefix="torvane-export-")
        try:
            # Another browser (storage), with the same tunables, so the
            # imported best run can be watched there.
            other = self.open(360, 640, config=config_with(SHORT_RUN))
            self.assertEqual(self.status(other)["best"], 0)
            saved = ("Module.FS.readdir('/saves')"
                     ".filter(function (n) { return n[0] !== '.'; }).sort()")
            before = other.evaluate(saved)

            def choose(name, data):
                path = os.path.join(folder, name)
                with open(path, "wb") as f:
                    f.write(data)
                other.evaluate("document.getElementById('saves').click()")
                other.set_file_input("#import-file", path)

            # Refused whole, in one line: a damaged file and a foreign one.
            damaged = bytearray(bundle)
            damaged[len(damaged) // 2] ^= 1
            for name, data, says in (
                    ("damaged.tvsaves", bytes(damaged),
                     "That save export is damaged or cut short (its checksum does not match)."),
                    ("picture.png", read(os.path.join(ROOT, "data", "icons", "torvane.png")),
                     "That file is not a Torvane save export.")):
                choose(name, data)
                other.wait_for(f"document.getElementById('saves-line').textContent === {json.dumps(says)}",
                               30, f"the refusal of {name}")
                self.assertEqual(self.status(other)["best"], 0)
                self.assertEqual(other.evaluate(saved), before, "a refused file wrote saves")
            # The export: taken, kept, and the game starts again on it.
            other.evaluate("window.torvaneEarlier = true")
            choose("saves.tvsaves", bundle)
            self.wait_started_again(other)
            s = self.status(other)
            self.assertEqual(s["best"], best)
            self.assertEqual(s["best_replay"], 1)
            # And it lasts: the browser's storage has it.
            self.restart(other, self.url)
            self.assertEqual(self.status(other)["best"], best)
            self.assert_clean(other)
        finally:
            shutil.rmtree(folder, ignore_errors=True)


class WebBuild(unittest.TestCase):
    @unittest.skipUnless(SITE == os.path.join(ROOT, "build-web"), "a build of tools/web.sh's")
    def test_a_second_build_compiles_nothing_and_leaves_the_systems_apt_alone(self):
        # The tests run on a finished build: tools/web.sh again (as a second
        # --serve does) has nothing to compile or link.
        done = subprocess.run(["bash", os.path.join(ROOT, "tools", "web.sh")], cwd=ROOT,
                              capture_output=True, text=True, timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        work = [line for line in done.stdout.splitlines()
                if "Building" in line or "Linking" in line]
        self.assertEqual(work, [], "a build with nothing changed did work again")
        self.assertFalse(os.path.exists("/etc/apt/sources.list.d/torvane-deb-src.sources"),
                         "the build left a source in the system's apt")


class WithoutWebGL(unittest.TestCase):
    def test_the_page_says_webgl2_is_missing(self):
        server = subprocess.Popen(
            [sys.executable, os.path.join(ROOT, "tools", "web_serve.py"), SITE, "0"],
            stdout=subprocess.PIPE, text=True)
        url = server.stdout.readline().strip()
        browser = Browser(extra_flags=["--disable-webgl", "--disable-3d-apis"])
        try:
            page = browser.new_page(390, 844)
            page.navigate(url)
            text = page.wait_for("window.torvaneProblem", 30, "the page's message")
            self.assertIn("WebGL 2", text)
            shown = page.evaluate("document.getElementById('message').textContent")
            self.assertEqual(shown, text)
            data = page.screenshot()
            with open(os.path.join(SHOTS, "no_webgl.png"), "wb") as f:
                f.write(data)
        finally:
            browser.close()
            server.terminate()
            server.wait()
            server.stdout.close()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[1:]])
