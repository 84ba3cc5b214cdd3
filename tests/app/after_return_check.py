#!/usr/bin/env python3
"""What each key does right after a value typed into a table cell was
confirmed with Return, driven with real X keys (xdotool) in the real program.
For a tempo, a number, a pitch, a Patch, a Roots and a name cell, a value is
typed and confirmed, then one of the keys of KEYS; then Ctrl+S (a question
open is cancelled first). Each case's answer: what the cell shows, what the
saved file holds (the file as the keys left it when they saved themselves)
and whether the music plays. A value changes only by a value's own keys (a
digit, a letter where the cell takes names, Ctrl+Z), never by space or an
arrow; a command stores only what was confirmed before it; the music plays
only by space or Ctrl+.

Modes: apart (each key pressed and released apart), held (all the keys sent
while the program is stopped, then it is continued: they come in one batch,
as behind a busy message thread), burst (one zero-delay burst).

The answers of the build before are kept in after_return_before.json beside
this file; a case whose answer differs from what is meant and from the build
before's is a failure (the table printed shows all three). One more case
per mode: a value typed after a save's "Saved as" box was closed with Return
reaches the cell (a document opened from its share text in a second tab).

One program start serves every case of the modes run ("all": the three);
the next case begins on what the last left (the group shown, the music
stopped, a question cancelled), each typing a value of its own. Waits look
at the program's report often and end on what they wait for; each is
bounded, the bound stretched by the time the program and the X server
stood waiting for a core. What the keys left is the report once the program
looked at its screen, unchanged, a while after the keys (its looks mark the
report's file): a busy program's old report is never taken for it.

A row named "typed" sends its keys while the value is typed, before its
Return. Rows of MENDED pass only as meant.

usage: after_return_check.py GEMVANE_APP [apart|held|burst|all]
  GEMVANE_CHECK_RECORD=FILE writes the answers to FILE (run on the build before);
  GEMVANE_CHECK_ONLY=TEXT runs only the cases whose name holds TEXT.
Screenshots of failed steps are left in the working folder."""
import base64
import io
import json
import os
import signal
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from edit_keys_check import Editor, write_document  # noqa: E402
from typed_value_check import KICK, press, stamp  # noqa: E402
from typing_check import click, save_shot  # noqa: E402
from x_session import check, scenario_main, starved_seconds, wait_until, watched_pids  # noqa: E402

BEFORE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "after_return_before.json")
CLOSE_TITLE = "Closing document..."
# How long the report must stand unchanged (program time) to be what the keys left.
STILL = 0.3
LOOK = 0.03  # how often a wait looks

# Two voices: up and down have a row to go to. Every value typed into held
# in the file from the start (a default is not written: a value Ctrl+Z left
# as it was would be read as none), none at its default, the patch as typed.
_doc = json.loads(KICK)
_doc["n"][-2]["p"] += [19, "C"]
_doc["n"][-1]["vKick"][2:4] = [48, "41"]
_doc["n"][-1]["vKick"] += [43, 36, 53, 6]
_doc["n"].append({"vSnare": _doc["n"][-1]["vKick"]})
DOCUMENT = json.dumps(_doc)

# The keys after Return (xdotool names); the last two are a command and a key behind it.
# Ctrl+Z comes right after Ctrl+W: its case's click on the cell comes after
# the close question was cancelled (the keyboard must be back with the cell,
# not on the transport's Play, where the value typed was lost and its Return played).
KEYS = [("space",), ("space", "Return"), ("Up",), ("Down",), ("Left",), ("Right",), ("Tab",), ("Escape",),
        ("7",), ("x",), ("ctrl+s",), ("ctrl+w",), ("ctrl+z",), ("ctrl+period",), ("ctrl+s", "7"), ("ctrl+w", "7")]
# The keys while the value is typed, before its Return (the case's name says "typed").
TYPED_KEYS = [("ctrl+z", "Return")]
# Rows whose answer on the build before was a fault since mended: only the
# meant answer passes (the build before's, coming back, fails).
MENDED = ("name after Return: ctrl+z", "typed: ctrl+z Return")


