#!/usr/bin/env python3
"""Drives the desktop program's saves and small dialogs as a user would, under
a virtual display (xdotool keys and clicks through the menu bar and the
keyboard shortcuts): a save whose written name differs from the one opened or
chosen asks before it replaces the file of that name, and Cancel leaves that
file byte for byte; the rules-only save leaves the document changed, so Ctrl+Q
asks; OK in a synth node's editor without an edit changes nothing; About closes
on Escape, Space and Return; the merge-in template selector has its title bar
with a close button that closes it.

usage: save_check.py GEMVANE_APP
Screenshots are left in the working folder."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x_session import (Session, check, network_frame, new_windows, scenario_main,  # noqa: E402
                       wait_frame, xdo)
from menu_check import area_top  # noqa: E402

KICK = ('{"n":[{"F":[]},{"f":[6,292]},{"h":[5,293]},{"r":[8,294]},{"s":[7,295]},{"p":[10,120,11,0]},'
        '{"vKick":[46,0,48,137,51,"<100 B 60 1 60 1 60 1 60 1>",65,"0-100%=100",69,"Fixed Pattern"]}]}')
OTHER = b"another program's file: not to be replaced\n"
REPLACE_TITLE = "File already exists"


def wait_for(ready, timeout=20, step=0.2):
    """ready()'s answer once it is true, else its last answer after the timeout."""
    deadline = time.time() + timeout
    while True:
        value = ready()
        if value or time.time() > deadline:
            return value
        time.sleep(step)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data.encode() if isinstance(data, str) else data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def share_text_members(data):
    """The members of a synth share text ("http://sylbrin.org/?sbn3" and a ZIP
    in URL-safe base64), as {name: bytes}; None when it is no such text."""
    import base64
    import io
    import zipfile
    prefix = b"http://sylbrin.org/?sbn3"
    if not data.startswith(prefix):
        return None
    body = data[len(prefix):].strip()
    try:
        raw = base64.urlsafe_b64decode(body + b"=" * (-len(body) % 4))
        with zipfile.ZipFile(io.BytesIO(raw)) as z:
            return {name: z.read(name) for name in z.namelist()}
    except (ValueError, zipfile.BadZipFile):
        return None


