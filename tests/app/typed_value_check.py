#!/usr/bin/env python3
"""A value typed into a table cell and not confirmed with Return is never
dropped: for a name, a text, a pitch and a choice cell, driven with real X
keys (xdotool) as a user would:
  - typed, then Ctrl+S: the saved file holds it (read back by the program
    itself, in a second tab a second start opens);
  - typed, then Ctrl+W: the close asks (Cancel keeps the tab);
  - typed, then Ctrl+Q: the quit asks; saved and quit, a new start shows it.
Then Ctrl+Q sent as soon as the window maps quits, in 10 of 10 starts while
every core is kept busy (the figure is printed).

usage: typed_value_check.py GEMVANE_APP [cells|early]
Screenshots of failed steps are left in the working folder."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x_session import Session, check, scenario_main, wait_until, xdo  # noqa: E402

KICK = ('{"n":[{"F":[]},{"f":[6,292]},{"h":[5,293]},{"r":[8,294]},{"s":[7,295]},{"p":[10,120,11,0]},'
        '{"vKick":[46,0,48,137,51,"<100 B 60 1 60 1 60 1 60 1>",65,"0-100%=100",69,"Fixed Pattern"]}]}')
CLOSE_TITLE = "Closing document..."
QUIT_TITLE = "You have unsaved changes."
EARLY_STARTS = 10

# kind, group, column, the three values typed in turn, what the cell then shows.
CELLS = [
    ("name", "Voice - Basics", "Name", ("Snare", "Clap", "Tom"), lambda v: v),
    ("text", "Voice - Comments", "Copyright", ("first words", "second words", "third words"), lambda v: v),
    ("pitch", "Voice - Basics", "Pitch", ("45", "50", "52"), lambda v: {"45": "45 - A2", "50": "50 - D3",
                                                                        "52": "52 - E3"}[v]),
    # Whole entries: a number alone is stored as typed and shown as its entry.
    ("choice", "Voice - Basics", "Patch", ("D038-Snare Drum 1", "D042-Closed High Hat", "D036-Kick Drum 1"),
     lambda v: v),
]


def key_event(kind, key):
    """One X key event; a failure (the display busy, say) is printed, not raised."""
    done = subprocess.run(["xdotool", kind, key], capture_output=True, text=True)
    if done.returncode != 0:
        print("     xdotool %s %s: %s" % (kind, key, done.stderr.strip()))


def press(*keys):
    """Each key pressed and released apart, as a hand does (modifiers held around)."""
    for key in keys:
        parts = key.split("+")
        for part in parts:
            key_event("keydown", part)
            time.sleep(0.04)
        for part in reversed(parts):
            time.sleep(0.04)
            key_event("keyup", part)
        time.sleep(0.05)


class App(Session):
    def __init__(self, app, home):
        super().__init__(app, home)
        self.env["GEMVANE_STATE_REPORT"] = os.path.join(home, "state.txt")

    def tabs(self, report):
        # The tab row's buttons, not the title bar's.
        return [(t, c) for r, t, v, c in report.ui("button")
                if t and t not in ("Close tab", "minimise", "maximise", "close") and c[1] < 300]

    def select_group(self, group):
        report = self.report_until(lambda r: any(t == group for _, _, t, _, _ in r.rows("parametergrouplist")))
        where = next((c for _, _, t, _, c in report.rows("parametergrouplist") if t == group), None)
        check(where is not None, "the group list offers %s" % group)
        if where is None:
            return None
        def shown(r):
            return any(t == group and sel for _, _, t, sel, _ in r.rows("parametergrouplist")) and r.columns()
        # A start splash that opened late takes the first click away, as it
        # would a user's: who then clicks again.
        for _ in range(3):
            xdo("mousemove", str(where[0]), str(where[1]), "click", "1")
            report = self.report_until(shown)
            if shown(report):
                break
        return report

    def cell(self, report, column):
        """(centre, value) of the first row's editable box in that column, the box a user types into."""
        heads = report.columns()
        if column not in heads:
            return None
        x, y, w, h = heads[column]
        row_y = y + h + 11  # the first row's middle, below the header
        boxes = [(c, v) for r, t, v, c in report.ui("editor") if x <= c[0] < x + w and abs(c[1] - row_y) <= 8]
        return max(boxes, key=lambda b: b[0][0]) if boxes else None

    def shown(self, report, column):
        """What the first row's cell in that column shows (slider and box texts included)."""
        heads = report.columns()
        if column not in heads:
            return None
        x, y, w, h = heads[column]
        row_y = y + h + 11
        texts = [v or t for r, t, v, c in report.ui() if r in ("editor", "slider", "combo")
                 and x <= c[0] < x + w and abs(c[1] - row_y) <= 8]
        return texts[0] if texts else None

    def type_into(self, group, column, text):
        report = self.select_group(group)
        box = self.cell(report, column) if report else None
        check(box is not None, "the %s cell's box is found" % column)
        if box is None:
            return False
        xdo("mousemove", str(box[0][0]), str(box[0][1]), "click", "1")
        time.sleep(0.3)
        # Ctrl+A is the window's Add: the text is selected from its end.
        press("End", "shift+Home")
        xdo("type", "--delay", "40", text)
        time.sleep(0.2)
        return True

    def alert(self, title, seconds=15):
        return self.report_until(lambda r: any(t == title for t, _ in r.alerts()), seconds).alerts()

    def no_alert(self, seconds=15):
        return not self.report_until(lambda r: not r.alerts(), seconds).alerts()


