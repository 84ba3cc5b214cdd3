#!/usr/bin/env python3
"""A new mix and a visualiser as a hand makes them, read from the real X
screen (xwd), with the window tool's state report beside it (built-in
640 x 920 skin, default mix, no window manager):

  1. Real X clicks, each press held apart from its release: the Menu
     button, "New", the pak row CHOSEN_ROW of the new-mix list, "Empty".
     The tool reports the chosen pak as current with its splash shown; the
     screen shows that pak's splash picture fitted into the skin's splash
     box: the colours at a grid of points over the picture match its
     picture and no other pak's as well.
  2. Once the splash has closed and the mix plays, a real click on the
     visualiser button: the state report lists the menu, cancel,
     visualiser and help buttons hidden and the visual settings button
     shown while the visualiser runs.
  3. Real Escape stops it: the report lists menu, visualiser and help shown
     again and cancel hidden; the screen shows the Menu button's face in its
     box again, and a real click on it opens the main menu (the tool then
     quits).

usage: check_mixer_splash_visualiser.py TOOL SKIN_XML PAKS_FOLDER
(run on an X display; HOME names the tool's home folder, made afresh)"""
import os
import queue
import re
import shutil
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "gadget_gallery"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "app"))
from check_snapshot import read_png  # noqa: E402
from xwd_image import XwdImage  # noqa: E402

