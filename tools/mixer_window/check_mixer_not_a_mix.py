#!/usr/bin/env python3
"""Files that are no mix keep the open mix, judged by the real screen (xwd)
and by the files the mixer writes; the hand's input comes from outside the
program (xdotool: press and release apart) at the tool's handoff steps.

The user's pak holds files named ".brevlin" that are no mix (4,096 zero
bytes, as a crash can leave a saved file; 4 KB of random bytes; plain words;
a playlist and a note that hold the older form's element names; a playlist
with numbered tracks, a note naming the root's start and end tags, the root
alone as "<Brevlin/>") and older XML
mixes (fixture Older.brevlin; the same ended by 4 KB of zero bytes; the same
cut after its first track).

 1. The mix of fixture Effects.brevlin (root D, cells with effects), saved
    through Menu and Save once a first Open was left with Escape (Open shows
    the user's pak's home, which takes the pak's tempo). For each file that
    is no mix: Menu, Open, the file's row reached with the Down and Up keys,
    Return: the load alert ("The mix couldn't be loaded!") is on the screen
    (the screen shows the program's picture with it, and differs from the
    screen once Return has closed it by a dialog's area). Then Save under a
    new name; the window closed. The mix saved after, and the autosave
    written on close, equal the one saved before (every field but the file
    path); the files that are no mix are unchanged.
 2. Menu, Open, the older XML mix, then the one ended by zero bytes: each
    opens without an alert, its cell holds its content. Then the cut one:
    the alert that names it as read in part, and its cell holds its content.
 3. --mix on each file that is no mix: the load alert on the screen over
    the default mix (its pak current, its cell's content), and the autosave
    written on close is the default mix's, as a run without --mix writes it.

usage: check_mixer_not_a_mix.py open|older|mix TOOL EFFECTS_FIXTURE OLDER_FIXTURE
(the part 1, 2 or 3 above, each on an X display of its own, from a working
folder; HOME names the tool's home folder, made afresh)"""
import hashlib
import os
import queue
import shutil
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "app"))
from check_mixer_import import without_path  # noqa: E402
from check_mixer_names import saved_text  # noqa: E402
from check_mixer_screen import DIALOG_AT_LEAST, HEIGHT, SAME_AT_MOST, WIDTH, Hand, differing, rgb_rows  # noqa: E402
from check_mixer_snapshots import Picture  # noqa: E402
from x_session import Session, wait_until  # noqa: E402

USER = "quenvar/brevlin/paks/User_Content"
DEFAULT_PAK = "KX_DedizIvori1"
LINE_SECONDS = 180  # the tool bounds each of its own waits; this only ends a hung run
LOAD_ALERT = ("waitdialog:KxDialog_Alert waittext:headingtext:The_mix_couldn't_be_loaded! "
              "waittext:messagetext:The_Mix_data_appears_to_be_invalid!")
PARTIAL_ALERT = ("waitdialog:KxDialog_Alert waittext:headingtext:Problem_loading_file "
                 "waittext:messagetext:Only_the_first_part_of_%s.brevlin_could_be_read:_the_mix_ends_early,"
                 "_and_what_followed_is_missing.")
MENU = "xclick:59,30 waitdialog:BrevlinMenuDialog"
OPEN_LIST = MENU + " xgadget:openbutton awaitmode:1 await:mixer logrows"
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def not_a_mix():
    """The files that are no mix, by name: the same bytes on every run."""
    words = b"Just some plain words, written by hand, and no mix at all.\n"
    random = hashlib.shake_256(b"not a mix").digest(4096)
    playlist = (b'<?xml version="1.0" encoding="UTF-8"?>\n<playlist version="1" xmlns="http://xspf.org/ns/0/">'
                b"<trackList><track><location>file:///music/one.ogg</location><title>One</title></track>"
                b"</trackList></playlist>\n")
    notes = (b"The old mix files: a <Brevlin> root, one <global> element, then a <track> element per track "
             b"holding its <cell> elements.\n")
    # Texts the older form's reader takes a track or a setting from, whose
    # first element is not the form's root.
    numbered = playlist.replace(b"<track>", b'<track id="1">')
    both = b"An older mix starts with <Brevlin> and ends with </Brevlin>; a <global tempo=\"120\"> in between.\n"
    return {"Zeros": bytes(4096), "Random": random, "Words": words, "Playlist": playlist, "Notes": notes,
            "Numbered": numbered, "BothRoots": both, "BareRoot": b"<Brevlin/>"}


def older_mixes(older):
    """Older XML mixes as files come: ended by the zero blocks a crash leaves
    (opens whole), and cut after its first track (opens what it holds, told so)."""
    with open(older, "rb") as f:
        text = f.read()
    first = text.index(b"</track>") + len(b"</track>")
    return {"OlderZeros": text + bytes(4096), "OlderCut": text[:first]}