def number(text):
    """The leading number of a shown or stored text ("62 - D4", "041-Violin", "D38"), as text."""
    t = (text or "").strip().lstrip("Dd")
    digits = ""
    for c in t:
        if not c.isdigit():
            break
        digits += c
    return str(int(digits)) if digits else t


# kind, group, column, where the file keeps it (object key or None for the voice's name, parameter id),
# the value typed in case n, how the cell's text and the file's are compared, whether letters begin a value.
CELLS = [
    ("tempo", "Piece - Tempo", "Tempo", ("p", 10), lambda n: str(101 + n), number, False),
    ("number", "Voice - Basics", "Phrase Length", ("voice", 53), lambda n: str(11 + n), number, False),
    ("pitch", "Voice - Basics", "Pitch", ("voice", 43), lambda n: str(40 + n), number, False),
    ("patch", "Voice - Basics", "Patch", ("voice", 48), lambda n: str(41 + n), number, "refused"),
    ("roots", "Piece - Roots", "Piece Roots", ("p", 19), lambda n: "CDEFGAB"[n % 7], lambda t: t, "refused"),
    ("name", "Voice - Basics", "Name", (None, 0), lambda n: "Lead" + "abcdefghijklmnopqrstuvwxyz"[n % 26],
     lambda t: t, True),
]


def meant(cell, keys, value, previous, returned=True):
    """What a user means: (the cell's value, the file's, the music playing)."""
    _, _, _, _, _, _, letters = cell
    playing = keys[0] in ("space", "ctrl+period")
    stored = value
    if not returned:
        # Ctrl+Z steps back the typing: the value is as it was.
        return previous, previous, False
    if keys == ("ctrl+z",) and cell[0] != "name":
        # (A rename clears the undo history: Ctrl+Z has nothing to undo.)
        stored = previous
    elif keys in (("7",), ("ctrl+s", "7")) and cell[0] != "roots":
        stored = "7"  # a new value begun (the close question, up, takes it after Ctrl+W)
    elif keys == ("x",) and letters is True:
        stored = "x"
    # A command's save stores only what was confirmed before it.
    return stored, value if keys == ("ctrl+s", "7") else stored, playing


def unwrap(data):
    """A document's text from a saved file: a link's packed archive (the
    synth's container around the composer's own link) down to the text."""
    data = data.strip()
    if data.startswith(b"SYL2"):
        start = data.find(b"http://gemvane.org/?")
        return unwrap(data[start:data.find(b"\0", start)]) if start >= 0 else b""
    if data.startswith(b"http") and b"?" in data:
        packed = data.split(b"?", 1)[1][4:]
        packed += b"=" * (-len(packed) % 4)
        with zipfile.ZipFile(io.BytesIO(base64.urlsafe_b64decode(packed))) as z:
            return unwrap(z.read(z.namelist()[0]))
    return data


def file_value(path, where):
    try:
        with open(path, "rb") as fh:
            doc = json.loads(unwrap(fh.read()))
    except (OSError, ValueError, zipfile.BadZipFile, IndexError):
        return None
    key, pid = where
    for obj in doc.get("n", []):
        for name, values in obj.items():
            # The voice whose cells are typed into, whatever the name cell made its name.
            voice = name.startswith("v") and name != "vSnare"
            if key is None and voice:
                return name[1:]
            if name == key or (key == "voice" and voice):
                pairs = dict(zip(values[0::2], values[1::2]))
                return str(pairs[pid]) if pid in pairs else None
    return None


def send(keys, mode):
    """Keys in the mode's way: apart as a hand types them (each key pressed,
    held and released, modifiers around it, as typed_value_check.press, in
    one xdotool run), else one zero-delay burst (each key's press and
    release still apart)."""
    if not keys:
        return
    if mode != "apart":
        subprocess.run(["xdotool", "key", "--delay", "0", *keys], check=False)
        return
    chain = []
    for key in keys:
        parts = key.split("+")
        for part in parts:
            chain += ["keydown", part, "sleep", "0.04"]
        for part in reversed(parts):
            chain += ["keyup", part, "sleep", "0.04"]
        chain += ["sleep", "0.02"]
    subprocess.run(["xdotool", *chain], check=False)


