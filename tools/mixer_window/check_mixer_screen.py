#!/usr/bin/env python3
"""The mixer window used as a hand uses it, judged by the real screen: the
window tool runs a script of state waits and hands off to this check at each
"handoff" step; the check then reads the X screen (xwd of the root window),
sends the next input from outside the program with a hand's timing (xdotool:
press and release apart) and lets the tool go on.

At every handoff the window on the screen must show what the program painted
(its snapshot, polled within a bounded wait): a dialog the program closed is
gone from the screen, not only from its state. Where a dialog opens or closes
the program's picture must change by a dialog's area, and the main menu's
buttons must show, or not, as listed. Keys are sent from the start, before any
click, and again after a click on a track's FX cell.

usage: check_mixer_screen.py TOOL FOLDER [--wm]
  TOOL    the mixer window tool; FOLDER its working folder (the user's home
  under it); --wm runs openbox as the window manager first."""
import os
import queue
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "app"))
from check_mixer_escape import menu_shows  # noqa: E402
from check_mixer_snapshots import Picture  # noqa: E402
from x_session import Session, wait_until  # noqa: E402

WIDTH, HEIGHT = 640, 920
HAND_SECONDS = 0.08          # between a press and its release
SAME_AT_MOST = WIDTH * HEIGHT // 200     # pixels a screen may differ from the picture (0.5 %)
DIALOG_AT_LEAST = WIDTH * HEIGHT // 50   # pixels a dialog opening or closing changes (2 %)
MENU_BUTTON, MIC_BUTTON = (58, 28), (440, 90)
GRID_BUTTON = (164, 48)  # the menu's way back to the grid (Escape there starts a visualiser)
EXPORT, IMPORT, SAVE = (320, 365), (116, 365), (523, 195)

# (the tool's waits before the handoff, its name, whether a dialog opened or
# closed since the last one, whether the main menu shows (None: not judged),
# what the hand does next: keys, a click at a point, on a cell or on a gadget).
MAIN_RUN = [
    ("logcellat:7,1 logcellat:2,1", "start", False, False, ("keys", "Down", "Right", "Right", "Right", "Right")),
    ("awaitsel:4,1", "keys", False, False, ("keys", "Escape")),
    ("await:BrevlinMenuDialog", "menu_by_key", True, True, ("click",) + GRID_BUTTON),
    ("await:mixer", "menu_by_key_after", True, False, ("cell", "7,1")),
    ("awaitmode:2", "fx_list", True, None, ("keys", "Escape")),
    ("awaitmode:0 await:mixer", "fx_list_after", True, False, ("cell", "2,1")),
    ("await:BrevlinContentDialog", "cell", True, None, ("keys", "Escape")),
    ("await:mixer", "cell_after", True, False, ("click",) + MIC_BUTTON),
    ("await:KxDialog_Alert", "no_input_alert", True, None, ("keys", "Escape")),
    ("await:mixer", "no_input_alert_after", True, False, ("click",) + MENU_BUTTON),
    ("await:BrevlinMenuDialog", "menu", True, True, ("click",) + EXPORT),
    ("await:KxDialog_ItemSelector", "export", True, None, ("keys", "Escape")),
    ("await:BrevlinMenuDialog", "export_after", True, True, ("click",) + IMPORT),
    ("await:KxDialog_ItemSelector", "import", True, None, ("keys", "Escape")),
    ("await:BrevlinMenuDialog", "import_after", True, True, ("click",) + SAVE),
    ("await:KxDialog_EditTextDialog", "save", True, None, ("keys", "Escape")),
    ("await:BrevlinMenuDialog", "save_after", True, True, ("click",) + GRID_BUTTON),
    ("await:mixer", "grid", True, False, ("cell", "2,1")),
    ("await:BrevlinContentDialog loggadget:contentbutton", "cell_again", True, None, ("gadget", "contentbutton")),
    ("await:Brevlin_SampleBrowse", "chooser", True, None, ("keys", "Escape")),
    # The content dialog hands over to the chooser, which returns to the grid.
    ("await:mixer", "chooser_after", True, False, None),
]
# With an input to record from, the microphone button asks for a cell.
SINE_RUN = [
    ("", "sine_start", False, False, ("click",) + MIC_BUTTON),
    ("await:KxDialog_Alert", "cell_question", True, None, ("keys", "Escape")),
    ("await:mixer", "cell_question_after", True, False, None),
]

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


class ScreenPicture(Picture):
    """The window's part of an xwd screen, as the snapshots are read."""

    def __init__(self, image, x, y):
        self.width, self.height, self.bpp = WIDTH, HEIGHT, 3
        self.rows = []
        for j in range(y, y + HEIGHT):
            at = j * image.stride + image.step * x
            raw = image.pixels[at:at + image.step * WIDTH]
            row = bytearray(3 * WIDTH)
            for channel in range(3):
                source = (2 - channel) if image.lsb else (image.step - 3 + channel)
                row[channel::3] = raw[source::image.step]
            self.rows.append(bytes(row))


def rgb_rows(picture):
    if picture.bpp == 3:
        return picture.rows
    out = []
    for raw in picture.rows:
        row = bytearray(3 * picture.width)
        for channel in range(3):
            row[channel::3] = raw[channel::picture.bpp]
        out.append(bytes(row))
    return out


