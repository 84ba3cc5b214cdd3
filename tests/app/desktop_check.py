#!/usr/bin/env python3
"""The desktop program as a new user meets it: installed with the user
installation step into a prefix in a temporary home, started with a document
and driven with X events (xdotool) through the menu bar, the transport, the
parameter table, saving and quitting, a second start with the saved file,
share links from a second start and through the desktop entry (xdg-open),
and a damaged link. Every step leaves a screenshot (desktop_*.png) in the
working folder; the checks decide on what the program reports it shows
(its test-only state report: tab names, transport texts, table cells, menu
items and their places) and on colours of whole regions, never on reading
text from pixels; what the offline audio device played is checked too.

usage: desktop_check.py INSTALL_SCRIPT BUILD_DIR SEED_DOCUMENT SHARE_DOCUMENT"""
import array
import base64
import io
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import wave
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x_session import (Session, check, failures, network_frame, new_windows,  # noqa: E402
                       run_on_own_display, wait_until, xdo)

# The whole run's bound: a modal left open or a stuck thread fails the test
# with the last screenshot instead of blocking CI.
HANG_SECONDS = 600  # far above a loaded run: each wait has its own bound
NEW_TEMPO = "97"
SHARE = re.compile(rb"http://gemvane\.org/\?gmv2[A-Za-z0-9_\-=]+")
started = []  # every process this check started, ended by id at the end
last_shot = {"image": None}


class Hang(Exception):
    pass


def on_alarm(signum, frame):
    raise Hang()


def shoot(s, name, box):
    image = s.shot()
    last_shot["image"] = image
    image.write_png(name, box)
    return image


class Desktop(Session):
    """A session whose home holds the installation and every XDG folder."""

    def __init__(self, home, prefix):
        super().__init__(os.path.join(prefix, "bin", "gemvane_app"), home)
        for key in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER", "XDG_DATA_DIRS"):
            self.env.pop(key, None)
        self.env.update(XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_STATE_HOME=os.path.join(home, ".local/state"),
                        XDG_DATA_DIRS="/usr/local/share:/usr/share",
                        PATH=os.path.join(prefix, "bin") + os.pathsep + os.environ.get("PATH", ""),
                        GEMVANE_STATE_REPORT=os.path.join(home, "state.txt"))

    def start(self, *args):
        found = super().start(*args)
        started.append(self.proc)
        return found

    def main_windows(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Gemvane$"], capture_output=True,
                             text=True)
        return out.stdout.split()


def shot_until(s, ready, timeout):
    """The screen once ready(image) holds, or the last one after the bound."""
    last = [None]

    def look():
        last[0] = s.shot()
        return ready(last[0])
    wait_until(look, timeout, s, step=0.3)
    return last[0]


def focus_click(x, y, w):
    """Gives the window the keyboard focus as a user would, with a click on
    the network view's empty top row: elsewhere in the view a click may land
    on a node button and open its dialog, which then takes the keys."""
    xdo("mousemove", str(x + w - 40), str(y + 184), "click", "1")


def press_apart(keys):
    """The keys (modifiers first) pressed, then released, in two X requests."""
    xdo("keydown", keys)
    xdo("keyup", keys)


def share_documents(data, depth=0):
    """The composer documents (JSON) inside a share text, through the stored
    forms that wrap one another (a synth file holds the composer's text)."""
    found = []
    for text in SHARE.findall(data):
        body = text.split(b"?gmv2", 1)[1]
        raw = base64.urlsafe_b64decode(body + b"=" * (-len(body) % 4))
        with zipfile.ZipFile(io.BytesIO(raw)) as z:
            for name in z.namelist():
                member = z.read(name)
                if member.lstrip().startswith(b"{"):
                    found.append(json.loads(member))
                elif depth < 4:
                    found.extend(share_documents(member, depth + 1))
    if not found and depth == 0 and b"?sbn3" in data:
        body = data.split(b"?sbn3", 1)[1].strip()
        raw = base64.urlsafe_b64decode(body + b"=" * (-len(body) % 4))
        with zipfile.ZipFile(io.BytesIO(raw)) as z:
            for name in z.namelist():
                found.extend(share_documents(z.read(name), depth + 1))
    return found