def type_text(text, mode):
    subprocess.run(["xdotool", "type", "--delay", "40" if mode == "apart" else "0", text], check=False)


def look_at(s):
    """(the report's text, when the program last looked at its screen: the
    file's time, which each look sets), or ("", None) before the first."""
    try:
        with open(s.env["GEMVANE_STATE_REPORT"], encoding="utf-8", errors="replace") as fh:
            return fh.read(), os.fstat(fh.fileno()).st_mtime
    except (KeyError, OSError):
        return "", None


def moving(text):
    """The report without what moves while the music plays (the transport's clock and percent)."""
    return "\n".join(line for line in text.splitlines()
                     if not line.startswith("widget|") or line.split("|")[1] in ("playbutton", "stopbutton"))


def tells_looks(s):
    """Whether the program marks its looks on the report's file (a build
    before that did not is waited on by time)."""
    seen = [None, None]

    def looked():
        text, look = look_at(s)
        if look is None or text != seen[0]:
            seen[:] = [text, look]
            return False
        return look > seen[1]
    return bool(wait_until(looked, 5, s, step=LOOK))


def settle(s, seconds=6):
    """The report once the program looked at its screen STILL seconds after
    what it shows last changed and after this wait began, all that time
    unchanged: its message thread was free then, with every key sent before
    handled (a busy program, a save under a slow build say, makes no looks
    and its old report is not taken). Else the last one. A program that
    marks no looks: once the report stood unchanged for STILL seconds of the
    program's own time."""
    if getattr(s, "looks", False):
        begun = time.time()
        first = [None, None]

        def looked_still():
            text, look = look_at(s)
            if look is None:
                return False
            if moving(text) != first[0]:
                first[:] = [moving(text), max(look, begun)]
            return look >= first[1] + STILL
        wait_until(looked_still, seconds, s, step=LOOK)
        return s.report()
    pids = watched_pids(s)
    last = [None, time.time(), starved_seconds(pids)]

    def still():
        text = moving(look_at(s)[0])
        now, starved = time.time(), starved_seconds(pids)
        if text != last[0]:
            last[:] = [text, now, starved]
        return now - last[1] >= STILL + (starved - last[2])
    wait_until(still, seconds, s, step=LOOK)
    return s.report()


def fresh(s, cell):
    """No box, the music stopped, the cell's group shown: the report, or None
    when the program is gone or its tab closed."""
    if s.proc.poll() is not None:
        return None
    report = s.report()
    if report.alerts():
        press("Escape")
        report = look_until(s, lambda r: not r.alerts(), 10)
    if s.playing(report):
        press("ctrl+period")
        report = look_until(s, lambda r: not s.playing(r), 10)
    if not s.tabs(report):
        return None
    if not any(t == cell[1] and sel for _, _, t, sel, _ in report.rows("parametergrouplist")):
        report = s.select_group(cell[1])
    return report


def look_until(s, ready, seconds):
    """The report once ready(report) holds (looked at often: the check waits
    on these many times a case), else the last one."""
    last = [None]

    def look():
        last[0] = s.report()
        return ready(last[0])
    wait_until(look, seconds, s, step=LOOK)
    return last[0]


def open_box(s, report, column):
    """The cell's box clicked and holding the keyboard: True, else False."""
    box = s.cell(report, column) if report else None
    if box is None:
        return False
    # Pressed and released apart (xdotool's click waits between them).
    subprocess.run(["xdotool", "mousemove", str(box[0][0]), str(box[0][1]), "click", "1"], check=False)
    return bool(look_until(s, lambda r: s.focus(r).startswith("editor"), 5))


def saved_value(s, song, where, before):
    """The file's value once a save changed it (None when none came)."""
    saved = wait_until(lambda: stamp(song) != before, 10, s, step=LOOK)
    return file_value(song, where) if saved else None