def run_tool(tool, args, steps, on_handoff):
    """Runs the tool's script; at each "handoff NAME" line calls
    on_handoff(name, hand, lines before it), then lets the tool go on.
    Answers the tool's exit code and all its lines."""
    proc = subprocess.Popen([tool, *args, "--script", steps], stdout=subprocess.PIPE, text=True)
    lines = queue.Queue()

    def read():
        for line in proc.stdout:
            lines.put(line.rstrip("\n"))
        lines.put(None)

    threading.Thread(target=read, daemon=True).start()
    hand, before, seen = None, [], []
    try:
        while True:
            try:
                line = lines.get(timeout=LINE_SECONDS)
            except queue.Empty:
                check(False, "the tool said nothing for %d s" % LINE_SECONDS)
                break
            if line is None:
                break
            print("tool: " + line, flush=True)
            seen.append(line)
            if not line.startswith("handoff "):
                before.append(line)
                continue
            name = line.split()[1]
            hand = hand or Hand(proc)
            on_handoff(name, hand, before)
            before = []
            open(name + ".done", "w").close()
        return proc.wait(timeout=60), seen
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def screen_of(hand, name):
    """The window on the screen once it shows the program's picture NAME.png
    (within a bounded wait); its rows, or None."""
    picture = rgb_rows(Picture(name + ".png"))
    shown = [None]

    def matches():
        shown[0] = rgb_rows(hand.screen())
        return differing(shown[0], picture) <= SAME_AT_MOST

    matched = wait_until(matches, 10, hand)
    check(matched, name + ": the screen shows what the program painted")
    if not matched:
        Session.shot().write_png(name + "_screen.png", (hand.x, hand.y, hand.x + WIDTH, hand.y + HEIGHT))
    return shown[0] if matched else None


class AlertJudge:
    """At "list_X": the hand moves to the row of X.brevlin and opens it with
    Return. At "alert_X": the load alert is on the screen, then the hand
    closes it with Return; at "after_X": it is gone, by a dialog's area."""

    def __init__(self):
        self.alerts = {}

    def __call__(self, name, hand, lines):
        kind, _, which = name.partition("_")
        if kind == "alert":
            self.alerts[which] = screen_of(hand, name)
            hand.keys("Return")
        elif kind == "after":
            after = screen_of(hand, name)
            alert = self.alerts.get(which)
            if alert is not None and after is not None:
                changed = differing(alert, after)
                check(changed >= DIALOG_AT_LEAST,
                      "%s: the alert covered a dialog's area of the screen (%d pixels)" % (which, changed))
        elif kind == "list":
            rows = [l for l in lines if l.startswith("rows ")]
            if not rows:
                check(False, name + ": the tool listed no rows")
                return
            head, _, listed = rows[-1].partition(" ")[2].partition(" ")
            selected = int(head.split("=")[1])
            names = listed.split("|")
            target = [i for i, row in enumerate(names) if row.endswith("/" + which + ".brevlin")]
            check(len(target) == 1, "%s: the list holds %s.brevlin once (%s)" % (name, which, listed))
            if target:
                steps = target[0] - selected
                hand.keys(*(["Down"] * steps if steps > 0 else ["Up"] * -steps))
                hand.keys("Return")


def files_of(folder):
    return {n: open(os.path.join(folder, n), "rb").read() for n in sorted(os.listdir(folder))}


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in ("open", "older", "mix"):
        raise SystemExit(__doc__)
    part, tool, effects, older = sys.argv[1:5]
    home = os.environ["HOME"]
    folder = os.path.join(home, "Documents", USER)
    bad = not_a_mix()

    def new_home():
        """The home made afresh: the user's pak with the files."""
        shutil.rmtree(home, ignore_errors=True)
        os.makedirs(folder)
        os.makedirs(os.path.join(home, "config"))
        for name, data in bad.items():
            with open(os.path.join(folder, name + ".brevlin"), "wb") as f:
                f.write(data)
        shutil.copy(older, os.path.join(folder, "Older.brevlin"))
        for name, data in older_mixes(older).items():
            with open(os.path.join(folder, name + ".brevlin"), "wb") as f:
                f.write(data)

    for stale in os.listdir("."):
        if stale.endswith((".png", ".done")):
            os.remove(stale)
    new_home()

    if part == "open":
        open_list(tool, effects, bad, folder)
    elif part == "older":
        open_older(tool)
    else:
        open_by_option(tool, bad, folder)
    if failures:
        print("files that are no mix (%s): %d checks failed:\n  %s" % (part, len(failures), "\n  ".join(failures)))
        return 1
    print("files that are no mix (%s): all checks passed" % part)
    return 0


