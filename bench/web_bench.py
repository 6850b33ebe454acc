"""The browser version's speed in headless Chromium (software WebGL 2
through SwiftShader, as on a machine without a GPU): load time from
navigation to the lobby; frames per second in the lobby, on an empty field
and in a crowd at 540 x 960 (as render_bench draws on the desktop); and in
play on a phone (390 x 844 CSS pixels at 3 device pixels per pixel, touch
emulated) and on a 1280 x 720 page, under quality Auto and High. Beside
each figure, the floor: a bare WebGL 2 page (web_floor.html) clearing a
canvas of the game's drawing-buffer size at every animation frame in the
same browser, so each figure reads as a ratio to what the browser itself
does (frame time game / floor; the floor is capped at the browser's
animation-frame rate).

    bash tools/web.sh && /usr/bin/python3 bench/web_bench.py [BUILD_WEB_DIR] [ROUNDS]

A benchmark, not a test: it prints figures and judges nothing.
"""
import json
import os
import statistics
import subprocess
import sys
import time
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
from browser import Browser  # noqa: E402

SITE = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-web")
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
FLOOR_PAGE = os.path.join(ROOT, "bench", "web_floor.html")
MEASURE_SECONDS = 6.0

# Pages: CSS width and height, device pixels per CSS pixel, touch.
DESKTOP = (540, 960, 1, False)
PHONE = (390, 844, 3, True)
LANDSCAPE = (1280, 720, 1, False)
QUALITIES = ("auto", "high")


def config_with(extra="", quality=None):
    """The shipped config.txt with `extra` lines at the end of its last
    section, [torvane], where they override the file's values; and
    `quality` as [main]'s quality (replacing the file's line if it has one)."""
    with open(os.path.join(ROOT, "data", "config.txt")) as f:
        lines = f.read().rstrip("\n").split("\n")
    if quality:
        main = lines.index("[main]")
        end = next((i for i in range(main + 1, len(lines)) if not lines[i].strip()), len(lines))
        at = [i for i in range(main + 1, end) if lines[i].startswith("quality=")]
        if at:
            lines[at[0]] = f"quality={quality}"
        else:
            lines.insert(main + 1, f"quality={quality}")
    return "\n".join(lines) + ("\n" + extra if extra else "") + "\n"


# No enemy ever comes: the field with the player alone.
EMPTY = "enemy_spawn_interval=100000"
# Enemies every 20 ms that no shot kills, around a player nothing kills.
CROWD = ("enemy_spawn_interval=0.02\nenemy_initial_hps=1e6,1e6,1e6,1e6,1e6,1e6,1e6\n"
         "player_initial_hp=1e6\nbullet_interval=0.2")
# Play as it comes, but no death ends the measure early.
PLAY = "player_initial_hp=1e6"


def status(page):
    return json.loads(page.evaluate("UTF8ToString(Module._web_game_status())"))


def rate(page, counter, seconds=MEASURE_SECONDS):
    """Frames per second of `counter` (a page expression) over `seconds`."""
    start_frames, start = page.evaluate(counter), time.time()
    page.browser.pump(seconds)
    frames = page.evaluate(counter) - start_frames
    return frames / (time.time() - start)


def fps(page, seconds=MEASURE_SECONDS):
    return rate(page, "Module._web_frame_count()", seconds)


def crowd_fps(page):
    """Frames per second over the last MEASURE_SECONDS of a crowd that grows
    until 250 enemies, two minutes, or the game over (a hunter's ram is
    fatal whatever the health); and the fewest enemies in that span."""
    samples = []  # (seconds, frames, enemies)
    deadline = time.time() + 120
    while time.time() < deadline:
        s = status(page)
        if s["game_over"]:
            break
        samples.append((time.time(), page.evaluate("Module._web_frame_count()"), s["enemies"]))
        if s["enemies"] >= 250 and samples[-1][0] - samples[0][0] >= MEASURE_SECONDS:
            break
        page.browser.pump(0.5)
    window = [x for x in samples if x[0] >= samples[-1][0] - MEASURE_SECONDS]
    if len(window) < 2:
        return 0.0, 0
    return ((window[-1][1] - window[0][1]) / (window[-1][0] - window[0][0]),
            min(x[2] for x in window))


def new_page(browser, where, init_script=None):
    width, height, scale, touch = where
    return browser.new_page(width, height, scale=scale, touch=touch, mobile=touch,
                            init_script=init_script)


def open_game(browser, url, where=DESKTOP, config=None):
    options = {"configText": config} if config else {}
    page = new_page(browser, where, f"window.torvaneOptions = {json.dumps(options)};")
    started = time.time()
    page.navigate(url)
    page.wait_for("window.torvaneReady === true", 120, "the game to start")
    page.wait_for("Module._web_frame_count() >= 1", 60, "the first frame")
    return page, time.time() - started


def start_run(page):
    page.key("keyDown", "Enter", "Enter", 13)
    page.key("keyUp", "Enter", "Enter", 13)
    page.wait_for("JSON.parse(UTF8ToString(Module._web_game_status())).lobby === 0", 60, "a run")


def canvas_of(page):
    """The game's canvas: (drawing-buffer width, height, anti-aliased)."""
    w, h = page.evaluate("[Module.canvas.width, Module.canvas.height]")
    return w, h, status(page)["samples"] > 0


