#!/usr/bin/env python3
"""Keys typed in the editor's parameter table go where the user aimed them,
driven with real X input (xdotool, each press apart from its release) in the
real program:
  second    while the music plays, a value typed into a number, a pitch and a
            typed-choice cell and confirmed with Return, then a second one
            typed at once without a click: both are taken, in order (two
            Ctrl+Z step back through them, two Ctrl+Y forward), the keyboard
            stays with the cell and the music plays on; typed apart, and all
            typed while the program is held (stopped with SIGSTOP, as a
            message thread busy elsewhere: the keys then come in one batch);
  stopkey   while the music plays, a typed tempo with its Return and then
            Ctrl+.: the tempo is taken and the music stops;
  save      keys typed while the first save of a .json document runs (the
            program held at the sync of its temporary file by the library
            GEMVANE_STALL_SYNC names) reach the Tempo cell: the "Saved as" box comes after them and takes
            none, the document is then changed (Ctrl+W asks), and saved again
            the file holds the value;
  patterns  the Patterns cell after Ctrl+Z and Ctrl+Y shows what the
            document holds, in its text and on the screen (its pixels as
            they were with that value); so does it while the music plays
            once the piece's Bar script set another pattern (text and
            pixels, the same as once stopped), and so do a pitch's and a
            choice's cells the script set;
  saveundo  a save is no edit: Ctrl+Z after a save leaves the document
            unchanged (Ctrl+W closes without a question), and a Redo made
            possible before the save is still there after it.
GEMVANE_CHECK_ROUNDS=N repeats "second" and "stopkey" N times in one start
(each round printed), GEMVANE_CHECK_LOAD=1 keeps every core busy meanwhile:
the figures of a run on a loaded machine; GEMVANE_CHECK_DOCUMENT names
another document for "stopkey" (a heavier render). GEMVANE_CHECK_WAITS naming the
library bench/main_thread_waits.c makes preloads it there and prints how
long the message thread waited on locks and where (the waits of
GEMVANE_WAITS_FROM_US microseconds or more, 100 unless set).

usage: edit_keys_check.py GEMVANE_APP [second|stopkey|save|patterns|saveundo]
Screenshots of failed steps are left in the working folder."""
import json
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from typed_value_check import App, KICK, press, read_back, saved_after, stamp  # noqa: E402
from typing_check import click, in_cell, save_shot  # noqa: E402
from x_session import check, scenario_main, wait_until  # noqa: E402

CLOSE_TITLE = "Closing document..."
SAVED_AS_TITLE = "Saved as song.sylbrin"
EDITOR_TITLE = "Gemvane Pattern Editor"
ROUNDS = max(1, int(os.environ.get("GEMVANE_CHECK_ROUNDS", "1")))

# kind, group, column, the two values typed in turn, what the cell shows for a value typed.
SECOND_VALUE_CELLS = [
    ("number", "Piece - Tempo", "Tempo", ("90", "100"), lambda v: v),
    ("pitch", "Voice - Basics", "Pitch", ("45", "50"), lambda v: {"45": "45 - A2", "50": "50 - D3"}[v]),
    ("typed choice", "Voice - Basics", "Patch", ("D038-Snare Drum 1", "D042-Closed High Hat"), lambda v: v),
]
PATTERNS = ("<100 B 60 1 60 1 60 1 60 1>", "<100 B 62 2 67 2>", "<100 B 64 1 64 3>")
# What the piece's Bar script sets besides the pattern, each seen while playing:
# group, column, the value set, what the cell shows for it.
SCRIPT_SETS = [
    ("Voice - Basics", "Pitch", "50", "50 - D3"),
    ("Voice - Basics", "Patch", "D038-Snare Drum 1", "D038-Snare Drum 1"),
]
# The piece's Bar script (parameter 314) sets the voice's pattern and those values.
BAR_SCRIPT = "function zn_trigger_bar(bar)\n%s\nend" % "\n".join(
    "  gemvane_Trigger_Object_Parameter_Set('Voice', 1, '%s', '%s')" % (column, value)
    for column, value in [("Patterns", PATTERNS[2])] + [(c, v) for _, c, v, _ in SCRIPT_SETS])