def one_case(s, song, cell, keys, mode, value, returned=True):
    """(shown, stored, playing) after the value, its Return (unless not
    `returned`) and the keys."""
    kind, _, column, where, _, same, _ = cell
    report = fresh(s, cell)
    if not open_box(s, report, column):
        return None
    before = stamp(song)
    held = mode == "held"
    if held:
        os.kill(s.proc.pid, signal.SIGSTOP)
    try:
        send(("End", "shift+Home"), mode)
        type_text(value, mode)
        send(("Return",) + keys if returned else keys, mode)
    finally:
        if held:
            os.kill(s.proc.pid, signal.SIGCONT)
    saved_by_keys = saved_value(s, song, where, before) if "ctrl+s" in keys else None
    if "ctrl+w" in keys:
        look_until(s, lambda r: r.alerts() or not s.tabs(r), 10)
    if keys[-1] == "Return":
        # A choice box's list (Return opens it) closed, once it shows.
        settle(s)
        press("Escape")
    report = s.report()
    if report.alerts():
        # A question cancelled.
        press("Escape")
        look_until(s, lambda r: not r.alerts(), 10)
    # The check's own save: the document as the keys left it (and, keys
    # being taken in order, after all of them).
    before = stamp(song)
    send(("ctrl+s",), "apart")
    stored = saved_by_keys if saved_by_keys is not None else saved_value(s, song, where, before)
    report = settle(s)
    playing, shown = s.playing(report), s.shown(report, column)
    return (same(shown) if shown is not None else None, same(stored) if stored is not None else None, playing)


def box_case(s, work, mode, n):
    """After a save's "Saved as" box closed with Return, a value typed and its
    Return: the cell takes it, the music stays stopped. A document opened from
    its share text in a second tab (its first save names the new file)."""
    cell = CELLS[0]
    kind, group, column, where, typed, same, _ = cell
    text = os.path.join(os.path.dirname(s.song), "box_%s.json" % mode)
    with open(text, "w") as fh:
        fh.write(DOCUMENT)
    song = os.path.splitext(text)[0] + ".sylbrin"
    tabs = len(s.tabs(s.report()))
    s.run_second(text, timeout=60)
    report = look_until(s, lambda r: len(s.tabs(r)) == tabs + 1, 30)
    if len(s.tabs(report)) != tabs + 1:
        return None
    report = s.select_group(group)
    if not open_box(s, report, column):
        return None
    held = mode == "held"
    for part in ((typed(n), ("Return", "ctrl+s")), ("7", ("Return",))):
        if held:
            os.kill(s.proc.pid, signal.SIGSTOP)
        try:
            if part[0] == "7":
                send(("Return",), mode)  # closes the box
            type_text(part[0], mode)
            send(part[1], mode)
        finally:
            if held:
                os.kill(s.proc.pid, signal.SIGCONT)
        if part[0] != "7":
            # The box up and taking the keys.
            s.report_until(lambda r: any(t.startswith("Saved as") for t, _ in r.alerts()) and
                           s.focus(r) == "button OK", 20)
    report = settle(s)
    playing, shown = s.playing(report), s.shown(report, column)
    if report.alerts():
        press("Escape")
        look_until(s, lambda r: not r.alerts(), 10)
    before = stamp(song)
    press("ctrl+s")
    stored = saved_value(s, song, where, before)
    press("ctrl+w")  # saved: closes without a question
    look_until(s, lambda r: len(s.tabs(r)) == tabs or r.alerts(), 15)
    return (same(shown) if shown is not None else None, same(stored) if stored is not None else None, playing)


def keep(record, answers):
    """The answers so far written to the record (each case as it comes: a run cut short keeps them)."""
    try:
        with open(record) as fh:
            kept = json.load(fh)
    except (OSError, ValueError):
        kept = {}
    for mode, cases in answers.items():
        kept.setdefault(mode, {}).update(cases)
    with open(record, "w") as fh:
        json.dump(kept, fh, indent=1, sort_keys=True)


def launch(app, work):
    home = os.path.join(work, "home%d" % len(os.listdir(work)))
    song = write_document(home, "song.sylbrin", DOCUMENT)
    s = Editor(os.path.abspath(app), home)
    s.song = song
    if not s.start(song):
        check(False, "the program starts")
        return None
    s.looks = tells_looks(s)
    return s


def stop(s):
    if s is not None and s.proc.poll() is None:
        s.proc.kill()
        s.proc.wait()