def piece_tempo(path):
    """The piece's tempo as the file on disk holds it (None when unreadable)."""
    try:
        for document in share_documents(open(path, "rb").read()):
            for item in document.get("n", []):
                if "p" in item:
                    values = item["p"]
                    pairs = dict(zip(values[::2], values[1::2]))
                    return pairs.get(10)
    except (ValueError, zipfile.BadZipFile, OSError) as error:
        print("     cannot read %s: %s" % (path, error))
    return None


def check_wav(path):
    """What the offline device played: heard, changing, not clipped."""
    if not os.path.isfile(path):
        check(False, "the offline device wrote what it played")
        return
    with wave.open(path) as w:
        check(w.getsampwidth() == 2, "16-bit capture (%d bytes a sample)" % w.getsampwidth())
        samples = array.array("h", w.readframes(w.getnframes()))
    count = max(len(samples), 1)
    peak = max((abs(v) for v in samples), default=0) / 32768.0
    rms = (sum(v * v for v in samples) / count) ** 0.5 / 32768.0
    clipped = sum(1 for v in samples if v >= 32767 or v <= -32767) / count
    windows = [max(abs(v) for v in samples[i:i + 4410]) for i in range(0, len(samples) - 4410, 4410)]
    print("     capture: %.1f s, peak %.4f, RMS %.5f, %.5f %% at full scale" % (
        count / 88200.0, peak, rms, 100 * clipped))
    # Silence is 0: how much of the 20 s the quiet piece fills depends on how
    # soon it starts on a loaded machine (0.018 seen), so "heard" is well above
    # nothing rather than a loudness.
    check(peak > 0.005 and rms > 0.0005, "the capture is heard (peak %.4f, RMS %.5f)" % (peak, rms))
    # Levels over the whole capture: its start may be the silence before Play.
    levels = len(set(samples))
    check(levels > 200 and len(set(windows)) > 10,
          "the capture changes (%d levels, %d window peaks)" % (levels, len(set(windows))))
    check(clipped < 0.0001 and peak < 1.0, "the capture is not clipped (%.5f %%)" % (100 * clipped))


def transport(report):
    """The transport strip's texts: tempo, elapsed time and percent labels."""
    widgets = report.widgets()
    return tuple(widgets.get(name, ("", None))[0] for name in ("tempolabel", "timelabel", "percentlabel"))


def play_state(report):
    """'play' or 'stop' from the transport button shown, or None."""
    widgets = report.widgets()
    return "stop" if "stopbutton" in widgets else "play" if "playbutton" in widgets else None


def tabs(report, y):
    """The names of the document area's tabs (buttons in the tab row)."""
    return " | ".join(t for r, t, v, c in report.ui("button") if y + 50 <= c[1] <= y + 88 and t != "Close tab")


def select_group(s, report, phrase):
    where = next((c for _, _, text, _, c in report.rows() if text == phrase), None)
    check(where is not None, "the group list offers %r (%s)" % (phrase, [r[2] for r in report.rows()]))
    if where:
        xdo("mousemove", str(where[0]), str(where[1]), "click", "1")
        s.report_until(lambda r: any(t == phrase and sel for _, _, t, sel, _ in r.rows()))
    return where