def open_list(tool, effects, bad, folder):
    """1. Open from the list, beside a saved mix."""
    # Open takes the user's pak's tempo and root (its home): the mix before
    # is the one the list opens over, saved after a first Open and Escape.
    save = (OPEN_LIST + " xkey:Escape awaitmode:0 " + MENU + " xgadget:savebutton waitdialog:KxDialog_EditTextDialog"
            " awaitfocus:textedit logtext:textedit xgadget:okbutton waitdialog:BrevlinMenuDialog"
            " xgadget:mixerbutton await:mixer")
    opens = " ".join("%s handoff:list_%s %s handoff:alert_%s waitdialog:mixer awaitmode:0 handoff:after_%s"
                     % (OPEN_LIST, n, LOAD_ALERT, n, n) for n in bad)
    save_again = (MENU + " xgadget:savebutton waitdialog:KxDialog_EditTextDialog awaitfocus:textedit"
                  " logtext:textedit xtype:Kept waittext:textedit:EffectsKept xgadget:okbutton"
                  " waitdialog:BrevlinMenuDialog quit")
    code, lines = run_tool(tool, ["--mix", effects], " ".join([save, opens, save_again]), AlertJudge())
    check(code == 0, "open list: the tool ran its script to the end (%d)" % code)
    names = [l for l in lines if l.startswith("text textedit=")]
    check(names == ["text textedit=Effects"] * 2, "Save's name entry showed the mix's name both times (%r)" % names)
    before = os.path.join(folder, "Effects.brevlin")
    autosaves = [n for n in os.listdir(folder) if n.endswith(".autosave")]
    check(autosaves == ["EffectsKept.autosave"], "the one autosave is the open mix's (%r)" % sorted(os.listdir(folder)))
    if os.path.exists(before):
        kept = without_path(saved_text(before))
        general = dict(kept["m"][0]["g"])
        check(general.get(1) == "D" and len(kept["m"]) >= 4, "the mix saved before is the fixture's")
        for other in ["EffectsKept.brevlin"] + autosaves:
            path = os.path.join(folder, other)
            check(os.path.exists(path) and without_path(saved_text(path)) == kept,
                  "%s equals the mix saved before the opens" % other)
    else:
        check(False, "the mix was saved before the opens")
    for name, data in bad.items():
        with open(os.path.join(folder, name + ".brevlin"), "rb") as f:
            check(f.read() == data, name + ".brevlin is unchanged")


def open_older(tool):
    """2. An older XML mix still opens from the list, without an alert, and
    so does one ended by zero blocks; one cut after its first track opens
    with the alert that names it."""
    judge = AlertJudge()

    def older_judge(name, hand, lines):
        if name.startswith(("list_", "alert_", "after_")):
            judge(name, hand, lines)
        else:
            screen_of(hand, name)

    cell = "logcell:2,1"
    steps = [OPEN_LIST, "handoff:list_Older awaitmode:0 await:mixer handoff:older logtop", cell,
             OPEN_LIST, "handoff:list_OlderZeros awaitmode:0 await:mixer logtop", cell,
             OPEN_LIST, "handoff:list_OlderCut", PARTIAL_ALERT % "OlderCut",
             "handoff:alert_OlderCut waitdialog:mixer awaitmode:0 handoff:after_OlderCut logtop", cell, "quit"]
    code, lines = run_tool(tool, [], " ".join(steps), older_judge)
    check(code == 0, "older mixes: the tool ran its script to the end, each alert as expected (%d)" % code)
    check(lines.count("top mixer") == 3, "older mixes: nothing over the mixer once each is open")
    content = "cell 2,1 content=quenvar/brevlin/paks/KX_RarAre1_DMaj/d_96-Soft kit-s.wav "
    check(sum(1 for l in lines if l.startswith(content)) == 3,
          "older mixes: the first track's first cell holds its content in each")


def open_by_option(tool, bad, folder):
    """3. --mix: the default mix with the load alert."""
    default_autosave = os.path.join(folder, "Example-DedizIvori1-B.autosave")
    code, lines = run_tool(tool, [], "logpak logcell:2,1 quit", lambda *a: None)
    reference_cell = [l for l in lines if l.startswith("cell 2,1 ")]
    check(code == 0 and os.path.exists(default_autosave) and reference_cell,
          "the default mix's autosave, as a run without --mix writes it")
    reference = without_path(saved_text(default_autosave)) if os.path.exists(default_autosave) else None
    autosave_name = os.path.basename(default_autosave)
    for name in bad:
        if os.path.exists(default_autosave):
            os.remove(default_autosave)
        files = files_of(folder)
        steps = ("%s handoff:alert_%s waitdialog:mixer handoff:after_%s logpak logcell:2,1 quit"
                 % (LOAD_ALERT, name, name))
        code, lines = run_tool(tool, ["--mix", os.path.join(folder, name + ".brevlin")], steps, AlertJudge())
        check(code == 0, "--mix %s: the load alert shown, the tool ran to its end (%d)" % (name, code))
        check("pak %s splash=0" % DEFAULT_PAK in lines or "pak %s splash=1" % DEFAULT_PAK in lines,
              "--mix %s: the default mix's pak is current" % name)
        check(reference_cell and reference_cell[0] in lines, "--mix %s: the default mix's cell" % name)
        check(os.path.exists(default_autosave) and without_path(saved_text(default_autosave)) == reference,
              "--mix %s: the autosave on close is the default mix's" % name)
        after = files_of(folder)
        after.pop(autosave_name, None)
        check(after == files, "--mix %s: nothing else in the user's pak changed (%r)" % (name, sorted(after)))


if __name__ == "__main__":
    sys.exit(main())