class Editor(App):
    """The program on a display whose audio device plays at the pace of the clock."""

    def __init__(self, app, home):
        super().__init__(app, home)
        self.env["GEMVANE_AUDIO"] = "null"

    def playing(self, report=None):
        return "stopbutton" in (report or self.report()).widgets()

    def elapsed(self):
        return self.report().widgets().get("timelabel", ("", None))[0]

    def focus(self, report=None):
        return next((f[1] for f in (report or self.report()).lines if f[0] == "focus"), "")

    def play(self):
        report = self.report_until(lambda r: "playbutton" in r.widgets() or "stopbutton" in r.widgets())
        if self.playing(report):
            return True
        button = report.widgets().get("playbutton")
        if button is None:
            return False
        click(*button[1])
        return self.playing(self.report_until(self.playing))

    def shown_until(self, column, want, seconds=15):
        """What the first row's cell in the column shows, once it is `want` (or the last look)."""
        return self.shown(self.report_until(lambda r: self.shown(r, column) == want, seconds), column)


def write_document(home, name, text):
    docs = os.path.join(home, "Documents")
    os.makedirs(docs, exist_ok=True)
    path = os.path.join(docs, name)
    with open(path, "w") as fh:
        fh.write(text)
    return path


def start(app, work, name, text=KICK):
    home = os.path.join(work, os.path.splitext(name)[0] + "_%d" % len(os.listdir(work)))
    song = write_document(home, name, text)
    s = Editor(app, home)
    waits = os.environ.get("GEMVANE_CHECK_WAITS", "")
    if waits:
        s.env.update(LD_PRELOAD=waits, GEMVANE_WAITS_OUT=os.path.join(home, "waits.txt"))
    if not s.start(song):
        check(False, "the program starts on %s" % name)
        return None, song
    return s, song


# What a wait's callers name: the document's lock (the render's sound lock
# behind it) and, among those, an edit of a value.
DOCUMENT_LOCK = ("Gemvane_File::Lock", "Gemvane_File::LockForEdit")
EDIT_PATH = ("KxComponentCell::SetValue", "Gemvane_File::SetParameterValueWithUndo")
# The sound lock taken by the player itself (its poll, its start and stop).
SOUND_LOCK = ("VosContext::Lock",)


def print_waits(s):
    """The message thread's waits, when they were measured: all of them, those
    on the document lock, and those in the edit of a value."""
    path = s.env.get("GEMVANE_WAITS_OUT")
    if not path:
        return
    time.sleep(0.5)
    try:
        with open(path) as fh:
            lines = fh.read().splitlines()
    except OSError:
        print("     no waits measured")
        return
    print("     message thread: " + (lines[0] if lines else ""))
    waits = [(int(f[1]), f[2], f[3:]) for f in (line.split() for line in lines[1:])]
    offsets = sorted({o for _, _, frames in waits for o in frames})
    names = subprocess.run(["addr2line", "-f", "-C", "-e", s.app, *offsets], capture_output=True,
                           text=True).stdout.splitlines()[::2] if offsets else []
    name = dict(zip(offsets, (n.split("(")[0] for n in names)))

    def callers(frames):
        return [name.get(o, "??") for o in frames]
    least = int(s.env.get("GEMVANE_WAITS_FROM_US", "") or 100) / 1000.0
    def through(marks, frames):
        return any(any(m == c for m in marks) for c in callers(frames))
    for title, marks in (("on the document lock", DOCUMENT_LOCK), ("on the sound lock elsewhere", SOUND_LOCK),
                         ("in a value's edit", EDIT_PATH)):
        found = [w for w in waits if through(marks, w[2])
                 and (marks != SOUND_LOCK or not through(DOCUMENT_LOCK, w[2]))]
        longest = max(found, default=None)
        print("     waits of %g ms or more %s: %d, longest %s" % (
            least, title, len(found), "%.3f ms (%s)" % (longest[0] / 1000.0, longest[1]) if longest else "none"))
        for where in sorted({" < ".join([c for c in callers(w[2]) if c != "??"][:6]) for w in found}):
            print("       from " + where)
    for us, kind, frames in sorted(waits, reverse=True)[:4]:
        where = [c for c in callers(frames) if c != "??"][:5]
        print("       %6.1f ms %s in %s" % (us / 1000.0, kind, " < ".join(where)))


