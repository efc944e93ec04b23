"""Drives the page in headless Chromium over the DevTools protocol, on a pipe (no port, no extra package).

The page is served on 127.0.0.1 from its folder by the standard library's HTTP server, as a user would
serve it. Every wait is for a state of the page or the browser, with a deadline that only ends a test
that hangs.
"""

import fcntl
import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time


class PageError(Exception):
    pass


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


class PageServer:
    """The page's folder on 127.0.0.1, on a port of the system's choosing."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Browser:
    """One headless Chromium with one page, and the downloads it makes."""

    def __init__(self, chromium, deadline=60.0):
        self.deadline = deadline
        self.profile = tempfile.mkdtemp(prefix="skyloom-page-profile-")
        self.downloads = tempfile.mkdtemp(prefix="skyloom-page-downloads-")
        # The browser's ends above 9, so that putting them at 3 and 4 overwrites neither.
        to_browser_read, to_browser_write = os.pipe()
        from_browser_read, from_browser_write = os.pipe()
        ends = [fcntl.fcntl(end, fcntl.F_DUPFD, 10) for end in (to_browser_read, from_browser_write)]
        os.close(to_browser_read)
        os.close(from_browser_write)
        to_browser_read, from_browser_write = ends
        # Chromium reads commands on descriptor 3 and writes answers on 4.
        def descriptors():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)
        self.process = subprocess.Popen(
            [chromium, "--headless=new", "--no-sandbox", "--remote-debugging-pipe", "--no-first-run",
             "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--disable-extensions", "--mute-audio", "--disable-dev-shm-usage", f"--user-data-dir={self.profile}",
             "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=descriptors, pass_fds=(3, 4, to_browser_read, from_browser_write))
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.to_browser = os.fdopen(to_browser_write, "wb", buffering=0)
        self.from_browser = os.fdopen(from_browser_read, "rb", buffering=0)
        self.pending = b""
        self.next_id = 0
        self.events = []
        self.session = None
        self.console = []
        target = next(t for t in self.call("Target.getTargets")["targetInfos"] if t["type"] == "page")
        self.session = self.call("Target.attachToTarget", targetId=target["targetId"], flatten=True,
                                 session=False)["sessionId"]
        self.call("Browser.setDownloadBehavior", behavior="allowAndName", downloadPath=self.downloads,
                  eventsEnabled=True, session=False)
        self.call("Page.enable")
        self.call("Runtime.enable")
        self.call("Page.setInterceptFileChooserDialog", enabled=True)

    def close(self):
        try:
            self.call("Browser.close", session=False)
            self.process.wait(timeout=10)
        except Exception:
            self.process.kill()
            self.process.wait()
        for stream in (self.to_browser, self.from_browser):
            stream.close()
        shutil.rmtree(self.profile, ignore_errors=True)
        shutil.rmtree(self.downloads, ignore_errors=True)

    def _read_message(self):
        while b"\0" not in self.pending:
            chunk = self.from_browser.read(1 << 16)
            if not chunk:
                raise PageError("Chromium closed its DevTools pipe")
            self.pending += chunk
        message, self.pending = self.pending.split(b"\0", 1)
        return json.loads(message)

    def _keep_event(self, message):
        if message.get("method") == "Runtime.consoleAPICalled":
            self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in message["params"]["args"]))
        elif message.get("method") == "Runtime.exceptionThrown":
            self.console.append("exception: " + json.dumps(message["params"]["exceptionDetails"])[:2000])
        self.events.append(message)

    def call(self, method, session=True, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session and self.session:
            message["sessionId"] = self.session
        self.to_browser.write(json.dumps(message).encode() + b"\0")
        while True:
            answer = self._read_message()
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise PageError(f"{method}: {answer['error']}")
                return answer.get("result", {})
            self._keep_event(answer)

    def wait_for_event(self, method, accept=lambda params: True):
        end = time.monotonic() + self.deadline
        while True:
            for index, event in enumerate(self.events):
                if event.get("method") == method and accept(event["params"]):
                    del self.events[index]
                    return event["params"]
            if time.monotonic() > end:
                raise PageError(f"no {method} within {self.deadline} s; the page's console: {self.console}")
            # A round trip that lets the browser's events in.
            self.call("Runtime.evaluate", expression="0")
            time.sleep(0.02)

    def evaluate(self, expression, await_promise=False):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=await_promise)
        if "exceptionDetails" in result:
            raise PageError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_until(self, expression, what):
        end = time.monotonic() + self.deadline
        while not self.evaluate(expression):
            if time.monotonic() > end:
                raise PageError(f"the page never showed {what}; its console: {self.console}")
            time.sleep(0.02)

    # The user's actions.

    def open_page(self, url):
        self.call("Page.navigate", url=url)
        self.wait_until("document.body && document.body.dataset.ready === 'true' || "
                        "document.getElementById('message')?.open === true", "its first picture")
        if self.evaluate("document.body.dataset.ready !== 'true'"):
            raise PageError("the page did not start: " + self.evaluate("document.getElementById('messageText').textContent"))

    def click(self, selector):
        box = self.evaluate(f"(() => {{ const r = document.querySelector({json.dumps(selector)}).getBoundingClientRect();"
                            " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1], button="left", clickCount=1)

    def menu(self, menu_id, item_id):
        self.click(f"#{menu_id}")
        self.wait_until(f"!document.querySelector('#{item_id}').closest('[hidden]')", f"the {item_id} item")
        self.click(f"#{item_id}")

    def idle(self):
        self.wait_until("document.getElementById('frmMain').getAttribute('aria-busy') === 'false'", "the end of a command")

    def load_image(self, path):
        """File > Load Image, and the picture chosen in the file picker it opens."""
        self.menu("mnuFile", "mnuFileClose")
        chooser = self.wait_for_event("Page.fileChooserOpened")
        self.call("DOM.setFileInputFiles", files=[path], backendNodeId=chooser["backendNodeId"])

    def drop_files(self, paths):
        box = self.evaluate("(() => { const r = document.getElementById('Image1').getBoundingClientRect();"
                            " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        data = {"items": [], "files": paths, "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            self.call("Input.dispatchDragEvent", type=kind, x=box[0], y=box[1], data=data)

    def save_background(self):
        """File > Save Background: the name the download takes and its bytes."""
        self.menu("mnuFile", "mnuFileSave")
        began = self.wait_for_event("Browser.downloadWillBegin")
        self.wait_for_event("Browser.downloadProgress",
                            lambda p: p["guid"] == began["guid"] and p["state"] in ("completed", "canceled"))
        with open(os.path.join(self.downloads, began["guid"]), "rb") as file:
            return began["suggestedFilename"], file.read()

    def shown_area(self):
        """The picture area's 640 x 480 pixels as the page shows them, red, green, blue and alpha."""
        encoded = self.evaluate(
            "(() => { const d = document.getElementById('Image1').getContext('2d').getImageData(0, 0, 640, 480).data;"
            " let s = ''; for (let i = 0; i < d.length; i += 32768) s += String.fromCharCode(...d.subarray(i, i + 32768));"
            " return btoa(s); })()")
        import base64
        return base64.b64decode(encoded)

    def text(self, element_id):
        return self.evaluate(f"document.getElementById({json.dumps(element_id)}).value")

    def message(self):
        """The sentence of the message box, once it shows, closing it with OK."""
        self.wait_until("document.getElementById('message').open", "its message box")
        sentence = self.evaluate("document.getElementById('messageText').textContent")
        self.click("#messageOK")
        self.wait_until("!document.getElementById('message').open", "its message box closed")
        return sentence