def differing(a_rows, b_rows):
    """Pixels whose colour differs by more than a little (rows alike as bytes skipped)."""
    count = 0
    for a, b in zip(a_rows, b_rows):
        if a == b:
            continue
        count += sum(1 for i in range(0, len(a), 3)
                     if abs(a[i] - b[i]) > 24 or abs(a[i + 1] - b[i + 1]) > 24 or abs(a[i + 2] - b[i + 2]) > 24)
    return count


class Hand:
    """The user's hand and eyes on the tool's window."""

    def __init__(self, tool_proc):
        self.proc = tool_proc
        found = wait_until(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Mixer$"],
                                                  capture_output=True, text=True).stdout.split(), 20, self)
        if not found:
            raise SystemExit("FAIL the mixer window did not show")
        # xwininfo's absolute corner (xdotool's lies beside a window manager's frame).
        info = subprocess.run(["xwininfo", "-id", found[0]], capture_output=True, text=True).stdout
        value = {k.strip(): v.strip() for k, v in (line.split(":", 1) for line in info.splitlines() if ":" in line)}
        self.x, self.y = int(value["Absolute upper-left X"]), int(value["Absolute upper-left Y"])
        w, h = int(value["Width"]), int(value["Height"])
        if (w, h) != (WIDTH, HEIGHT):
            raise SystemExit("FAIL the mixer window is %dx%d" % (w, h))

    def screen(self):
        return ScreenPicture(Session.shot(), self.x, self.y)

    def click(self, x, y):
        subprocess.run(["xdotool", "mousemove", str(self.x + x), str(self.y + y), "mousedown", "1",
                        "sleep", str(HAND_SECONDS), "mouseup", "1"], check=True)

    def keys(self, *names):
        for name in names:
            subprocess.run(["xdotool", "keydown", name, "sleep", str(HAND_SECONDS), "keyup", name], check=True)


def read_lines(stream, lines):
    for line in stream:
        lines.put(line.rstrip("\n"))
    lines.put(None)


def run(tool, steps, extra_args, log=None):
    """Runs the tool through steps; log (a list) gets every line it prints.
    A step's changes None: its screen is not judged (a playing mix moves);
    an action may be a function of the hand and the points logged so far."""
    script = " ".join(" ".join(filter(None, (waits, "handoff:" + name))) for waits, name, *_ in steps) + " quit"
    proc = subprocess.Popen([tool, *extra_args, "--script", script], stdout=subprocess.PIPE, text=True)
    lines = queue.Queue()
    threading.Thread(target=read_lines, args=(proc.stdout, lines), daemon=True).start()
    hand, points, previous = None, {}, None
    for _, name, changes, menu, action in steps:
        while True:
            try:
                # The tool's own waits are bounded: it ends (and the lines with it) when one fails.
                line = lines.get(timeout=180)
            except queue.Empty:
                line = None
            if log is not None and line is not None:
                log.append(line)
            if line is None or line == "handoff " + name:
                break
            if not line:
                continue
            fields = line.split()
            if fields[0] in ("cellat", "gadget"):
                values = dict(f.split("=") for f in fields[2:])
                points[fields[1]] = (int(values["x"]) + int(values.get("w", 0)) // 2,
                                     int(values["y"]) + int(values.get("h", 0)) // 2)
        if not line:
            check(False, "%s: the tool ended before it (exit %s)" % (name, proc.wait()))
            return
        hand = hand or Hand(proc)
        if changes is None:
            if callable(action):
                action(hand, points)
            open(name + ".done", "w").close()
            continue
        picture = rgb_rows(Picture(name + ".png"))
        if changes and previous is not None:
            check(differing(picture, previous) >= DIALOG_AT_LEAST, name + ": the program's picture changed by a dialog")
        previous = picture
        shown = [None]

        def screen_matches():
            shown[0] = hand.screen()
            return differing(rgb_rows(shown[0]), picture) <= SAME_AT_MOST

        matched = wait_until(screen_matches, 10, hand)
        check(matched, name + ": the screen shows what the program painted")
        if not matched:
            Session.shot().write_png(name + "_screen.png", (hand.x, hand.y, hand.x + WIDTH, hand.y + HEIGHT))
        if menu is not None:
            check(menu_shows(shown[0]) is menu, name + (": the main menu shows" if menu else ": no menu"))
        if callable(action):
            action(hand, points)
        elif action:
            kind, *args = action
            if kind == "keys":
                hand.keys(*args)
            elif kind == "click":
                hand.click(*args)
            else:
                hand.click(*points[args[0]])
        open(name + ".done", "w").close()
    check(proc.wait(timeout=60) == 0, "the tool ran its script to the end")


def start_window_manager():
    manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    managing = wait_until(lambda: "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                                capture_output=True, text=True).stdout, 20, None)
    if not managing:
        raise SystemExit("FAIL openbox did not start")
    return manager


def main():
    if len(sys.argv) not in (3, 4) or (len(sys.argv) == 4 and sys.argv[3] != "--wm"):
        raise SystemExit(__doc__)
    tool, folder = sys.argv[1], sys.argv[2]
    os.chdir(folder)
    manager = start_window_manager() if len(sys.argv) == 4 else None
    try:
        for steps, args in ((MAIN_RUN, []), (SINE_RUN, ["--input-sine", "440"])):
            for _, name, *_ in steps:
                for stale in (name + ".png", name + ".done", name + "_screen.png"):
                    if os.path.exists(stale):
                        os.remove(stale)
            run(tool, steps, args)
    finally:
        if manager:
            manager.terminate()
            manager.wait()
    if failures:
        print("mixer screen checks failed:\n  " + "\n  ".join(failures))
        return 1
    print("mixer screen checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