class Editor:
    """The program started on one document, with the places a user reaches."""

    def __init__(self, app, home, document):
        self.s = Session(app, home)
        found = self.s.start(document)
        self.window = found[0] if len(found) == 1 else None
        if self.window is None:
            return
        self.x, self.y, self.w, self.h = self.s.geometry(self.window)
        image, self.frame = wait_frame(self.s, self.x, self.y, self.w, self.h)
        self.top = area_top(image, self.x, self.y, self.w, self.h)

    def ready(self):
        return self.window is not None and self.frame is not None and self.top is not None

    def shot(self, name):
        image = self.s.shot()
        image.write_png(name, (self.x, self.y, self.x + self.w, self.y + self.h))
        return image

    def focus(self):
        """A click on the transport strip's empty right end: the window takes the keys."""
        xdo("mousemove", str(self.x + self.w - 20), str(self.top + 8), "click", "1")
        time.sleep(0.3)

    def keys_for_window(self, *keys, name=None):
        """Keys to the main window; the one new window they open (with the given name), or None."""
        known = self.s.windows()
        for _ in range(2):  # once more when a loaded machine lost the click or the key
            self.focus()
            xdo("key", *keys)
            opened = new_windows(self.s, known, timeout=10)
            if opened:
                break
        opened = [wid for wid in opened if name is None or self.s.name(wid) == name]
        return opened[0] if len(opened) == 1 else None

    def menu(self, *keys):
        """Opens File on the menu bar, then walks with keys (Left and Right
        reach the other menus, Down and Up their items, Return takes one)."""
        known = self.s.windows()
        xdo("mousemove", str(self.x + 18), str(self.top - 12), "click", "1")
        popup = new_windows(self.s, known)
        if not popup:
            return False
        for key in keys:
            xdo("key", key)
            time.sleep(0.25)
        return True

    def gone(self, wid, timeout=20):
        return wait_for(lambda: wid not in self.s.windows(), timeout)

    def answer(self, wid, key, shot):
        """Screenshot of a box, then a key to it; whether it went."""
        bx, by, bw, bh = self.s.geometry(wid)
        self.s.shot().write_png(shot, (bx, by, bx + bw, by + bh))
        xdo("key", key)
        return self.gone(wid)

    def save_as(self, path, name=None):
        """Ctrl+Shift+S, then the path typed into JUCE's chooser and Save: the
        one window that then opens (with the given name), or None."""
        chooser = self.keys_for_window("ctrl+shift+s")
        if chooser is None:
            return None
        return self.choose(chooser, path, name)

    def choose(self, chooser, path, name=None):
        cx, cy, cw, ch = self.s.geometry(chooser)
        # No window manager gives the chooser the focus: click into its file name box.
        xdo("mousemove", str(cx + cw // 2), str(cy + ch - 64), "click", "--repeat", "3", "1")
        xdo("key", "ctrl+a", "BackSpace")
        xdo("type", "--delay", "20", path)
        xdo("key", "Return")  # takes the typed folder and keeps the name
        time.sleep(1.0)
        known = [wid for wid in self.s.windows() if wid != chooser]
        xdo("mousemove", str(cx + cw - 55), str(cy + ch - 24), "click", "1")  # Save
        self.gone(chooser)
        opened = new_windows(self.s, known, timeout=10)
        opened = [wid for wid in opened if name is None or self.s.name(wid) == name]
        return opened[0] if len(opened) == 1 else None

    def change(self):
        """Control > Mute All Voices (the Control menu's last item): the document is changed."""
        return self.menu("Right", "Right", "Up", "Return")

    def close(self):
        return self.s.close_by_button(self.window)


def scenario_written_name(app, work):
    """song.gemvane opened beside an unrelated song.sylbrin: Ctrl+S asks about
    song.sylbrin, Cancel keeps it byte for byte, Overwrite writes it and says
    so; Save As mysong.json with a mysong.sylbrin there asks about that file."""
    docs = os.path.join(work, "home", "Documents")
    os.makedirs(docs, exist_ok=True)
    song, other, mine = (os.path.join(docs, n) for n in ("song.gemvane", "song.sylbrin", "mysong.sylbrin"))
    write(song, KICK)
    write(other, OTHER)
    write(mine, OTHER)
    e = Editor(app, os.path.join(work, "home"), song)
    check(e.ready(), "the document shows in its panel")
    if not e.ready():
        return e.s.proc.kill() if e.s.proc else None
    check(e.change(), "the Control menu opens")
    e.shot("save_changed.png")
    asked = e.keys_for_window("ctrl+s", name=REPLACE_TITLE)
    check(asked is not None, "Ctrl+S asks before song.sylbrin is replaced")
    if asked is not None:
        check(e.answer(asked, "Escape", "save_ask_sylbrin.png"), "Escape cancels the question")
    time.sleep(1.0)
    check(read(other) == OTHER, "Cancel leaves song.sylbrin byte for byte")
    check(read(song) == KICK.encode(), "and song.gemvane as it was")
    asked = e.keys_for_window("ctrl+s", name=REPLACE_TITLE)
    check(asked is not None, "Ctrl+S asks again")
    if asked is not None:
        known = [wid for wid in e.s.windows() if wid != asked]
        e.answer(asked, "Return", "save_ask_again.png")  # Overwrite
        told = new_windows(e.s, known)
        names = [e.s.name(wid) for wid in told]
        check(names == ["Saved as song.sylbrin"], "the message names the file written (%s)" % names)
        if told:
            e.answer(told[0], "Return", "save_told.png")
    written = wait_for(lambda: read(other) != OTHER)
    check(written and read(other).startswith(b"http://"), "Overwrite writes the document (a share text) into song.sylbrin (%r)" % (
        read(other)[:8],))
    check(read(song) == KICK.encode(), "song.gemvane stays as it was")
    # Save As a name whose written form is another file.
    asked = e.save_as(os.path.join(docs, "mysong.json"), name=REPLACE_TITLE)
    check(asked is not None, "Save As mysong.json asks before mysong.sylbrin is replaced")
    if asked is not None:
        check(e.answer(asked, "Escape", "save_as_ask.png"), "Escape cancels the question")
    time.sleep(1.0)
    check(read(mine) == OTHER, "Cancel leaves mysong.sylbrin byte for byte")
    check(not os.path.exists(os.path.join(docs, "mysong.json")), "and writes no mysong.json")
    e.shot("save_after.png")
    check(e.close() == 0, "clean exit: the document was saved")


def scenario_rules_then_quit(app, work):
    """The rules-only save of a changed document, then Ctrl+Q: the program asks."""
    docs = os.path.join(work, "home", "Documents")
    os.makedirs(docs, exist_ok=True)
    song = os.path.join(docs, "song.sylbrin")
    write(song, KICK)
    e = Editor(app, os.path.join(work, "home"), song)
    check(e.ready(), "the document shows in its panel")
    if not e.ready():
        return e.s.proc.kill() if e.s.proc else None
    check(e.change(), "the Control menu opens")
    # File > Export... (the sixth item taken) > Save As Gemvane Rules... (the fourth).
    known = e.s.windows()
    e.menu("Down", "Down", "Down", "Down", "Down", "Down", "Right")
    e.shot("rules_menu.png")
    for key in ("Down", "Down", "Down", "Return"):
        xdo("key", key)
        time.sleep(0.25)
    chooser = new_windows(e.s, [wid for wid in known], timeout=15)
    chooser = [wid for wid in chooser if "save" in e.s.name(wid).lower()]
    check(len(chooser) == 1, "Save As Gemvane Rules... shows a file chooser")
    rules = os.path.join(docs, "rules.gemvane")
    if chooser:
        e.choose(chooser[0], rules)
    check(wait_for(lambda: os.path.isfile(rules)), "the rules file is written")
    asked = e.keys_for_window("ctrl+q")
    name = e.s.name(asked) if asked else None
    check(asked is not None and e.s.proc.poll() is None,
          "Ctrl+Q after the rules save asks instead of quitting (%r)" % name)
    if asked is not None:
        e.answer(asked, "Return", "rules_quit_asks.png")
    check(e.s.proc.poll() is None, "the program still runs")
    e.keys_for_window("ctrl+s")
    time.sleep(1.0)
    check(e.close() == 0, "clean exit once saved")


def scenario_synth_ok(app, work):
    """OK in channel 1's synth editor without an edit: no changed mark (Ctrl+Q
    quits without a question) and, in a second start, no network in the file
    Ctrl+S writes."""
    docs = os.path.join(work, "home", "Documents")
    os.makedirs(docs, exist_ok=True)
    song = os.path.join(docs, "song.sylbrin")
    write(song, KICK)
    for then in ("quit", "save"):
        e = Editor(app, os.path.join(work, "home"), song)
        check(e.ready(), "%s: the document shows in its panel" % then)
        if not e.ready():
            return e.s.proc.kill() if e.s.proc else None
        vx, vy, vw, vh = e.frame
        half, row = vw // 2, vh / 16.0
        view = e.s.shot()
        right = [(px, py) for px in range(vx + half + 8, vx + vw - 8, 12) for py in range(vy + 8, vy + vh - 8, 12)]
        covered = lambda im: sum(1 for p in right if im.rgb(*p) != view.rgb(*p))  # noqa: E731
        xdo("mousemove", str(vx + half + int(vw / 12)), str(vy + int(row / 2)), "click", "1")
        check(wait_for(lambda: covered(e.s.shot()) > len(right) // 2), "%s: the synth node opens its editor" % then)
        time.sleep(1.0)
        e.shot("synth_editor.png")
        # Its OK button (a tick) at the top left of the editor, Cancel beside it.
        xdo("mousemove", str(vx + half + 40), str(vy + 14), "click", "1")
        closed = wait_for(lambda: covered(e.s.shot()) < len(right) // 10)
        e.shot("synth_editor_ok_%s.png" % then)
        check(closed, "%s: OK closes it" % then)
        if then == "quit":
            known = e.s.windows()
            e.focus()
            xdo("key", "ctrl+q")
            try:
                code = e.s.proc.wait(timeout=30)
            except Exception:  # noqa: BLE001 - a question keeps it running
                code = None
            asked = [e.s.name(wid) for wid in e.s.windows() if wid not in known]
            check(code == 0, "Ctrl+Q quits at once: the document is unchanged (%s, asked %s)" % (code, asked))
            if code is None:
                e.s.proc.kill()
                e.s.proc.wait()
            continue
        e.keys_for_window("ctrl+s")
        time.sleep(1.5)
        members = share_text_members(read(song))
        check(members is not None, "the saved file is a synth share text (%r)" % read(song)[:40])
        networks = {name: body for name, body in (members or {}).items() if b"<fxm" in body}
        check(members is not None and not networks, "the saved file holds no network (%s)" % (
            {name: body[:120] for name, body in networks.items()},))
        check(e.close() == 0, "clean exit")


def scenario_about_and_merge(app, work):
    """About closes on Escape, Space and Return; the merge-in selector has a
    title bar whose close button closes it."""
    docs = os.path.join(work, "home", "Documents")
    os.makedirs(docs, exist_ok=True)
    song = os.path.join(docs, "song.sylbrin")
    write(song, KICK)
    e = Editor(app, os.path.join(work, "home"), song)
    check(e.ready(), "the document shows in its panel")
    if not e.ready():
        return e.s.proc.kill() if e.s.proc else None
    vx, vy, vw, vh = e.frame
    shown = lambda: network_frame(e.s.shot(), e.x, e.y, e.w, e.h) is not None  # noqa: E731
    for key in ("Escape", "space", "Return"):
        e.menu("Left", "Down", "Down", "Down", "Return")  # Help > About Gemvane
        covered = wait_for(lambda: not shown())
        e.shot("about_%s.png" % key.lower())
        check(covered, "About covers the document")
        xdo("key", key)
        check(wait_for(shown, timeout=10), "About closes on %s" % key)
    # Edit > Merge-In Gemvane Data from Template (the second item from the end).
    known = e.s.windows()
    e.menu("Right", "Up", "Up", "Return")
    selector = new_windows(e.s, known, timeout=20)
    check(len(selector) == 1, "the merge-in selector opens (%d)" % len(selector))
    if selector:
        title = e.s.name(selector[0])
        check(title == "Select Template from which to Merge-in the Gemvane data...", "its title (%r)" % title)
        sx, sy, sw, sh = e.s.geometry(selector[0])
        time.sleep(1.0)
        e.s.shot().write_png("merge_selector.png", (sx, sy, sx + sw, sy + sh))
        # The frame's own title bar holds the close button at its right end.
        xdo("mousemove", str(sx + sw - 12), str(sy + 12), "click", "1")
        check(e.gone(selector[0]), "its close button closes it")
    e.shot("merge_closed.png")
    check(e.close() == 0, "clean exit: nothing was merged")


SCENARIOS = {"names": scenario_written_name, "rules": scenario_rules_then_quit, "synth": scenario_synth_ok,
             "about": scenario_about_and_merge}


def main():
    return scenario_main(__doc__, SCENARIOS, "gemvane_saves_", "----")


if __name__ == "__main__":
    sys.exit(main())
