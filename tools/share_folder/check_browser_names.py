#!/usr/bin/env python3
"""A browser downloads files whose names are not UTF-8 or hold control bytes
from the share's index.

The share tool serves a folder holding "caf<0xE9>.wav" (one Latin-1 byte) and
one file for each control byte a Linux name may hold (1-31 and 127) on a free
port; headless Chromium, driven over its DevTools pipe, opens the index,
reads the link and its text as the page shows them, clicks the link and
downloads the file. Passes when the download holds the file's exact bytes,
the link the browser resolved names the byte (%E9) and the text shows it as
U+FFFD, and when the page fetches each control byte's link as the browser
resolves it and gets that file's exact bytes.

usage: check_browser_names.py SHARE_TOOL [CHROMIUM]
"""
import json
import select
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

NAME = b"caf\xe9.wav"
# "c9 <tab>.wav" and the like, with the file's own bytes.
CONTROLS = {b"c%d %s.wav" % (byte, bytes([byte])): b"control byte %d\n" % byte
            for byte in list(range(1, 32)) + [127]}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class DevTools:
    """Chromium's DevTools protocol over --remote-debugging-pipe (fds 3 and 4)."""

    def __init__(self, chromium, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        flags = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--remote-debugging-pipe", "about:blank"]

        # The shell puts the pipe's ends on the descriptors Chromium reads and writes.
        wire = 'exec "$0" "$@" 3<&%d 4>&%d' % (to_browser_r, from_browser_w)
        self.process = subprocess.Popen(["/bin/sh", "-c", wire, chromium] + flags,
                                        pass_fds=(to_browser_r, from_browser_w),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        os.set_blocking(self.from_browser, False)
        self.pending = b""
        self.events = []
        self.last_id = 0

    def close(self):
        self.process.kill()
        self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)

    def _read(self, until):
        """The next message, waiting at most until the time given; None then."""
        while b"\0" not in self.pending:
            left = until - time.monotonic()
            if left <= 0:
                return None

            ready, _, _ = select.select([self.from_browser], [], [], left)
            if ready:
                chunk = os.read(self.from_browser, 65536)
                if not chunk:
                    return None
                self.pending += chunk
        message, self.pending = self.pending.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None, timeout=30):
        self.last_id += 1
        message = {"id": self.last_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        until = time.monotonic() + timeout
        while True:
            answer = self._read(until)
            if answer is None:
                raise RuntimeError("no answer to " + method)
            if answer.get("id") == self.last_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            self.events.append(answer)

    def wait_event(self, test, timeout=30):
        """The first event (kept or new) for which test is true, or None."""
        until = time.monotonic() + timeout
        while True:
            for event in self.events:
                if test(event):
                    self.events.remove(event)
                    return event
            event = self._read(until)
            if event is None:
                return None
            self.events.append(event)


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    tool = sys.argv[1]
    chromium = sys.argv[2] if len(sys.argv) == 3 else shutil.which("chromium")
    if not chromium:
        raise SystemExit("chromium is not installed")
    work = tempfile.mkdtemp(prefix="gemvane_browser_names_")
    failures = []
    share = None
    devtools = None
    try:
        folder = os.path.join(work.encode(), b"quenvar", b"brevlin")
        os.makedirs(folder)
        content = bytes((i * 7 + 3) % 256 for i in range(300000))
        with open(os.path.join(folder, NAME), "wb") as f:
            f.write(content)
        for name, bytes_of_name in CONTROLS.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(bytes_of_name)
        port = free_port()
        share = subprocess.Popen([tool, os.path.join(work, "quenvar"), "--port", str(port)],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        status = share.stdout.readline().decode(errors="replace").strip()
        if not status or status.startswith("Not connected"):
            raise SystemExit("the share tool does not serve: %r" % status)

        downloads = os.path.join(work, "downloads")
        os.makedirs(downloads)
        devtools = DevTools(chromium, os.path.join(work, "profile"))
        devtools.call("Browser.setDownloadBehavior",
                      {"behavior": "allow", "downloadPath": downloads, "eventsEnabled": True})
        target = devtools.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = devtools.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        devtools.call("Page.enable", session=session)
        devtools.call("Page.navigate", {"url": "http://127.0.0.1:%d/" % port}, session=session)
        if not devtools.wait_event(lambda e: e.get("method") == "Page.loadEventFired"):
            raise SystemExit("the index did not load")
        found = devtools.call("Runtime.evaluate", {
            "expression": "(() => { const a = [...document.links].find(l => l.textContent.startsWith('caf'));"
                          " return a ? [a.href, a.textContent] : null; })()",
            "returnByValue": True}, session=session)["result"].get("value")
        if not found:
            raise SystemExit("the index has no link to the file")
        href, text = found
        print("link as the browser resolved it:", href)
        print("text as the page shows it:", text)
        if not href.endswith("/brevlin/caf%E9.wav"):
            failures.append("the link does not name the byte: %r" % href)
        if text != "caf\ufffd.wav":
            failures.append("the text does not show U+FFFD: %r" % text)

        # Each control byte's link, fetched as the browser resolves it.
        fetched = devtools.call("Runtime.evaluate", {
            "expression": "Promise.all([...document.links].filter(l => /\\/c\\d+%20/.test(l.href))"
                          ".map(l => fetch(l.href).then(r => r.text().then(t => [l.href, r.status, t]))))",
            "awaitPromise": True, "returnByValue": True}, session=session)["result"].get("value") or []
        got_controls = {}
        for href, code, body in fetched:
            if code != 200:
                failures.append("%s answered %d" % (href, code))
            got_controls[body] = got_controls.get(body, 0) + 1
        for name, bytes_of_name in CONTROLS.items():
            if got_controls.get(bytes_of_name.decode()) != 1:
                failures.append("%r was not fetched once byte for byte" % name)
        print("control-byte links fetched: %d of %d" % (len(fetched), len(CONTROLS)))

        devtools.call("Runtime.evaluate", {
            "expression": "[...document.links].find(l => l.textContent.startsWith('caf')).click()"}, session=session)
        done = devtools.wait_event(lambda e: e.get("method") == "Browser.downloadProgress"
                                   and e["params"].get("state") in ("completed", "canceled"), timeout=60)
        if not done or done["params"]["state"] != "completed":
            failures.append("the download did not complete: %r" % (done and done["params"]))
        else:
            files = [f for f in os.listdir(downloads) if not f.endswith(".crdownload")]
            if len(files) != 1:
                failures.append("downloads: %r" % files)
            else:
                with open(os.path.join(downloads, files[0]), "rb") as f:
                    got = f.read()
                print("downloaded %d bytes as %r" % (len(got), files[0]))
                if got != content:
                    failures.append("the download differs from the file (%d bytes of %d)" % (len(got), len(content)))
    finally:
        if devtools:
            devtools.close()
        if share:
            share.terminate()
            share.wait()
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
