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
before's is a failure (the table printed shows all three).

usage: after_return_check.py GEMVANE_APP [apart|held|burst]
  GEMVANE_CHECK_RECORD=FILE writes the answers to FILE (run on the build before).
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
from x_session import check, scenario_main, wait_until  # noqa: E402

BEFORE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "after_return_before.json")
CLOSE_TITLE = "Closing document..."

# Two voices: up and down have a row to go to.
_doc = json.loads(KICK)
_doc["n"].append({"vSnare": _doc["n"][-1]["vKick"]})
DOCUMENT = json.dumps(_doc)

# The keys after Return (xdotool names); the last two are a command and a key behind it.
KEYS = [("space",), ("space", "Return"), ("Up",), ("Down",), ("Left",), ("Right",), ("Tab",), ("Escape",),
        ("7",), ("x",), ("ctrl+s",), ("ctrl+w",), ("ctrl+z",), ("ctrl+period",), ("ctrl+s", "7"), ("ctrl+w", "7")]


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
    ("number", "Voice - Basics", "Phrase Length", ("vKick", 53), lambda n: str(11 + n), number, False),
    ("pitch", "Voice - Basics", "Pitch", ("vKick", 43), lambda n: str(40 + n), number, False),
    ("patch", "Voice - Basics", "Patch", ("vKick", 48), lambda n: str(41 + n), number, "refused"),
    ("roots", "Piece - Roots", "Piece Roots", ("p", 19), lambda n: "CDEFGAB"[n % 7], lambda t: t, "refused"),
    ("name", "Voice - Basics", "Name", (None, 0), lambda n: "Lead" + "abcdefghijklmnopqrstuvwxyz"[n % 26],
     lambda t: t, True),
]


def meant(cell, keys, value, previous):
    """What a user means: (the cell's value, the file's, the music playing)."""
    _, _, _, _, _, _, letters = cell
    playing = keys[0] in ("space", "ctrl+period")
    stored = value
    if keys == ("ctrl+z",):
        stored = previous
    elif keys[-1] == "7" and cell[0] != "roots":
        stored = "7"  # a new value begun, taken by the save after it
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
            if key is None:
                if name.startswith("v") and name != "vSnare":
                    return name[1:]
            elif name == key:
                pairs = dict(zip(values[0::2], values[1::2]))
                return str(pairs[pid]) if pid in pairs else None
    return None


def send(s, keys, mode):
    """The keys in the mode's way."""
    if mode == "burst":
        subprocess.run(["xdotool", "key", "--delay", "0", *keys], check=False)
        return
    press(*keys)


def settle(s, seconds=4):
    """The report once it stood unchanged for half a second (or the last)."""
    last = [None, time.time()]

    def still():
        # The transport's clock and percent move while the music plays.
        text = "\n".join("|".join(f) for f in s.report().lines
                         if f[0] != "widget" or f[1] in ("playbutton", "stopbutton"))
        if text != last[0]:
            last[0], last[1] = text, time.time()
        return time.time() - last[1] >= 0.4
    wait_until(still, seconds, s, step=0.05)
    return s.report()


def ready(s, cell):
    """No box, the music stopped, the cell's box clicked: the box's centre, or None."""
    report = s.report()
    if report.alerts():
        press("Escape")
        s.report_until(lambda r: not r.alerts(), 10)
    if s.playing():
        press("ctrl+period")
        s.report_until(lambda r: not s.playing(r), 10)
    report = s.report()
    if not any(t == cell[1] and sel for _, _, t, sel, _ in report.rows("parametergrouplist")):
        report = s.select_group(cell[1])
    box = s.cell(report, cell[2]) if report else None
    if box is None:
        return None
    click(*box[0])
    time.sleep(0.3)
    return box