def stop(s):
    if s is not None:
        print_waits(s)
    if s is not None and s.proc is not None and s.proc.poll() is None:
        s.proc.kill()
        s.proc.wait()


def busy_cores():
    if os.environ.get("GEMVANE_CHECK_LOAD") != "1":
        return []
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(os.cpu_count() or 2)]


def open_cell(s, group, column):
    """Clicks the first row's value box of the column; False when it is not found."""
    report = s.select_group(group)
    box = s.cell(report, column) if report else None
    if box is None:
        check(False, "the %s cell's box is found" % column)
        return False
    click(*box[0])
    time.sleep(0.3)
    return True


def type_value(text):
    press("End", "shift+Home")
    subprocess.run(["xdotool", "type", "--delay", "40", text], check=False)
    time.sleep(0.1)


def second_value_round(s, n, cell, held):
    kind, group, column, (first, second), shows = cell
    kind += ", held" if held else ""
    if not open_cell(s, group, column):
        return False
    at_start = s.shown(s.report(), column)
    if held:
        os.kill(s.proc.pid, signal.SIGSTOP)
    try:
        type_value(first)
        press("Return")
        got_first = held or s.shown_until(column, shows(first))
        # At once, without a click: the keyboard is still with the cell.
        subprocess.run(["xdotool", "type", "--delay", "40", second], check=False)
        press("Return")
    finally:
        if held:
            os.kill(s.proc.pid, signal.SIGCONT)
    got_second = s.shown_until(column, shows(second))
    if held:
        got_first = shows(first)  # seen by the first Ctrl+Z below
    before = s.elapsed()
    moving = wait_until(lambda: s.elapsed() != before, 10, s)
    report = s.report()
    focus = s.focus(report)
    ok = (got_first == shows(first) and got_second == shows(second) and s.playing(report) and bool(moving)
          and not focus.startswith("widget"))
    print("     round %d, %s: first %r, second %r, playing %s, time moving %s, keyboard on %r" % (
        n, kind, got_first, got_second, s.playing(report), bool(moving), focus))
    if not ok:
        return False
    # In order: two steps back show the first value, then the one at start; forward again.
    steps = [("ctrl+z", shows(first)), ("ctrl+z", at_start), ("ctrl+y", shows(first)), ("ctrl+y", shows(second))]
    for key, want in steps:
        press(key)
        got = s.shown_until(column, want)
        if got != want:
            print("     round %d, %s: after %s the cell shows %r, not %r" % (n, kind, key, got, want))
            return False
    # The next round starts from the value at start.
    press("ctrl+z", "ctrl+z")
    return s.shown_until(column, at_start) == at_start


def scenario_second(app, work):
    busy = busy_cores()
    s, _ = start(app, work, "song.sylbrin")
    try:
        if s is None:
            return
        check(s.play(), "the music plays")
        for cell in SECOND_VALUE_CELLS:
            for held in (False, True):
                kind = cell[0] + (", held" if held else "")
                taken = sum(1 for n in range(ROUNDS) if second_value_round(s, n, cell, held))
                print("     %s: both values taken, keyboard with the cell, music on in %d of %d rounds" % (
                    kind, taken, ROUNDS))
                check(taken == ROUNDS, "%s: a second value typed after Return is taken and the music plays on "
                                       "(%d of %d)" % (kind, taken, ROUNDS))
                if taken != ROUNDS:
                    save_shot(s, "second_%s.png" % kind.replace(" ", "_").replace(",", ""))
    finally:
        stop(s)
        for p in busy:
            p.kill()
            p.wait()


