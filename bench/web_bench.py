"""The browser version's speed in headless Chromium (software WebGL 2
through SwiftShader, as on a machine without a GPU): load time from
navigation to the lobby, and frames per second in the lobby, on an empty
field and in a crowd, at 540 x 960 as render_bench draws on the desktop.

    bash tools/web.sh && /usr/bin/python3 bench/web_bench.py [BUILD_WEB_DIR] [ROUNDS]

A benchmark, not a test: it prints figures and judges nothing.
"""
import json
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
from browser import Browser  # noqa: E402

SITE = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-web")
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
WIDTH, HEIGHT = 540, 960
MEASURE_SECONDS = 6.0


def config_with(extra):
    # At the end of the last section, [torvane], they override the file's values.
    with open(os.path.join(ROOT, "data", "config.txt")) as f:
        text = f.read()
    return text.rstrip("\n") + "\n" + extra + "\n"


# No enemy ever comes: the field with the player alone.
EMPTY = "enemy_spawn_interval=100000"
# Enemies every 20 ms that no shot kills, around a player nothing kills.
CROWD = ("enemy_spawn_interval=0.02\nenemy_initial_hps=1e6,1e6,1e6,1e6,1e6,1e6,1e6\n"
         "player_initial_hp=1e6\nbullet_interval=0.2")


def status(page):
    return json.loads(page.evaluate("UTF8ToString(Module._web_game_status())"))


def fps(page, seconds=MEASURE_SECONDS):
    start_frames, start = page.evaluate("Module._web_frame_count()"), time.time()
    page.browser.pump(seconds)
    frames = page.evaluate("Module._web_frame_count()") - start_frames
    return frames / (time.time() - start)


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


def open_game(browser, url, config=None):
    options = {"configText": config} if config else {}
    page = browser.new_page(WIDTH, HEIGHT, init_script=f"window.torvaneOptions = {json.dumps(options)};")
    started = time.time()
    page.navigate(url)
    page.wait_for("window.torvaneReady === true", 120, "the game to start")
    page.wait_for("Module._web_frame_count() >= 1", 60, "the first frame")
    return page, time.time() - started


def start_run(page):
    page.key("keyDown", "Enter", "Enter", 13)
    page.key("keyUp", "Enter", "Enter", 13)
    page.wait_for(f"JSON.parse(UTF8ToString(Module._web_game_status())).lobby === 0", 60, "a run")


def main():
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "tools", "web_serve.py"), SITE, "0"],
                              stdout=subprocess.PIPE, text=True)
    url = server.stdout.readline().strip()
    browser = Browser()
    rows = {"load to lobby (s)": [], "lobby (fps)": [], "empty field (fps)": [],
            "crowd (fps)": [], "crowd enemies": []}
    try:
        for _ in range(ROUNDS):
            page, load = open_game(browser, url)
            rows["load to lobby (s)"].append(load)
            page.browser.pump(2.0)
            rows["lobby (fps)"].append(fps(page))
            page.close()

            page, _ = open_game(browser, url, config_with(EMPTY))
            start_run(page)
            page.browser.pump(2.0)
            rows["empty field (fps)"].append(fps(page))
            page.close()

            page, _ = open_game(browser, url, config_with(CROWD))
            start_run(page)
            rate, enemies = crowd_fps(page)
            rows["crowd (fps)"].append(rate)
            rows["crowd enemies"].append(enemies)
            page.close()
    finally:
        browser.close()
        server.terminate()
        server.wait()
        server.stdout.close()

    print(f"headless Chromium, SwiftShader WebGL 2, {WIDTH} x {HEIGHT}, {ROUNDS} rounds")
    for name, values in rows.items():
        shown = ", ".join(f"{v:.1f}" for v in values)
        print(f"  {name:20s} median {statistics.median(values):7.1f}   ({shown})")


if __name__ == "__main__":
    main()