def one_case(s, song, cell, keys, mode, n, previous):
    kind, _, column, where, typed, same, _ = cell
    value = typed(n)
    if ready(s, cell) is None:
        return None, value
    before = stamp(song)
    held = mode == "held"
    if held:
        os.kill(s.proc.pid, signal.SIGSTOP)
    try:
        press("End", "shift+Home")
        if mode == "burst":
            subprocess.run(["xdotool", "type", "--delay", "0", value], check=False)
            send(s, ("Return",) + keys, mode)
        else:
            subprocess.run(["xdotool", "type", "--delay", "40", value], check=False)
            press("Return")
            send(s, keys, mode)
    finally:
        if held:
            os.kill(s.proc.pid, signal.SIGCONT)
    if "ctrl+s" in keys:
        wait_until(lambda: stamp(song) != before, 10, s)
    report = settle(s)
    playing = s.playing(report)
    saved_by_keys = file_value(song, where) if "ctrl+s" in keys else None
    if report.alerts() or keys[-1] == "Return":
        # A question cancelled; a choice box's list (Return opens it) closed.
        press("Escape")
        s.report_until(lambda r: not r.alerts(), 10)
    before = stamp(song)
    press("ctrl+s")
    wait_until(lambda: stamp(song) != before, 2, s)
    report = settle(s)
    shown = s.shown(report, column)
    stored = saved_by_keys if saved_by_keys is not None else file_value(song, where)
    return (same(shown) if shown is not None else None, same(stored) if stored is not None else None,
            playing), value


def keep(record, mode, answers):
    """The answers so far written to the record (each case as it comes: a run cut short keeps them)."""
    try:
        with open(record) as fh:
            kept = json.load(fh)
    except (OSError, ValueError):
        kept = {}
    kept[mode] = answers
    with open(record, "w") as fh:
        json.dump(kept, fh, indent=1, sort_keys=True)


def run_mode(app, work, mode):
    record = os.environ.get("GEMVANE_CHECK_RECORD", "")
    try:
        with open(BEFORE) as fh:
            before_answers = json.load(fh)
    except (OSError, ValueError):
        before_answers = {}
    answers, worse, rows = {}, [], []
    s = song = None
    started = time.time()
    try:
        for cell in CELLS:
            previous = None
            for n, keys in enumerate(KEYS):
                if s is None or s.proc.poll() is not None or not s.tabs(s.report()):
                    if s is not None and s.proc.poll() is None:
                        s.proc.kill()
                        s.proc.wait()
                    home = os.path.join(work, "home%d" % len(os.listdir(work)))
                    song = write_document(home, "song.sylbrin", DOCUMENT)
                    s = Editor(os.path.abspath(app), home)
                    if not s.start(song):
                        check(False, "the program starts")
                        return
                    previous = None
                name = "%s after Return: %s" % (cell[0], " ".join(keys))
                if previous is None:
                    report = s.select_group(cell[1])
                    previous = cell[5](s.shown(report, cell[2]) if report else "")
                got, value = one_case(s, song, cell, keys, mode, n, previous)
                want = meant(cell, keys, cell[5](value), previous)
                answers[name] = list(got) if got else None
                old = before_answers.get(mode, {}).get(name)
                got_l = list(got) if got else None
                ok = got_l == list(want) or (old is not None and got_l == old)
                rows.append((name, got_l, list(want), old, ok))
                print("     %s %s: %s, meant %s, before %s" % ("  " if ok else "!!", name, json.dumps(got_l),
                                                            json.dumps(list(want)), json.dumps(old)))
                if not ok:
                    worse.append(name)
                    save_shot(s, "after_return_%s_%d.png" % (mode, len(worse)))
                previous = got[1] if got and got[1] is not None else value
                if record:
                    keep(record, mode, answers)
    finally:
        if s is not None and s.proc.poll() is None:
            s.proc.kill()
            s.proc.wait()
    print("     %-44s %-26s %-26s %s" % ("case (" + mode + ")", "this build", "meant", "build before"))
    for name, got, want, old, ok in rows:
        print("%s %-44s %-26s %-26s %s" % ("  " if ok else "!!", name, json.dumps(got), json.dumps(want),
                                          json.dumps(old)))
    meant_count = sum(1 for r in rows if r[1] == r[2])
    print("     %s: %d of %d cases as meant, %d worse than the build before, %.0f s" % (
        mode, meant_count, len(rows), len(worse), time.time() - started))
    check(not worse, "%s: no case answers worse than meant and the build before (%s)" % (mode, ", ".join(worse)))


SCENARIOS = {mode: (lambda app, work, mode=mode: run_mode(app, work, mode)) for mode in ("apart", "held", "burst")}


def main():
    return scenario_main(__doc__, SCENARIOS, "gemvane_after_return_", "====")


if __name__ == "__main__":
    sys.exit(main())