CHOSEN_ROW = 2  # "RarAre 1 (D Major)": the rows are the paks' names in order
CHOSEN_PAK = "KX_RarAre1_DMaj"
LIST_ROW_Y = 134  # the new-mix list's first row, 44 pixels a row
MENU_BUTTON = (4, 6, 110, 48)
VISUALISER_BUTTON = (406, 6, 110, 48)
TOP_BUTTON_FACE = (0x30, 0x38, 0x40)
PRESS_MS = 80
LINE_SECONDS = 120  # the tool bounds each of its own waits; this only ends a hung run
SCREEN_SECONDS = 20
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def near(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def skin_box(skin, element):
    body = re.search(r"<%s\b([^>]*)>" % element, skin).group(1)
    value = {k: int(v, 0) for k, v in re.findall(r'\b(\w+)="([^"]*)"', body) if re.match(r"^(0x)?[0-9a-fA-F]+$", v)}
    return value["x"], value["y"], value["w"], value["h"]


class Tool:
    """The window tool running a script; its report lines as they come."""

    def __init__(self, path, steps):
        self.proc = subprocess.Popen([path, "--script", steps], stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            print("tool: " + line.rstrip())
            self.lines.put(line.strip())
        self.lines.put(None)

    def line(self, prefix, timeout=LINE_SECONDS):
        """The next report line beginning with prefix; None when the tool
        ended or nothing came in time."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                line = self.lines.get(timeout=0.2)
            except queue.Empty:
                continue
            if line is None:
                return None
            if line.startswith(prefix):
                return line
        return None

    def has_line(self):
        return not self.lines.empty()


def window_origin():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Mixer$"], capture_output=True,
                           text=True).stdout.split()
    if not found:
        return None
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", found[0]], capture_output=True, text=True).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"])


def shot():
    for _ in range(5):
        p = subprocess.run(["xwd", "-root", "-silent"], capture_output=True)
        if p.returncode == 0 and p.stdout:
            return XwdImage(p.stdout)
        time.sleep(0.2)
    raise RuntimeError("xwd could not capture the screen")


def press(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "mousedown", "1"], check=True)
    time.sleep(PRESS_MS / 1000)
    subprocess.run(["xdotool", "mouseup", "1"], check=True)


class Splashes:
    """Every pak's splash picture and the points where the screen is compared
    with it: a grid over the picture as the mixer fits it into the box."""

    def __init__(self, paks_folder, box):
        self.pictures = {}
        for name in sorted(os.listdir(paks_folder)):
            path = os.path.join(paks_folder, name, "splash.png")
            if os.path.isfile(path):
                self.pictures[name] = read_png(path)
        width, height = next(iter(self.pictures.values()))[:2]
        # The box less a pixel each side; the picture scaled to fit and centred.
        ax, ay, aw, ah = box[0] + 1, box[1] + 1, box[2] - 2, box[3] - 2
        scale = min(aw / width, ah / height)
        dw, dh = int(width * scale), int(height * scale)
        dx, dy = ax + (aw - dw) // 2, ay + (ah - dh) // 2
        # Picture pixels (centres) and where they land on the window.
        self.points = []
        for i in range(16):
            for j in range(20):
                px, py = width * (2 * i + 1) // 32, height * (2 * j + 1) // 40
                self.points.append((px, py, dx + int((px + 0.5) * scale), dy + int((py + 0.5) * scale)))

    def scores(self, image, origin):
        """Per pak: the share of points whose screen colour is its picture's."""
        seen = [image.rgb(origin[0] + wx, origin[1] + wy) for _, _, wx, wy in self.points]
        result = {}
        for name, (_, _, bpp, rows) in self.pictures.items():
            same = sum(1 for (px, py, _, _), colour in zip(self.points, seen)
                       if near(colour, tuple(rows[py][px * bpp:px * bpp + 3]), 12))
            result[name] = same / len(self.points)
        return result


def main():
    tool_path, skin_path, paks_folder = sys.argv[1:4]
    home = os.environ["HOME"]
    shutil.rmtree(home, ignore_errors=True)
    for sub in ("Documents", "config"):
        os.makedirs(os.path.join(home, sub))
    skin = open(skin_path, encoding="utf-8").read()
    splashes = Splashes(paks_folder, skin_box(skin, "ksplash"))
    check(CHOSEN_PAK in splashes.pictures and len(splashes.pictures) == 17, "the seventeen paks' splash pictures")

    def at(x, y, w, h):
        """A real press at the centre of a box of the window."""
        return "xdown:%d,%d wait:%d xup" % (x + w // 2, y + h // 2, PRESS_MS)

    gadget = "xgadgetdown:%s,50,50 wait:" + str(PRESS_MS) + " xup"
    row = "xdown:300,%d wait:%d xup" % (LIST_ROW_Y + 44 * CHOSEN_ROW, PRESS_MS)
    steps = " ".join([
        at(*MENU_BUTTON), "await:BrevlinMenuDialog", gadget % "newbutton", "await:BrevlinNewDialog", row,
        gadget % "emptybutton", "awaitsplash:1", "logpak", "awaitsplash:0", "logmode", "awaitplaying",
        at(*VISUALISER_BUTTON), "waitvis:full", "logbuttons", "xkey:Escape", "waitvis:none", "logbuttons",
        "await:BrevlinMenuDialog", "quit"])
    tool = Tool(tool_path, steps)
    try:
        # 1. The chosen pak's splash on the screen.
        pak = tool.line("pak ")
        check(pak == "pak %s splash=1" % CHOSEN_PAK, "New by real clicks: %s current, its splash shown (%s)"
              % (CHOSEN_PAK, pak))
        origin = window_origin()
        check(origin is not None, "the mixer's window is on the screen")
        best = None
        deadline = time.time() + SCREEN_SECONDS
        while origin and time.time() < deadline:
            closed = tool.has_line()  # the next line comes once the splash has closed
            scores = splashes.scores(shot(), origin)
            others = max(v for k, v in scores.items() if k != CHOSEN_PAK)
            if best is None or scores[CHOSEN_PAK] - others > best[0] - best[1]:
                best = (scores[CHOSEN_PAK], others)
            if scores[CHOSEN_PAK] >= 0.9 and others <= scores[CHOSEN_PAK] - 0.05 or closed:
                break
            time.sleep(0.1)
        check(best is not None and best[0] >= 0.9 and best[1] <= best[0] - 0.05,
              "the screen shows %s's splash picture: %.2f of its points, at most %.2f of another pak's"
              % (CHOSEN_PAK, best[0] if best else 0, best[1] if best else 0))

        # 2-3. The buttons a visualiser hides, and again after it stops.
        running = tool.line("buttons ")
        check(running == "buttons menu=0 settings=1 cancel=0 visualiser=0 help=0",
              "while the visualiser runs, menu, cancel, visualiser and help are hidden (%s)" % running)
        stopped = tool.line("buttons ")
        check(stopped == "buttons menu=1 settings=1 cancel=0 visualiser=1 help=1",
              "after it stops, menu, visualiser and help are shown and cancel hidden (%s)" % stopped)
        face = 0
        deadline = time.time() + SCREEN_SECONDS
        while origin and stopped and time.time() < deadline:
            image = shot()
            x, y, w, h = MENU_BUTTON
            face = sum(1 for j in range(y + 4, y + h - 4, 2) for i in range(x + 4, x + w - 4, 2)
                       if near(image.rgb(origin[0] + i, origin[1] + j), TOP_BUTTON_FACE, 12))
            if face > 600:
                break
            time.sleep(0.1)
        check(face > 600, "the screen shows the Menu button again (%d face points)" % face)
        if origin:
            press(origin[0] + MENU_BUTTON[0] + MENU_BUTTON[2] // 2, origin[1] + MENU_BUTTON[1] + MENU_BUTTON[3] // 2)
        code = tool.proc.wait(timeout=LINE_SECONDS)
        check(code == 0, "a real click on the Menu button opens the main menu; the tool ends with 0 (%d)" % code)
    finally:
        if tool.proc.poll() is None:
            tool.proc.kill()
            tool.proc.wait()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