def run_modes(app, work, modes):
    """Every case of each mode, in one program start (a new start only where
    the keys closed the tab or ended the program)."""
    record = os.environ.get("GEMVANE_CHECK_RECORD", "")
    try:
        with open(BEFORE) as fh:
            before_answers = json.load(fh)
    except (OSError, ValueError):
        before_answers = {}
    only = os.environ.get("GEMVANE_CHECK_ONLY", "")
    s = None
    started = time.time()
    try:
        for mode in modes:
            answers, worse, rows = {}, [], []
            mode_started = time.time()
            cases = [(cell, keys, True) for cell in CELLS for keys in KEYS] + [(None, ("box", "Return", "7"), True)] + \
                [(cell, keys, False) for cell in CELLS for keys in TYPED_KEYS]
            previous = {}
            for n, (cell, keys, returned) in enumerate(cases):
                restart = False
                name = "%s %s: %s" % (cell[0] if cell else "tempo", "after Return" if returned else "typed",
                                      " ".join(keys))
                if only and only not in name:
                    continue
                if s is None or s.proc.poll() is not None or not s.tabs(s.report()):
                    stop(s)
                    s = launch(app, work)
                    if s is None:
                        return
                    previous = {}
                # Each row of a cell its own value (the typed rows after the others).
                n = n % len(KEYS) if returned else len(KEYS) + n % len(TYPED_KEYS)
                if cell is None:
                    got = box_case(s, work, mode, n)
                    want = ["7", "7", False]
                else:
                    for attempt in (0, 1):
                        if attempt:
                            # A case that found no box to type into (a value the keys
                            # before made blank, say) runs again on the document as it was.
                            stop(s)
                            s = launch(app, work)
                            if s is None:
                                return
                            previous = {}
                        if cell[0] not in previous:
                            report = s.select_group(cell[1])
                            previous[cell[0]] = cell[5](s.shown(report, cell[2]) if report else "")
                        value = cell[4](n)
                        got = one_case(s, s.song, cell, keys, mode, value, returned)
                        if got is not None:
                            break
                    want = list(meant(cell, keys, cell[5](value), previous[cell[0]], returned))
                    previous[cell[0]] = got[1] if got and got[1] is not None else cell[5](value)
                    # A value made blank: the next case begins on a new start.
                    restart = got is None or not (got[0] or "").strip() or not (got[1] or "").strip()
                got = list(got) if got else None
                answers[name] = got
                old = before_answers.get(mode, {}).get(name)
                mended = any(name.endswith(m) for m in MENDED)
                ok = got == want or (old is not None and got == old and not mended)
                rows.append((name, got, want, old, ok))
                print("     %s %s: %s, meant %s, before %s" % ("  " if ok else "!!", name, json.dumps(got),
                                                            json.dumps(want), json.dumps(old)), flush=True)
                if not ok:
                    worse.append(name)
                    save_shot(s, "after_return_%s_%d.png" % (mode, len(worse)))
                if record:
                    keep(record, {mode: {name: got}})
                if restart:
                    stop(s)
                    s = None
            print("     %-44s %-26s %-26s %s" % ("case (" + mode + ")", "this build", "meant", "build before"))
            for name, got, want, old, ok in rows:
                print("%s %-44s %-26s %-26s %s" % ("  " if ok else "!!", name, json.dumps(got), json.dumps(want),
                                                  json.dumps(old)))
            meant_count = sum(1 for r in rows if r[1] == r[2])
            print("     %s: %d of %d cases as meant, %d worse than the build before, %.0f s" % (
                mode, meant_count, len(rows), len(worse), time.time() - mode_started))
            check(not worse, "%s: no case answers worse than meant and the build before (%s)" % (
                mode, ", ".join(worse)))
    finally:
        stop(s)
    print("     all modes: %.0f s" % (time.time() - started))


MODES = ("apart", "held", "burst")
SCENARIOS = {mode: (lambda app, work, mode=mode: run_modes(app, work, (mode,))) for mode in MODES}
SCENARIOS["all"] = lambda app, work: run_modes(app, work, MODES)


def main():
    return scenario_main(__doc__, SCENARIOS, "gemvane_after_return_", "====")


if __name__ == "__main__":
    sys.exit(main())
