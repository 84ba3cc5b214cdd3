#!/usr/bin/env python3
"""What a user types shows at once, driven with real X input (xdotool, each
press apart from its release) and judged on the real screen (xwd):
  - a digit typed after End into a number cell's and a pitch cell's value
    box (opened by a double click) is drawn before Return: the box's area
    then holds more columns of text-coloured pixels than it did before the
    double click (one more glyph), never a blank box or a caret alone;
  - the Pattern Editor opened by a click on a Patterns cell takes what is
    typed next, with no click into its text box: OK stores it.
Without a window manager ("plain") and under openbox ("wm").

usage: typing_check.py GEMVANE_APP [plain|wm]
Screenshots of failed steps are left in the working folder."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from typed_value_check import App, KICK  # noqa: E402
from x_session import check, scenario_main, wait_until  # noqa: E402

# group, column, the digit typed after End, the value the box shows after Return
NUMBER_CELLS = [
    ("Voice - Basics", "Phrase Length", "7", lambda value, digit: value + digit),
    # "60 - C45" reads as its leading number
    ("Voice - Basics", "Pitch", "5", lambda value, digit: value),
]
PATTERN = "<100 B 240 0>"
EDITOR_TITLE = "Gemvane Pattern Editor"


def key_event(kind, key):
    done = subprocess.run(["xdotool", kind, key], capture_output=True, text=True)
    if done.returncode != 0:
        print("     xdotool %s %s: %s" % (kind, key, done.stderr.strip()))


def press(*keys):
    """Each key pressed and released apart, modifiers held around."""
    for key in keys:
        parts = key.split("+")
        for part in parts:
            key_event("keydown", part)
            time.sleep(0.04)
        for part in reversed(parts):
            time.sleep(0.04)
            key_event("keyup", part)
        time.sleep(0.05)


def click(x, y, times=1):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=False)
    time.sleep(0.1)
    for _ in range(times):
        subprocess.run(["xdotool", "mousedown", "1"], check=False)
        time.sleep(0.05)
        subprocess.run(["xdotool", "mouseup", "1"], check=False)
        time.sleep(0.08)


def dark(rgb):
    # Text on the cells' white ground is black; the frames are light grey or red.
    return max(rgb) < 110


def ink_columns(image, box):
    """How many pixel columns of the box hold text-coloured pixels (the frame's
    outer pixel left out)."""
    x, y, w, h = box
    return sum(1 for xx in range(x + 2, x + w - 2)
               if any(dark(image.rgb(xx, yy)) for yy in range(y + 2, y + h - 2)))


def boxes(report, role=None):
    """(role, title, value, (x, y, w, h)) of the report's controls."""
    out = []
    for f in report.lines:
        if f[0] == "ui" and len(f) == 5 and (role is None or f[1] == role):
            out.append((f[1], f[2], f[3], tuple(int(v) for v in f[4].split(","))))
    return out