def scenario_stopkey(app, work):
    busy = busy_cores()
    document = os.environ.get("GEMVANE_CHECK_DOCUMENT", "")
    if document:
        with open(document) as fh:
            s, _ = start(app, work, os.path.basename(document), fh.read())
    else:
        s, _ = start(app, work, "song.sylbrin")
    stopped = taken = 0
    try:
        if s is None:
            return
        for n in range(ROUNDS):
            if not s.play():
                print("     round %d: the music does not start" % n)
                continue
            tempo = str(90 + n % 40)
            if not open_cell(s, "Piece - Tempo", "Tempo"):
                continue
            type_value(tempo)
            press("Return", "ctrl+period")
            report = s.report_until(lambda r: not s.playing(r) and s.shown(r, "Tempo") == tempo, 15)
            stopped += not s.playing(report)
            taken += s.shown(report, "Tempo") == tempo
            print("     round %d: tempo %r shown %r, %s" % (n, tempo, s.shown(report, "Tempo"),
                                                          "stopped" if not s.playing(report) else "still playing"))
    finally:
        stop(s)
        for p in busy:
            p.kill()
            p.wait()
    print("     Ctrl+. after a typed tempo's Return stopped the music in %d of %d rounds, the tempo was taken in "
          "%d of %d" % (stopped, ROUNDS, taken, ROUNDS))
    check(stopped == ROUNDS and taken == ROUNDS, "a typed tempo is taken and Ctrl+. after its Return stops the music "
                                                 "(%d and %d of %d)" % (taken, stopped, ROUNDS))


def scenario_save(app, work):
    stall = os.environ.get("GEMVANE_STALL_SYNC", "")
    if not os.path.isfile(stall):
        check(False, "GEMVANE_STALL_SYNC names the library that holds a save at its sync (%r)" % stall)
        return
    home = os.path.join(work, "save")
    song = write_document(home, "song.json", KICK)
    target = os.path.join(os.path.dirname(song), "song.sylbrin")
    release = os.path.join(work, "release")
    s = Editor(app, home)
    # The save's write waits at its sync until the release file appears: the
    # program is inside the save for as long as the check needs.
    preloaded = s.env.get("LD_PRELOAD", "")
    s.env.update(LD_PRELOAD=stall + (":" + preloaded if preloaded else ""), GEMVANE_STALL_SYNC_OF=target,
                 GEMVANE_STALL_RELEASE=release)
    if not s.start(song):
        check(False, "the program starts on song.json")
        return
    try:
        report = s.select_group("Piece - Tempo")
        box = s.cell(report, "Tempo") if report else None
        check(box is not None and box[1] == "120", "the Tempo cell shows 120 (%r)" % (box,))
        if box is None:
            return
        press("ctrl+s")
        docs = os.path.dirname(song)
        held = wait_until(lambda: any(n.startswith("song.sylbrin.saving-") for n in os.listdir(docs)), 30, s)
        check(bool(held) and not os.path.exists(target), "the first save is under way, held at its sync")
        click(*box[0])
        time.sleep(0.2)
        type_value("100")
        press("Return")
        time.sleep(0.5)
        open(release, "w").close()
        report = s.report_until(lambda r: any(t == SAVED_AS_TITLE for t, _ in r.alerts()), 30)
        check(any(t == SAVED_AS_TITLE for t, _ in report.alerts()), "the save ends with its box (%r)" % report.alerts())
        tempo = s.shown_until("Tempo", "100")
        check(tempo == "100", "the keys typed during the save reached the Tempo cell (it shows %r)" % tempo)
        report = s.report()
        check(any(t == SAVED_AS_TITLE for t, _ in report.alerts()) and s.focus(report) == "button OK",
              "the box is still up and takes the keys from now on (keyboard on %r)" % s.focus(report))
        press("Return")
        check(not s.report_until(lambda r: not r.alerts(), 15).alerts(), "Return closes the box")
        press("ctrl+w")
        asked = s.report_until(lambda r: any(t == CLOSE_TITLE for t, _ in r.alerts()), 15).alerts()
        check(any(t == CLOSE_TITLE for t, _ in asked), "the document is changed: Ctrl+W asks (%r)" % asked)
        press("Escape")
        s.report_until(lambda r: not r.alerts(), 15)
        before = stamp(target)
        press("ctrl+s")
        check(saved_after(target, before, s), "Ctrl+S saves the .sylbrin again")
        got = read_back(s, target, "Piece - Tempo", "Tempo")
        check(got == "100", "the file saved again holds the tempo typed during the first save (%r)" % got)
    finally:
        open(release, "w").close()
        if s.proc.poll() is None:
            save_shot(s, "save_keys.png")
        stop(s)