def cells(report, x, y):
    """The table's texts (titles and values of the controls below the network view), by row."""
    rows = {}
    for role, title, value, (cx, cy) in report.ui():
        if cy > y + 495 and x + 190 <= cx <= x + 1275:
            rows.setdefault(cy // 4, []).append((cx, value or title))
    return [[text for _, text in sorted(row)] for _, row in sorted(rows.items())]


def table_texts(report, x, y):
    return [text for row in cells(report, x, y) for text in row]


def open_menu_item(s, menu, item):
    """The menu bar's entry clicked, then the item of its menu, both found by
    the places the program reports; False (menu closed) when either is missing."""
    known = s.windows()
    report = s.report_until(lambda r: r.find_ui(menu, "menuitem"))
    where = report.find_ui(menu, "menuitem")
    check(where is not None, "the menu bar offers %s" % menu)
    if where is None:
        return False
    xdo("mousemove", str(where[0]), str(where[1]), "click", "1")
    popup = new_windows(s, known)
    if not popup:
        check(False, "%s opens a menu" % menu)
        return False
    report = s.report_until(lambda r: r.find_ui(item, "menuitem"))
    at = report.find_ui(item, "menuitem")
    check(at is not None, "the %s menu holds %s (%s)" % (menu, item, [t for _, t, _, _ in report.ui("menuitem")]))
    if at is None:
        xdo("key", "Escape")
        return False
    xdo("mousemove", str(at[0]), str(at[1]), "click", "1")
    return True


def console_read_back(s, window, x, y, w, h, box):
    """Tools > Gemvane Script Window, a command typed and run; the history shows the tempo."""
    if not open_menu_item(s, "Tools", "Gemvane Script Window"):
        return

    def console(report):
        texts = report.texts()
        return ("Gemvane Scripting" in tabs(report, y) and "Command Editor" in texts and
                "History and results" in texts and report.find_ui("Run Command!", "button") is not None)
    report = s.report_until(console)
    check(console(report), "the console opens in a tab with its editors and Run Command! (%r)" % tabs(report, y))
    run = report.find_ui("Run Command!", "button")
    if run is None:
        return
    editors = [c for r, t, v, c in report.ui("editor")]
    # The command editor is the upper of the two.
    command = min(editors, key=lambda c: c[1]) if editors else (x + w // 2, y + 300)
    xdo("mousemove", str(command[0]), str(command[1]), "click", "1")
    xdo("type", "--delay", "10",
        "print(gemvane_Window_Object_Parameter_Get(gemvane_Window_GetWindow(), 'Piece', 1, 'Tempo'))")
    xdo("mousemove", str(run[0]), str(run[1]), "click", "1")

    def history(report):
        # The history's text holds the printed tempo as a word of its own.
        return [v for r, t, v, c in report.ui("editor") if NEW_TEMPO in v.split()]
    report = s.report_until(history, 10)
    shoot(s, "desktop_7_console.png", box)
    check(bool(history(report)), "the console reads the tempo back (%s)" % [v for _, _, v, _ in report.ui("editor")])


def preferences(s, window, x, y, w, h):
    if not open_menu_item(s, "Options", "Preferences..."):
        return
    dialogs = wait_until(lambda: [d for d in new_windows(s, [window], timeout=1) if d != window], 10, s)
    check(len(dialogs or []) == 1, "Preferences... opens one dialog (%d)" % len(dialogs or []))
    if not dialogs:
        return
    dx, dy, dw, dh = s.geometry(dialogs[0])
    wanted = ("Timer", "Automatic MIDI File Recording")
    report = s.report_until(lambda r: all(any(text in t for t in r.texts()) for text in wanted)
                            and r.find_ui("Cancel", "button"))
    shoot(s, "desktop_5_preferences.png", (dx, dy, dx + dw, dy + dh))
    for text in wanted:
        check(any(text in t for t in report.texts()), "the dialog shows %s (%s)" % (text, report.texts()[-40:]))
    cancel = report.find_ui("Cancel", "button")
    check(cancel is not None, "the dialog has a Cancel button")
    # A loaded display can lose a click: it is repeated while the dialog is still there.
    for _ in range(3):
        if cancel:
            xdo("mousemove", str(cancel[0]), str(cancel[1]), "click", "1")
        else:
            xdo("key", "Escape")
        if wait_until(lambda: dialogs[0] not in s.windows(), 5, s):
            break
        print("     the dialog is still open: once more")
    wait_until(lambda: s.windows() == [window], 10, s)
    check(s.windows() == [window], "Cancel closes the dialog (%s)" % s.windows())


def scenario(install, build, seed, share_doc, work):
    home = os.path.join(work, "home")
    prefix = os.path.join(home, ".local")
    docs = os.path.join(home, "Documents")
    os.makedirs(docs)
    s = Desktop(home, prefix)
    code = subprocess.run(["bash", install, build, prefix], env=s.env, stdin=subprocess.DEVNULL, timeout=120).returncode
    check(code == 0, "the user installation step installs and registers the program (%d)" % code)
    entry = os.path.join(prefix, "share", "applications", "gemvane.desktop")
    check(subprocess.run(["desktop-file-validate", entry], timeout=30).returncode == 0,
          "desktop-file-validate accepts the entry")
    handler = subprocess.run(["xdg-mime", "query", "default", "x-scheme-handler/gemvane"], env=s.env,
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30).stdout.strip()
    check(handler == "gemvane.desktop", "gemvane:// links go to the entry (%r)" % handler)
    if code != 0:
        return
    document = os.path.join(docs, "ambient.gemvane")
    shutil.copy(seed, document)
    capture = os.path.join(work, "heard.wav")
    s.env["GEMVANE_AUDIO_CAPTURE"] = capture
    s.env["GEMVANE_AUDIO_CAPTURE_SECONDS"] = "20"

    # 1. Start with the document.
    print("== 1 start with a document")
    found = s.start(document)
    mains = s.main_windows()
    check(len(mains) == 1, "one window named Gemvane (%d)" % len(mains))
    if not mains:
        return
    window = mains[0]
    x, y, w, h = s.geometry(window)
    check((w, h) == (1280, 720), "1280 x 720 (%d x %d)" % (w, h))
    box = (x, y, x + w, y + h)
    # A click takes a splash away (on the panel's empty network area otherwise).
    for other in [o for o in found if o != window]:
        ox, oy, ow, oh = s.geometry(other)
        xdo("mousemove", str(ox + ow // 2), str(oy + oh // 2), "click", "1")
    image = s.shot()
    if network_frame(image, x, y, w, h) is None:
        print("     something covers the panel (a splash): clicked away")
        image.write_png("desktop_1_splash.png", box)
    focus_click(x, y, w)
    wait_until(lambda: network_frame(s.shot(), x, y, w, h) is not None, 10, s, step=0.3)
    check(s.windows() == [window], "only the main window after the click")
    image = shoot(s, "desktop_1_start.png", box)
    check(network_frame(image, x, y, w, h) is not None, "the panel's network view shows, white in its black frame")
    report = s.report_until(lambda r: "ambient" in tabs(r, y) and play_state(r) and transport(r)[0])
    check(play_state(report) == "play", "the play button on the transport")
    check("ambient" in tabs(report, y), "the panel is titled after the document (%r)" % tabs(report, y))
    strip = transport(report)
    check(strip[0].startswith("Tempo:"), "the transport shows Tempo: (%r)" % (strip,))
    names = table_texts(report, x, y)
    check("Pad" in names and "Bells" in names, "the table shows the voices' names (%r)" % names)
    selected = [text for _, _, text, chosen, _ in report.rows() if chosen]
    check("Voice - Basics" in selected, "the group list shows Voice - Basics selected (%r)" % selected)

    # 2. The File menu.
    print("== 2 the File menu")
    known = s.windows()
    bar = report.find_ui("File", "menuitem")
    check(bar is not None, "the menu bar offers File")
    xdo("mousemove", str(bar[0] if bar else x + 28), str(bar[1] if bar else y + 42), "click", "1")
    popup = new_windows(s, known)
    check(len(popup) == 1, "File opens one menu (%d)" % len(popup))
    if popup:
        wanted = ("New", "Open...", "Exit")
        report = s.report_until(lambda r: all(r.find_ui(item, "menuitem") for item in wanted))
        shoot(s, "desktop_2_file_menu.png", (x, y, x + w, y + h))
        items = [t for _, t, _, _ in report.ui("menuitem")]
        for item in wanted:
            check(item in items, "the File menu holds %s (%s)" % (item, items))
        xdo("key", "Escape")
        wait_until(lambda: len(s.windows()) <= 1, 10, s)
        left = s.windows()
        check(left == [window], "Escape closes the menu (left: %s)" % [s.name(w) for w in left])

    # 3. Play with Ctrl+. and stop again.
    print("== 3 play and stop")
    stopped = transport(s.report())
    # One press each way, pressed and released apart: a second press after a
    # slow first one would toggle the transport back.
    focus_click(x, y, w)
    press_apart("ctrl+period")
    s.report_until(lambda r: play_state(r) == "stop", 10)
    report = s.report_until(lambda r: transport(r)[1:] != stopped[1:], 20)
    shoot(s, "desktop_3_playing.png", box)
    check(play_state(report) == "stop", "Ctrl+. plays: the stop button shows")
    check(transport(report)[1:] != stopped[1:], "Elapsed and Percent advanced while playing (%r, stopped %r)" % (
        transport(report), stopped))
    if play_state(report) == "stop":
        press_apart("ctrl+period")
    report = s.report_until(lambda r: play_state(r) == "play", 10)
    shoot(s, "desktop_3_stopped.png", box)
    check(play_state(report) == "play", "Ctrl+. stops: the play button is back")

    # 4. Type a new tempo into the table.
    print("== 4 a new tempo in the table")
    select_group(s, report, "Piece - Tempo")
    report = s.report_until(lambda r: "Tempo" in r.columns() and "Range" in r.columns())
    heads = report.columns()
    check("Tempo" in heads and "Range" in heads, "the table shows Tempo and Range columns (%s)" % list(heads))
    if "Tempo" in heads and "Range" in heads:
        # The value box sits at the right end of the Tempo cell (where the
        # Range column begins), in the row below the header.
        bx, by = heads["Range"][0] - 20, heads["Tempo"][1] + heads["Tempo"][3] // 2 + 25
        before = table_texts(report, x, y)
        xdo("mousemove", str(bx), str(by), "click", "1")
        s.report_until(lambda r: any(role == "editor" and abs(c[1] - by) < 20 for role, _, _, c in r.ui()), 5)
        xdo("key", "ctrl+a")
        xdo("type", "--delay", "40", NEW_TEMPO)
        xdo("key", "Return")
        report = s.report_until(lambda r: NEW_TEMPO in table_texts(r, x, y) and table_texts(r, x, y) != before, 10)
        shoot(s, "desktop_4_tempo.png", box)
        check(NEW_TEMPO in table_texts(report, x, y), "the table's Piece row shows the new tempo %s (%s)" % (
            NEW_TEMPO, cells(report, x, y)[:2]))

    # 5. The preferences dialog, left with Cancel.
    print("== 5 preferences")
    preferences(s, window, x, y, w, h)

    # 6. Save and quit.
    print("== 6 save and quit")
    before = set(os.listdir(docs))
    xdo("key", "ctrl+s")
    deadline = time.time() + 15
    saved = None
    while time.time() < deadline and saved is None:
        time.sleep(0.3)
        fresh = [n for n in os.listdir(docs) if n not in before and n.startswith("ambient.")]
        changed = [n for n in os.listdir(docs) if n.startswith("ambient.") and
                   piece_tempo(os.path.join(docs, n)) == int(NEW_TEMPO)]
        saved = (fresh or changed or [None])[0]
    check(saved is not None, "Ctrl+S writes the document (%s)" % sorted(os.listdir(docs)))
    # A document with synthesizer sounds is kept as .sylbrin: the program says
    # where it went, and the message is closed with Return.
    if saved and saved.endswith(".sylbrin"):
        title = "^Saved as %s$" % saved.replace(".", "\\.")
        told = False
        deadline = time.time() + 10
        while time.time() < deadline and not told:
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title], capture_output=True, text=True)
            told = bool(out.stdout.split())
            if not told:
                time.sleep(0.2)
        check(told, "the program says the document was saved as %s" % saved)
        if told:
            xdo("key", "Return")
            deadline = time.time() + 10
            while time.time() < deadline and subprocess.run(
                    ["xdotool", "search", "--onlyvisible", "--name", title], capture_output=True, text=True).stdout.split():
                time.sleep(0.2)
    image = shoot(s, "desktop_6_saved.png", box)
    report = s.report()
    check(network_frame(image, x, y, w, h) is not None and "ambient" in tabs(report, y),
          "the saved document's panel stays (%r)" % tabs(report, y))
    xdo("key", "ctrl+q")
    try:
        code = s.proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        code = None
    check(code == 0, "Ctrl+Q ends the program with 0 (%s)" % code)
    if code is None:
        return
    if saved:
        tempo = piece_tempo(os.path.join(docs, saved))
        check(tempo == int(NEW_TEMPO), "%s holds the tempo %s (%s)" % (saved, NEW_TEMPO, tempo))
    prefs = os.path.join(s.env["XDG_CONFIG_HOME"], "gemvane", "gemvane.dat")
    check(os.path.isfile(prefs), "gemvane.dat is under $XDG_CONFIG_HOME/gemvane")
    check_wav(capture)
    if not saved:
        return

    # 7. Start again with the saved file.
    print("== 7 the saved file again")
    s.env.pop("GEMVANE_AUDIO_CAPTURE")
    s.start(os.path.join(docs, saved))
    mains = s.main_windows()
    check(len(mains) == 1, "the program starts again with %s" % saved)
    if not mains:
        return
    window = mains[0]
    x, y, w, h = s.geometry(window)
    box = (x, y, x + w, y + h)
    focus_click(x, y, w)
    report = s.report_until(lambda r: any(text == "Piece - Tempo" for _, _, text, _, _ in r.rows()))
    select_group(s, report, "Piece - Tempo")
    report = s.report_until(lambda r: NEW_TEMPO in table_texts(r, x, y))
    shoot(s, "desktop_7_reopened.png", box)
    check(NEW_TEMPO in table_texts(report, x, y), "the reopened table shows the tempo %s (%s)" % (
        NEW_TEMPO, cells(report, x, y)[:2]))
    console_read_back(s, window, x, y, w, h, box)

    # 8. Share links: a second start, and xdg-open through the desktop entry.
    print("== 8 share links")
    link = open(share_doc).read().strip()
    before = tabs(s.report(), y).count("Untitled")
    started_at = time.time()
    code = subprocess.run([s.app, link], env=s.env, timeout=60).returncode
    check(code == 0 and time.time() - started_at < 30, "a second start with a share link hands it over (%s)" % code)
    report = wait_for_tabs(s, y, before + 1)
    shoot(s, "desktop_8_second_start.png", box)
    check(tabs(report, y).count("Untitled") == before + 1, "an Untitled panel opens (%r)" % tabs(report, y))
    check(s.windows() == [window], "no second window (%d)" % len(s.windows()))
    scheme_link = "gemvane://?gmv2" + link.split("?gmv2", 1)[1]
    code = subprocess.run(["xdg-open", scheme_link], env=s.env, stdin=subprocess.DEVNULL, timeout=60).returncode
    check(code == 0, "xdg-open hands a gemvane:// link to the entry (%s)" % code)
    report = wait_for_tabs(s, y, before + 2)
    shoot(s, "desktop_8_xdg_open.png", box)
    check(tabs(report, y).count("Untitled") == before + 2, "a second Untitled panel (%r)" % tabs(report, y))
    check(s.windows() == [window], "still one window (%d)" % len(s.windows()))

    # A damaged link: the import fails in a message, nothing opens, the program stays.
    print("== a damaged link")
    known = s.windows()
    code = subprocess.run([s.app, "gemvane://?gmv2%%%not*base64%%%"], env=s.env, timeout=60).returncode
    check(code == 0, "the second start with a damaged link ends with 0 (%s)" % code)
    boxes = new_windows(s, known)
    check(len(boxes) == 1, "one message box (%d)" % len(boxes))
    if boxes:
        mx, my, mw, mh = s.geometry(boxes[0])
        failed = "Import of Gemvane data from clipboard failed"
        report = s.report_until(lambda r: any(failed in title + " " + message for title, message in r.alerts()))
        shoot(s, "desktop_damaged_link.png", (mx, my, mx + mw, my + mh))
        check(any(failed in title + " " + message for title, message in report.alerts()),
              "the message says the import failed (%r)" % report.alerts())
        xdo("key", "Return")
        wait_until(lambda: len(s.windows()) <= 1, 10, s)
    shoot(s, "desktop_damaged_after.png", box)
    report = s.report()
    check(s.proc.poll() is None and s.windows() == [window], "the program stays up with its one window")
    check(tabs(report, y).count("Untitled") == before + 2, "nothing opened (%r)" % tabs(report, y))
    xdo("key", "ctrl+q")
    try:
        code = s.proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        code = None
    check(code == 0, "Ctrl+Q ends the program with 0 after the links (%s)" % code)


def wait_for_tabs(s, y, count, timeout=15):
    return s.report_until(lambda r: tabs(r, y).count("Untitled") >= count, timeout)


def inner(install, build, seed, share_doc):
    work = tempfile.mkdtemp(prefix="gemvane_desktop_")
    signal.signal(signal.SIGALRM, on_alarm)
    signal.alarm(HANG_SECONDS)
    try:
        scenario(install, build, seed, share_doc, work)
    except Hang:
        check(False, "the run ends within %d s (the last screen is desktop_hang.png)" % HANG_SECONDS)
        try:
            image = Session.shot()
        except (OSError, subprocess.CalledProcessError, ValueError):
            image = last_shot["image"]
        if image is not None:
            image.write_png("desktop_hang.png")
    finally:
        signal.alarm(0)
        for proc in started:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "--inner":
        return inner(*[os.path.abspath(a) for a in sys.argv[2:]])
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    started_at = time.time()
    code = run_on_own_display("1920x1080", [sys.executable, os.path.abspath(__file__), "--inner", *sys.argv[1:]])
    print("     %.0f s" % (time.time() - started_at))
    return code


if __name__ == "__main__":
    sys.exit(main())