def in_cell(report, column, role):
    """The first row's controls of that role in the column."""
    heads = report.columns()
    if column not in heads:
        return []
    x, y, w, h = heads[column]
    row_y = y + h + 11
    return [b for b in boxes(report, role)
            if x <= b[3][0] + b[3][2] // 2 < x + w and abs(b[3][1] + b[3][3] // 2 - row_y) <= 8]


def save_shot(s, name):
    try:
        s.shot().write_png(name)
    except (OSError, RuntimeError):
        pass


def number_cell(s, group, column, digit, stored, mode):
    report = s.select_group(group)
    found = in_cell(report, column, "editor") if report else []
    check(bool(found), "%s: the %s value box is found" % (mode, column))
    if not found:
        return
    _, _, value, box = max(found, key=lambda b: b[3][0])
    x, y, w, h = box
    # The box as it rests, its value drawn.
    rest = wait_until(lambda: ink_columns(s.shot(), box), 10, s)
    check(rest > 0, "%s: %s shows its value %r at rest (%d text columns)" % (mode, column, value, rest))
    click(x + w // 2, y + h // 2, times=2)
    # Open for typing: the box's own text editor shows over it.
    opened = s.report_until(lambda r: len([b for b in boxes(r, "editor") if b[3] == box]) >= 2, 15)
    check(len([b for b in boxes(opened, "editor") if b[3] == box]) >= 2,
          "%s: a double click opens %s's value for typing" % (mode, column))
    press("End")
    subprocess.run(["xdotool", "type", "--delay", "60", digit], check=False)
    typed = s.report_until(lambda r: any(b[3] == box and b[2].endswith(digit) for b in boxes(r, "editor")), 15)
    check(any(b[3] == box and b[2].endswith(digit) for b in boxes(typed, "editor")),
          "%s: the digit reached %s's text box" % (mode, column))
    # On the screen before Return: one more glyph than at rest (a wide font
    # may push the text past the box's end: then most of the box holds text).
    seen = [0]
    need = min(rest + 3, (w - 4) * 3 // 4)

    def drawn():
        seen[0] = ink_columns(s.shot(), box)
        return seen[0] >= need
    ok = wait_until(drawn, 10, s)
    check(ok, "%s: %s draws what is typed before Return (%d text columns, %d at rest)" % (mode, column, seen[0], rest))
    if not ok:
        save_shot(s, "typing_%s_%s.png" % (mode, column.replace(" ", "_")))
    press("Return")
    want = stored(value, digit)
    after = s.report_until(lambda r: [b[2] for b in boxes(r, "editor") if b[3] == box] == [want], 15)
    shown = [b[2] for b in boxes(after, "editor") if b[3] == box]
    check(shown == [want], "%s: after Return %s shows %r (%r)" % (mode, column, want, shown))


def pattern_editor(s, mode):
    report = s.select_group("Voice - Patterns")
    found = in_cell(report, "Patterns", "button") if report else []
    check(bool(found), "%s: the Patterns cell is found" % mode)
    if not found:
        return
    _, title, _, (x, y, w, h) = found[0]
    click(x + w // 2, y + h // 2)
    opened = s.report_until(lambda r: EDITOR_TITLE in r.windows() and r.find_ui("OK", "button"), 20)
    check(EDITOR_TITLE in opened.windows(), "%s: a click opens the Pattern Editor (%r)" % (mode, opened.windows()))
    if EDITOR_TITLE not in opened.windows():
        return
    # No click into its text box: the keys go there at once.
    press("End", "shift+Home")
    subprocess.run(["xdotool", "type", "--delay", "40", PATTERN], check=False)
    text = s.report_until(lambda r: any(v == PATTERN for _, _, v, _ in boxes(r, "editor")), 15)
    got = [v for _, _, v, _ in boxes(text, "editor") if v.startswith("<")]
    check(any(v == PATTERN for v in got), "%s: the editor's text box took the typing at once (%r)" % (mode, got))
    if not any(v == PATTERN for v in got):
        save_shot(s, "typing_%s_pattern.png" % mode)
    ok = text.find_ui("OK", "button")
    if ok:
        click(*ok)
    closed = s.report_until(lambda r: EDITOR_TITLE not in r.windows(), 15)
    check(EDITOR_TITLE not in closed.windows(), "%s: OK closes the editor" % mode)
    stored = s.report_until(lambda r: any(b[1] == PATTERN for b in in_cell(r, "Patterns", "button")), 15)
    cells = [b[1] for b in in_cell(stored, "Patterns", "button")]
    check(PATTERN in cells, "%s: the typed pattern is stored (%r, was %r)" % (mode, cells, title))


def start_window_manager():
    manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    managing = wait_until(lambda: "window id" in subprocess.run(
        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True).stdout, 20)
    check(bool(managing), "openbox manages the display")
    return manager


def run(app, work, mode):
    home = os.path.join(work, mode)
    docs = os.path.join(home, "Documents")
    os.makedirs(docs)
    song = os.path.join(docs, "song.sylbrin")
    with open(song, "w") as fh:
        fh.write(KICK)
    manager = start_window_manager() if mode == "wm" else None
    s = App(app, home)
    try:
        if not s.start(song):
            check(False, "%s: the program starts on the document" % mode)
            return
        for group, column, digit, stored in NUMBER_CELLS:
            number_cell(s, group, column, digit, stored, mode)
        pattern_editor(s, mode)
    finally:
        if s.proc is not None and s.proc.poll() is None:
            s.proc.kill()
            s.proc.wait()
        if manager is not None:
            manager.terminate()
            manager.wait()


SCENARIOS = {"plain": lambda app, work: run(app, work, "plain"), "wm": lambda app, work: run(app, work, "wm")}


def main():
    return scenario_main(__doc__, SCENARIOS, "gemvane_typing_", "====")


if __name__ == "__main__":
    sys.exit(main())