def cell_ink(s, box):
    """Where the cell's text is drawn: the light pixels on its dark ground, its
    focus frame and edges left out (the ground's shade follows the focus)."""
    x, y, w, h = box
    image = s.shot()
    return {(xx, yy) for xx in range(x + 3, x + w - 3) for yy in range(y + 3, y + h - 3) if max(image.rgb(xx, yy)) > 110}


def settled_ink(s, box):
    """The cell's ink once two looks in a row agree (a hover left behind has
    faded), or the last look."""
    last = [None]

    def look():
        ink = cell_ink(s, box)
        same, last[0] = ink == last[0], ink
        return same
    wait_until(look, 10, s)
    return last[0]


def scenario_patterns(app, work):
    s, _ = start(app, work, "song.sylbrin")
    try:
        if s is None:
            return
        report = s.select_group("Voice - Patterns")
        # The group's cells are laid out after its row shows selected.
        report = report and s.report_until(lambda r: in_cell(r, "Patterns", "button"), 20)
        found = in_cell(report, "Patterns", "button") if report else []
        check(bool(found) and found[0][1] == PATTERNS[0], "the Patterns cell shows %r (%r)" % (PATTERNS[0], found))
        if not found:
            return
        _, _, _, box = found[0]
        x, y, w, h = box
        away = (x + w // 2, y - 200)  # the network view: no hover over the cell
        subprocess.run(["xdotool", "mousemove", *map(str, away)], check=False)
        pixels = {PATTERNS[0]: settled_ink(s, box)}
        click(x + w // 2, y + h // 2)
        opened = s.report_until(lambda r: EDITOR_TITLE in r.windows() and r.find_ui("OK", "button"), 20)
        check(EDITOR_TITLE in opened.windows(), "a click opens the Pattern Editor")
        if EDITOR_TITLE not in opened.windows():
            return
        press("ctrl+End", "ctrl+shift+Home")
        subprocess.run(["xdotool", "type", "--delay", "40", PATTERNS[1]], check=False)
        typed = s.report_until(lambda r: any(v == PATTERNS[1] for _, _, v, _ in r.ui("editor")), 15)
        ok = typed.find_ui("OK", "button")
        check(ok is not None, "the editor's OK is found")
        if ok is None:
            return
        click(*ok)

        def text(report=None):
            return [b[1] for b in in_cell(report or s.report(), "Patterns", "button")]
        check(s.report_until(lambda r: text(r) == [PATTERNS[1]], 15) and text() == [PATTERNS[1]],
              "OK stores the typed pattern (%r)" % text())
        subprocess.run(["xdotool", "mousemove", *map(str, away)], check=False)
        pixels[PATTERNS[1]] = settled_ink(s, box)
        check(pixels[PATTERNS[0]] != pixels[PATTERNS[1]], "the two patterns look different in the cell")
        for key, value in (("ctrl+z", PATTERNS[0]), ("ctrl+y", PATTERNS[1]), ("ctrl+z", PATTERNS[0])):
            press(key)
            shown = text(s.report_until(lambda r: text(r) == [value], 15))
            check(shown == [value], "after %s the Patterns cell names %r (%r)" % (key, value, shown))
            same = wait_until(lambda: cell_ink(s, box) == pixels[value], 10, s)
            check(bool(same), "after %s the Patterns cell looks as it did with %r" % (key, value))
            if not same:
                save_shot(s, "patterns_%s.png" % key.replace("+", "_"))
    finally:
        stop(s)
    doc = json.loads(KICK)
    doc["n"][5]["p"] += [314, BAR_SCRIPT]
    s, _ = start(app, work, "song.sylbrin", json.dumps(doc))
    try:
        if s is None:
            return
        report = s.select_group("Voice - Patterns")
        # The group's cells are laid out after its row shows selected.
        report = report and s.report_until(lambda r: in_cell(r, "Patterns", "button"), 20)
        found = in_cell(report, "Patterns", "button") if report else []
        check([b[1] for b in found] == [PATTERNS[0]], "the Patterns cell shows %r before playing (%r)" % (PATTERNS[0], found))
        if not found:
            return
        box = found[0][3]
        x, y, w, h = box
        subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y - 200)], check=False)
        before = settled_ink(s, box)
        if not s.play():
            check(False, "the music plays")
            return

        def shown(report):
            return [b[1] for b in in_cell(report, "Patterns", "button")]
        # The script runs at the first bar: the cell names its pattern while the music plays on.
        playing = s.report_until(lambda r: s.playing(r) and shown(r) == [PATTERNS[2]], 20)
        check(s.playing(playing) and shown(playing) == [PATTERNS[2]],
              "while playing, the Patterns cell names what the Bar script set (%r, %s)" % (
                  shown(playing), "playing" if s.playing(playing) else "stopped"))
        repainted = wait_until(lambda: cell_ink(s, box) != before, 10, s)
        ink_playing = cell_ink(s, box)
        check(bool(repainted) and s.playing(), "while playing, the Patterns cell is drawn anew on the screen")
        press("ctrl+period")
        stopped = s.report_until(lambda r: not s.playing(r) and shown(r) == [PATTERNS[2]], 15)
        check(not s.playing(stopped) and shown(stopped) == [PATTERNS[2]],
              "once stopped, the Patterns cell names what the Bar script set (%r)" % shown(stopped))
        same = wait_until(lambda: cell_ink(s, box) == ink_playing, 10, s)
        check(bool(same), "the cell looked while playing as it does once stopped with the script's pattern")
        if not (repainted and same):
            save_shot(s, "patterns_script.png")
    finally:
        stop(s)
    # Cells of other kinds, shown as the music starts.
    for group in sorted({g for g, _, _, _ in SCRIPT_SETS}):
        s, _ = start(app, work, "song.sylbrin", json.dumps(doc))
        try:
            if s is None or s.select_group(group) is None:
                continue
            cells = [(column, value, want) for g, column, value, want in SCRIPT_SETS if g == group]
            report = s.report()
            check(all(s.shown(report, column) != want for column, _, want in cells),
                  "before playing, the %s cells show other values" % group)
            if not s.play():
                check(False, "the music plays")
                continue
            for column, _, want in cells:
                report = s.report_until(lambda r: s.playing(r) and s.shown(r, column) == want, 20)
                check(s.playing(report) and s.shown(report, column) == want,
                      "while playing, the %s cell shows what the Bar script set (%r)" % (column,
                                                                                      s.shown(report, column)))
        finally:
            stop(s)