def quality_unknown(page):
    """True when the build does not know the quality key (its config reader
    says so on the page's console)."""
    return any('unknown key "quality"' in line for line in page.console())


def drawn_at(page):
    """The scale and tier the scene is drawn at now ("-" for a build that
    does not say)."""
    s = status(page)
    if "render_scale" not in s:
        return "-"
    tiers = ["full", "1 tap", "no AA", "no mdl sh"]
    return f"{s['render_scale']}% {tiers[s['tier']] if 0 <= s['tier'] < 4 else s['tier']}"


def floor_fps(browser, where, canvas):
    w, h, aa = canvas
    page = new_page(browser, where)
    query = urllib.parse.urlencode({"w": w, "h": h, "aa": int(aa)})
    page.navigate("file://" + urllib.parse.quote(FLOOR_PAGE) + "?" + query)
    page.wait_for("window.floorReady === true && window.floorFrames > 10", 60, "the floor's frames")
    page.browser.pump(1.0)
    result = rate(page, "window.floorFrames")
    page.close()
    return result


def main():
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "tools", "web_serve.py"), SITE, "0"],
                              stdout=subprocess.PIPE, text=True)
    url = server.stdout.readline().strip()
    browser = Browser()
    # Rows: name -> {"page", "canvas", "fps": [..], "floor": [..]}; other figures apart.
    rows = {}
    loads, crowd_enemies = [], []
    renderer, ignored = "", False

    def add(name, where, canvas, game, floor, rung="-"):
        row = rows.setdefault(name, {"page": "%dx%d@%g" % where[:3], "canvas": "%dx%d" % canvas[:2],
                                     "fps": [], "floor": [], "rung": rung})
        row["fps"].append(game)
        row["floor"].append(floor)
        row["rung"] = rung

    try:
        for _ in range(ROUNDS):
            floors = {}  # (page, canvas) -> floor fps, once a round

            def floor(where, canvas):
                if (where, canvas) not in floors:
                    floors[(where, canvas)] = floor_fps(browser, where, canvas)
                return floors[(where, canvas)]

            page, load = open_game(browser, url)
            loads.append(load)
            # An older build does not name its renderer.
            renderer = page.evaluate("Module._web_renderer_name ?"
                                     " UTF8ToString(Module._web_renderer_name()) : ''")
            page.browser.pump(2.0)
            game, canvas = fps(page), canvas_of(page)
            page.close()
            add("lobby", DESKTOP, canvas, game, floor(DESKTOP, canvas))

            page, _ = open_game(browser, url, config=config_with(EMPTY))
            start_run(page)
            page.browser.pump(2.0)
            game, canvas = fps(page), canvas_of(page)
            page.close()
            add("empty field", DESKTOP, canvas, game, floor(DESKTOP, canvas))

            page, _ = open_game(browser, url, config=config_with(CROWD))
            start_run(page)
            game, enemies = crowd_fps(page)
            canvas = canvas_of(page)
            page.close()
            crowd_enemies.append(enemies)
            add("crowd", DESKTOP, canvas, game, floor(DESKTOP, canvas))

            for where, what in ((PHONE, "phone"), (LANDSCAPE, "1280x720")):
                for quality in QUALITIES:
                    page, _ = open_game(browser, url, where, config_with(PLAY, quality))
                    start_run(page)
                    page.browser.pump(2.0)
                    game, canvas = fps(page), canvas_of(page)
                    ignored = ignored or quality_unknown(page)
                    rung = drawn_at(page)
                    page.close()
                    add(f"play, {what}, {quality}", where, canvas, game, floor(where, canvas),
                        rung)
    finally:
        browser.close()
        server.terminate()
        server.wait()
        server.stdout.close()

    median = statistics.median
    print(f"headless Chromium, WebGL 2 on {renderer or 'an unnamed renderer'}, {ROUNDS} rounds "
          f"(medians; each round's figures in brackets)")
    if ignored:
        print('  this build does not know the "quality" key (its config reader ignores it):'
              " the auto and high rows draw alike")
    print(f"  load to lobby: {median(loads):.1f} s ({', '.join(f'{v:.1f}' for v in loads)});"
          f" crowd: at least {', '.join(str(n) for n in crowd_enemies)} enemies in its measure"
          " (fewer when a hunter's ram ended the run early)")
    print(f"  {'':24s} {'page (CSS@ratio)':17s} {'canvas':10s} {'fps':>6s} {'floor fps':>10s}"
          f" {'game/floor':>11s}  {'drawn at (last)':16s} fps of each round")
    for name, row in rows.items():
        game, floor = median(row["fps"]), median(row["floor"])
        ratio = f"{floor / game:10.1f}x" if game > 0 else "          -"
        shown = ", ".join(f"{v:.1f}" for v in row["fps"])
        print(f"  {name:24s} {row['page']:17s} {row['canvas']:10s} {game:6.1f} {floor:10.1f}"
              f" {ratio}  {row['rung']:16s} ({shown})")
    print("  game/floor: the game's frame time over the floor's (a bare WebGL 2 canvas of the same"
          " size cleared every animation frame)")


if __name__ == "__main__":
    main()
