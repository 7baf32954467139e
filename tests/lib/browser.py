#!/usr/bin/env python3
"""Drives a page in headless chromium, for the end-to-end tests.

    python3 browser.py [--size WxH] [--scale S] [--chromium PATH] URL ACTION...

Opens URL (in a window of W x H CSS pixels, default 640x480, with S device
pixels to a CSS pixel, default 1) in a fresh headless chromium (its own profile in a temporary
folder, no network service of its own: no updates, no sync) talked to
through the DevTools protocol on a pipe, so that no port is opened. Then
runs the actions in order:

    shot:FILE          the page's picture as a PNG
    wait:MS            waits MS milliseconds
    drag:X1,Y1,X2,Y2   presses the left button at (X1, Y1), moves to (X2, Y2)
                       in ten steps and releases it there
    key:K              presses and releases the key K (a character, or
                       Space, ArrowLeft, ArrowRight, ArrowUp, ArrowDown)
    wheel:X,Y,DY       one turn of the wheel at (X, Y), DY < 0 away from the user
    until:EXPRESSION   waits (up to 30 s) until EXPRESSION is true
    eval:EXPRESSION    prints the value of EXPRESSION (awaited when a promise)
                       as one line of JSON

It ends with status 0 when all went well, and with 1 after naming what went
wrong when the page threw an error, wrote an error to its console, opened a
dialog (alert), asked for anything but a file: or data: address, or did not
load. Only the Python standard library is used.
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time


class Browser:
    def __init__(self, chromium, width, height, scale=1.0):
        self.profile = tempfile.mkdtemp(prefix="weft-chromium-")
        self.log = open(os.path.join(self.profile, "chromium.log"), "wb")
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        # The pipe protocol reads on fd 3 and writes on fd 4.
        def child_fds():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)
        self.process = subprocess.Popen(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
             "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--disable-extensions",
             "--hide-scrollbars", "--mute-audio", "--remote-debugging-pipe",
             "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (width, height),
             "about:blank"],
            # The fds are put in place after the fork; closing the others
            # would come after that and close them, and Python's own fds are
            # not inherited anyway.
            preexec_fn=child_fds, close_fds=False,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.log)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.problems = []
        self.session = None
        self.width, self.height, self.scale = width, height, scale

    def close(self):
        try:
            self.call("Browser.close", session=False, timeout=5)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            if time.time() > deadline:
                raise TimeoutError("chromium did not answer in time")
            import select
            ready, _, _ = select.select([self.from_browser], [], [], 0.2)
            if ready:
                chunk = os.read(self.from_browser, 1 << 20)
                if not chunk:
                    raise EOFError("chromium closed its pipe")
                self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def _note_event(self, message):
        method, params = message.get("method"), message.get("params", {})
        if method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            text = details.get("exception", {}).get("description") or details.get("text")
            self.problems.append("script error: %s" % text)
        elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
            texts = [str(a.get("value", a.get("description", ""))) for a in params.get("args", [])]
            self.problems.append("console error: %s" % " ".join(texts))
        elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
            self.problems.append("log error: %s" % params["entry"].get("text"))
        elif method == "Network.requestWillBeSent":
            url = params.get("request", {}).get("url", "")
            if not (url.startswith("file:") or url.startswith("data:")):
                self.problems.append("asked the network for %s" % url[:200])
        elif method == "Page.javascriptDialogOpening":
            self.problems.append("opened a dialog: %s" % params.get("message"))
            self.call("Page.handleJavaScriptDialog", {"accept": True}, wait=False)
        self.events.append(message)

    def call(self, method, params=None, session=True, timeout=30, wait=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        if not wait:
            return None
        deadline = time.time() + timeout
        while True:
            answer = self._read_message(deadline)
            if answer.get("id") == self.next_id and "method" not in answer:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            if "method" in answer:
                self._note_event(answer)

    def wait_event(self, method, timeout=30):
        for i, event in enumerate(self.events):
            if event.get("method") == method:
                del self.events[i]
                return event
        deadline = time.time() + timeout
        while True:
            message = self._read_message(deadline)
            if "method" in message:
                self._note_event(message)
                if message["method"] == method:
                    self.events.pop()
                    return message

    def pump(self, seconds):
        """Takes in events for `seconds` while the page runs."""
        deadline = time.time() + seconds
        while True:
            try:
                message = self._read_message(deadline)
            except TimeoutError:
                return
            if "method" in message:
                self._note_event(message)

    def open(self, url):
        targets = self.call("Target.getTargets", session=False)["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": page["targetId"], "flatten": True},
                                 session=False)["sessionId"]
        for domain in ("Runtime", "Log", "Page", "Network"):
            self.call(domain + ".enable")
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": self.width, "height": self.height, "deviceScaleFactor": self.scale,
                   "mobile": False})
        self.call("Page.navigate", {"url": url})
        self.wait_event("Page.loadEventFired")

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError("eval: %s" % result["exceptionDetails"].get("text"))
        return result.get("result", {}).get("value")

    def shot(self, path):
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def mouse(self, kind, x, y, buttons, **more):
        params = {"type": kind, "x": x, "y": y, "button": "left" if kind != "mouseMoved" else
                  ("left" if buttons else "none"), "buttons": buttons}
        params.update(more)
        self.call("Input.dispatchMouseEvent", params)

    def drag(self, x1, y1, x2, y2):
        self.mouse("mouseMoved", x1, y1, 0)
        self.mouse("mousePressed", x1, y1, 1, clickCount=1)
        for i in range(1, 11):
            self.mouse("mouseMoved", x1 + (x2 - x1) * i / 10, y1 + (y2 - y1) * i / 10, 1)
        self.mouse("mouseReleased", x2, y2, 0, clickCount=1)

    KEYS = {"Space": (" ", "Space", 32), "ArrowLeft": ("ArrowLeft", "ArrowLeft", 37),
            "ArrowUp": ("ArrowUp", "ArrowUp", 38), "ArrowRight": ("ArrowRight", "ArrowRight", 39),
            "ArrowDown": ("ArrowDown", "ArrowDown", 40)}

    def key(self, name):
        if name in self.KEYS:
            key, code, virtual = self.KEYS[name]
        else:
            key, code, virtual = name, "Key" + name.upper(), ord(name.upper())
        text = key if len(key) == 1 else ""
        self.call("Input.dispatchKeyEvent", {"type": "keyDown", "key": key, "code": code,
                                             "text": text, "windowsVirtualKeyCode": virtual})
        self.call("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code,
                                             "windowsVirtualKeyCode": virtual})

    def wheel(self, x, y, dy):
        self.call("Input.dispatchMouseEvent", {"type": "mouseWheel", "x": x, "y": y,
                                               "deltaX": 0, "deltaY": dy})


def main(argv):
    width, height, scale = 640, 480, 1.0
    chromium = shutil.which("chromium") or "/usr/bin/chromium"
    while argv and argv[0].startswith("--"):
        if argv[0] == "--size":
            width, height = (int(v) for v in argv[1].lower().split("x"))
        elif argv[0] == "--scale":
            scale = float(argv[1])
        elif argv[0] == "--chromium":
            chromium = argv[1]
        else:
            sys.exit("browser.py: unknown option " + argv[0])
        argv = argv[2:]
    if not argv:
        sys.exit(__doc__)
    url, actions = argv[0], argv[1:]
    browser = Browser(chromium, width, height, scale)
    try:
        browser.open(url)
        for action in actions:
            name, _, value = action.partition(":")
            if name == "shot":
                browser.shot(value)
            elif name == "wait":
                browser.pump(int(value) / 1000.0)
            elif name == "drag":
                browser.drag(*(float(v) for v in value.split(",")))
            elif name == "key":
                browser.key(value)
            elif name == "wheel":
                x, y, dy = (float(v) for v in value.split(","))
                browser.wheel(x, y, dy)
            elif name == "until":
                deadline = time.time() + 30
                while not browser.evaluate(value):
                    if time.time() > deadline:
                        raise TimeoutError("still not true after 30 s: " + value)
                    browser.pump(0.05)
            elif name == "eval":
                print(json.dumps(browser.evaluate(value)), flush=True)
            else:
                raise ValueError("unknown action " + action)
        browser.pump(0.1)
    except Exception as e:  # a page that cannot be driven is a failure too
        browser.problems.append("%s: %s" % (type(e).__name__, e))
    finally:
        browser.close()
    for problem in browser.problems:
        print("browser.py: " + problem, file=sys.stderr)
    return 1 if browser.problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