def scenario_saveundo(app, work):
    s, song = start(app, work, "song.sylbrin")
    try:
        if s is None:
            return
        # Saved at once, then Ctrl+Z: nothing to undo, nothing changed.
        before = stamp(song)
        press("ctrl+s")
        check(saved_after(song, before, s), "Ctrl+S saves")
        press("ctrl+z")
        time.sleep(0.5)
        press("ctrl+w")
        closed = s.report_until(lambda r: not s.tabs(r) or r.alerts(), 15)
        check(not closed.alerts() and not s.tabs(closed),
              "Ctrl+Z after a save leaves the document unchanged: Ctrl+W closes it without a question (%r)" %
              closed.alerts())
    finally:
        stop(s)
    s, song = start(app, work, "song.sylbrin")
    try:
        if s is None:
            return
        # A value, undone, then a save: Redo still brings the value back.
        if not open_cell(s, "Piece - Tempo", "Tempo"):
            return
        type_value("100")
        press("Return")
        check(s.shown_until("Tempo", "100") == "100", "the typed tempo is taken")
        press("ctrl+z")
        check(s.shown_until("Tempo", "120") == "120", "Ctrl+Z takes it back")
        before = stamp(song)
        press("ctrl+s")
        check(saved_after(song, before, s), "Ctrl+S saves")
        press("ctrl+y")
        got = s.shown_until("Tempo", "100")
        check(got == "100", "Ctrl+Y after the save redoes the tempo (%r)" % got)
    finally:
        stop(s)


SCENARIOS = {"second": scenario_second, "stopkey": scenario_stopkey, "save": scenario_save,
             "patterns": scenario_patterns, "saveundo": scenario_saveundo}


def main():
    return scenario_main(__doc__, SCENARIOS, "gemvane_edit_keys_", "====")


if __name__ == "__main__":
    sys.exit(main())