def stamp(path):
    try:
        st = os.stat(path)
        return (st.st_ino, st.st_mtime_ns, st.st_size)
    except OSError:
        return None


def saved_after(path, before, s):
    return wait_until(lambda: stamp(path) not in (None, before), 20, s)


def read_back(s, song, group, column):
    """The cell as the program shows it in a second tab a second start opens on the saved file; that tab closed again."""
    before = len(s.tabs(s.report()))
    code, _ = s.run_second(song, timeout=60)
    report = s.report_until(lambda r: len(s.tabs(r)) == before + 1, 30)
    if len(s.tabs(report)) != before + 1:
        check(False, "a second start opens the saved file in a second tab (%s, %r)" % (code, s.tabs(report)))
        return None
    report = s.select_group(group)
    value = s.shown(report, column) if report else None
    press("ctrl+w")  # unchanged: closes without a question
    s.report_until(lambda r: len(s.tabs(r)) == before, 15)
    return value


def scenario_cells(app, work):
    for kind, group, column, values, shows in CELLS:
        print("---- %s cell" % kind)
        home = os.path.join(work, kind)
        docs = os.path.join(home, "Documents")
        os.makedirs(docs)
        song = os.path.join(docs, "song.sylbrin")
        with open(song, "w") as fh:
            fh.write(KICK)
        s = App(app, home)
        if not s.start(song):
            check(False, "the program starts on the document")
            continue
        try:
            one_cell(s, song, kind, group, column, values, shows)
        finally:
            if s.proc.poll() is None:
                s.proc.kill()
                s.proc.wait()


def one_cell(s, song, kind, group, column, values, shows):
    # Typed, then Ctrl+S: in the file.
    before = stamp(song)
    if not s.type_into(group, column, values[0]):
        return
    press("ctrl+s")
    check(saved_after(song, before, s), "%s: Ctrl+S writes the file" % kind)
    got = read_back(s, song, group, column)
    check(got is not None and got.startswith(shows(values[0])),
          "%s: the saved file holds the value typed without Return (%r, shown %r)" % (kind, values[0], got))

    # Typed, then Ctrl+W: the close asks; Cancel keeps the tab.
    s.type_into(group, column, values[1])
    press("ctrl+w")
    asked = s.alert(CLOSE_TITLE)
    check(any(t == CLOSE_TITLE for t, _ in asked), "%s: Ctrl+W after typing asks (%r)" % (kind, asked))
    press("Escape")
    check(s.no_alert(), "%s: Cancel closes the question" % kind)
    tabs = s.tabs(s.report())
    check(len(tabs) == 1, "%s: the tab stays (%r)" % (kind, tabs))
    before = stamp(song)
    press("ctrl+s")
    check(saved_after(song, before, s), "%s: saved again" % kind)

    # Typed, then Ctrl+Q: the quit asks; then saved, the program quits.
    s.type_into(group, column, values[2])
    press("ctrl+q")
    asked = s.alert(QUIT_TITLE)
    check(any(t == QUIT_TITLE for t, _ in asked), "%s: Ctrl+Q after typing asks (%r)" % (kind, asked))
    press("Return")
    check(s.no_alert() and s.proc.poll() is None, "%s: the program stays after the question" % kind)
    before = stamp(song)
    press("ctrl+s")
    check(saved_after(song, before, s), "%s: saved a third time" % kind)
    press("ctrl+q")
    try:
        code = s.proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        code = None
    check(code == 0, "%s: Ctrl+Q then quits (%s)" % (kind, code))
    if code != 0:
        return
    # A new start reads it.
    if not s.start(song):
        check(False, "%s: the program starts again" % kind)
        return
    report = s.select_group(group)
    got = s.shown(report, column) if report else None
    check(got is not None and got.startswith(shows(values[2])),
          "%s: a new start shows the value typed before Ctrl+Q (%r, shown %r)" % (kind, values[2], got))
    press("ctrl+q")
    try:
        s.proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        pass


def scenario_early(app, work):
    """Ctrl+Q as soon as the window maps, every core kept busy meanwhile."""
    busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(os.cpu_count() or 2)]
    quits = 0
    try:
        for n in range(EARLY_STARTS):
            home = os.path.join(work, "early%d" % n)
            os.makedirs(home)
            s = App(app, home)
            s.proc = subprocess.Popen([s.app], env=s.env)
            window = wait_until(lambda: [w for w in s.windows() if s.name(w) == "Gemvane"], 60, s, step=0.02)
            if not window:
                print("     start %d: no window" % n)
            else:
                # The window manager's part: the new window takes the keyboard.
                subprocess.run(["xdotool", "windowfocus", window[0]], check=False)
                press("ctrl+q")
            try:
                code = s.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                code = None
                s.proc.kill()
                s.proc.wait()
            quits += code == 0
            print("     start %d: %s" % (n, "quit" if code == 0 else "still running (%s)" % code))
    finally:
        for p in busy:
            p.kill()
            p.wait()
    print("     Ctrl+Q at the first frame quit in %d of %d starts beside %d busy processes" % (
        quits, EARLY_STARTS, len(busy)))
    check(quits == EARLY_STARTS, "Ctrl+Q sent as the window maps quits every time (%d of %d)" % (quits, EARLY_STARTS))


SCENARIOS = {"cells": scenario_cells, "early": scenario_early}


def main():
    return scenario_main(__doc__, SCENARIOS, "gemvane_typed_", "====")


if __name__ == "__main__":
    sys.exit(main())
