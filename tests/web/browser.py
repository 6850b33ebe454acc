"""A headless Chromium driven over the DevTools protocol (Debian's chromium
and python3-websocket; nothing is downloaded): pages with a viewport of
their own, touch and key input, script evaluation, screenshots, and the
errors a page reports."""
import atexit
import base64
import json
import os
import shutil
import subprocess
import tempfile
import time

import websocket

CHROMIUM = "/usr/bin/chromium"

# Software WebGL 2 through SwiftShader; no network beyond 127.0.0.1.
FLAGS = [
    "--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--autoplay-policy=no-user-gesture-required", "--no-first-run", "--disable-quic",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-extensions", "--disable-default-apps", "--mute-audio",
    "--remote-debugging-port=0",
]


# new_page's context for the browser's own, whose storage lasts in its
# profile folder (a new context's storage lasts only as long as it).
PROFILE_CONTEXT = ""


class Browser:
    def __init__(self, extra_flags=(), profile=None):
        """A new browser on a new profile, removed at close; or on the
        folder `profile`, which is kept (a later browser on it finds what
        this one stored)."""
        self.keep_profile = profile is not None
        self.profile = profile or tempfile.mkdtemp(prefix="torvane-chromium-")
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        if os.path.exists(port_file):
            os.remove(port_file)  # an earlier browser's
        self.process = subprocess.Popen(
            [CHROMIUM, *FLAGS, *extra_flags, f"--user-data-dir={self.profile}", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # A browser left running would draw on and take the machine's cores.
        atexit.register(self.close)
        deadline = time.time() + 60
        while True:
            if os.path.exists(port_file):
                with open(port_file) as f:
                    words = f.read().split()
                if len(words) >= 2:
                    break
            if time.time() > deadline or self.process.poll() is not None:
                raise RuntimeError("chromium did not open its DevTools port")
            time.sleep(0.1)
        port, path = words[:2]
        self.ws = websocket.create_connection(f"ws://127.0.0.1:{port}{path}", timeout=120,
                                              suppress_origin=True)
        self.next_id = 0
        self.events = []

    def call(self, method, params=None, session=None, timeout=120):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.ws.send(json.dumps(message))
        deadline = time.time() + timeout
        while True:
            self.ws.settimeout(max(0.1, deadline - time.time()))
            reply = json.loads(self.ws.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    def pump(self, seconds=0.0):
        """Collects the events that arrive within `seconds`."""
        deadline = time.time() + seconds
        while True:
            self.ws.settimeout(max(0.01, deadline - time.time()))
            try:
                reply = json.loads(self.ws.recv())
            except websocket.WebSocketTimeoutException:
                return
            if "method" in reply:
                self.events.append(reply)
            if time.time() >= deadline:
                return

    def new_context(self):
        """A context of its own: storage (IndexedDB above all) shared only by
        the pages opened in it."""
        return self.call("Target.createBrowserContext")["browserContextId"]

    def new_page(self, width, height, scale=1.0, touch=False, mobile=False, init_script=None,
                 context=None):
        """A page in `context` (PROFILE_CONTEXT: the browser's own), or in a
        new context of its own."""
        if context is None:
            context = self.new_context()
        where = {"browserContextId": context} if context else {}
        target = self.call("Target.createTarget",
                           {"url": "about:blank", "newWindow": True, **where})["targetId"]
        session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, target, session, context)
        for domain in ("Page", "Runtime", "Log"):
            page.call(f"{domain}.enable")
        page.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})
        if touch:
            page.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        if init_script:
            page.call("Page.addScriptToEvaluateOnNewDocument", {"source": init_script})
        return page

    def close(self):
        if self.process.poll() is not None:
            return
        try:
            self.call("Browser.close", timeout=10)
        except Exception:
            pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
        if not self.keep_profile:
            shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    def __init__(self, browser, target, session, context):
        self.browser, self.target, self.session = browser, target, session
        self.context = context

    def call(self, method, params=None, timeout=120):
        return self.browser.call(method, params, self.session, timeout)

    def navigate(self, url):
        self.call("Page.navigate", {"url": url})

    def reload(self):
        self.call("Page.reload", {"ignoreCache": True})

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True})
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def messages(self):
        """(level, text) of each console message, log entry and uncaught
        exception (level "exception") of this page so far."""
        self.browser.pump()
        for e in self.browser.events:
            if e.get("sessionId") != self.session:
                continue
            p = e.get("params", {})
            if e["method"] == "Runtime.exceptionThrown":
                yield "exception", json.dumps(p["exceptionDetails"])[:400]
            elif e["method"] == "Runtime.consoleAPICalled":
                yield p["type"], " ".join(
                    str(a.get("value", a.get("description", ""))) for a in p["args"])
            elif e["method"] == "Log.entryAdded":
                yield p["entry"]["level"], p["entry"]["text"]

    def errors(self):
        """Uncaught exceptions, console errors and error log entries of this page."""
        return [text for level, text in self.messages() if level in ("exception", "error")]

    def console(self):
        """Every console message and log entry of this page, as "level: text"."""
        return [f"{level}: {text}" for level, text in self.messages() if level != "exception"]

    def wait_for(self, expression, timeout, what=None):
        """Evaluates `expression` until it is truthy; returns its value."""
        deadline = time.time() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.time() > deadline:
                raise AssertionError(f"timed out after {timeout} s waiting for {what or expression}")
            self.browser.pump(0.1)

    def touch(self, kind, points):
        self.call("Input.dispatchTouchEvent", {
            "type": kind,
            "touchPoints": [{"x": x, "y": y, "id": i} for i, x, y in points]})

    def key(self, kind, key, code, key_code):
        self.call("Input.dispatchKeyEvent", {
            "type": kind, "key": key, "code": code, "windowsVirtualKeyCode": key_code,
            "nativeVirtualKeyCode": key_code})

    def set_file_input(self, selector, path):
        """Chooses the file `path` in the page's file input `selector`, as a
        person picking it would (the input's change event follows)."""
        root = self.call("DOM.getDocument")["root"]["nodeId"]
        node = self.call("DOM.querySelector", {"nodeId": root, "selector": selector})["nodeId"]
        self.call("DOM.setFileInputFiles", {"files": [path], "nodeId": node})

    def screenshot(self):
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        return base64.b64decode(data)

    def close(self):
        self.browser.call("Target.closeTarget", {"targetId": self.target})
