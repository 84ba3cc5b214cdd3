#!/usr/bin/env python3
"""The desktop program as a new user meets it: installed with the user
installation step into a prefix in a temporary home, started with a document
and driven with X events (xdotool) through the menu bar, the transport, the
parameter table, saving and quitting, a second start with the saved file,
share links from a second start and through the desktop entry (xdg-open),
and a damaged link. Every step leaves a screenshot (desktop_*.png) in the
working folder, checked by colours at known points and texts read by
tesseract; what the offline audio device played is checked too.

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
from x_session import (Session, check, failures, find_phrase, network_frame, new_windows, ocr_lines,  # noqa: E402
                       ocr_words, run_on_own_display, xdo)

# The whole run's bound: a modal left open or a stuck thread fails the test
# with the last screenshot instead of blocking CI.
HANG_SECONDS = 240
WHITE = (255, 255, 255)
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


def text_of(lines):
    return " | ".join(lines)


class Desktop(Session):
    """A session whose home holds the installation and every XDG folder."""

    def __init__(self, home, prefix):
        super().__init__(os.path.join(prefix, "bin", "gemvane_app"), home)
        for key in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER", "XDG_DATA_DIRS"):
            self.env.pop(key, None)
        self.env.update(XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_STATE_HOME=os.path.join(home, ".local/state"),
                        XDG_DATA_DIRS="/usr/local/share:/usr/share",
                        PATH=os.path.join(prefix, "bin") + os.pathsep + os.environ.get("PATH", ""))

    def start(self, *args):
        found = super().start(*args)
        started.append(self.proc)
        return found

    def main_windows(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Gemvane$"], capture_output=True,
                             text=True)
        return out.stdout.split()


def samples(image, box):
    """The box's pixels every other row and column: compared, never read."""
    x0, y0, x1, y1 = box
    return [image.rgb(xx, yy) for yy in range(y0, y1, 2) for xx in range(x0, x1, 2)]


def shot_until(s, ready, timeout):
    """The screen once ready(image) holds, or the last one after the timeout."""
    deadline = time.time() + timeout
    image = s.shot()
    while not ready(image) and time.time() < deadline:
        time.sleep(0.3)
        image = s.shot()
    return image


def focus_click(x, y, w):
    """Gives the window the keyboard focus as a user would, with a click on
    the network view's empty top row: elsewhere in the view a click may land
    on a node button and open its dialog, which then takes the keys."""
    xdo("mousemove", str(x + w - 40), str(y + 184), "click", "1")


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


def transport(image, x, y):
    """Elapsed and Percent read from the transport strip."""
    text = text_of(ocr_lines(image, (x + 280, y + 95, x + 560, y + 170)))
    elapsed = re.search(r"Elapsed:\s*(\S+)", text)
    percent = re.search(r"Percent:\s*(\d+)", text)
    return text, elapsed.group(1) if elapsed else None, int(percent.group(1)) if percent else None


def play_icon(image, x, y):
    """'play', 'stop' or None from the transport button's white icon."""
    core = image.rgb(x + 176, y + 131) == WHITE and image.rgb(x + 186, y + 131) == WHITE
    corner = image.rgb(x + 189, y + 123) == WHITE
    return None if not core else ("stop" if corner else "play")


def tabs(image, x, y):
    return text_of(ocr_lines(image, (x, y + 56, x + 640, y + 82), mono=120))


def select_group(s, image, x, y, phrase):
    words = ocr_words(image, (x + 5, y + 180, x + 188, y + 715))
    where = find_phrase(words, phrase)
    check(where is not None, "the group list offers %r" % phrase)
    if where:
        xdo("mousemove", str(where[0]), str(where[1]), "click", "1")
        time.sleep(1.0)
    return where


def table_header(image, x, y):
    """The Tempo and Range headers of the table, first of each, by word."""
    heads = {}
    for word in ocr_words(image, (x + 190, y + 495, x + 1275, y + 525)):
        heads.setdefault(word[0], word)
    return heads


def piece_row(image, x, y):
    """The words of the table's Piece row: its name, then Tempo, Range..."""
    words = ocr_words(image, (x + 190, y + 520, x + 1275, y + 550))
    name = next((w for w in words if w[0] == "Piece"), None)
    if name is None:
        return []
    # Cells read as blocks of their own: the row is what shares the name's height.
    return [w[0] for w in sorted(words, key=lambda w: w[1]) if abs(w[2] - name[2]) <= 6]


def console_read_back(s, window, x, y, w, h, box):
    """Tools > Gemvane Script Window, a command typed and run; the history shows the tempo."""
    known = s.windows()
    where = find_phrase(ocr_words(s.shot(), (x, y + 30, x + w // 2, y + 54)), "Tools")
    check(where is not None, "the menu bar offers Tools")
    if where is None:
        return
    xdo("mousemove", str(where[0]), str(where[1]), "click", "1")
    popup = new_windows(s, known)
    if not popup:
        check(False, "Tools opens a menu")
        return
    px, py, pw, ph = s.geometry(popup[0])
    item = find_phrase(ocr_words(s.shot(), (px, py, px + pw, py + ph)), "Gemvane Script Window")
    check(item is not None, "the Tools menu holds Gemvane Script Window")
    if item is None:
        xdo("key", "Escape")
        return
    xdo("mousemove", str(item[0]), str(item[1]), "click", "1")

    def console_labels(image):
        return text_of(ocr_lines(image, (x + 20, y + 88, x + 300, y + 122)) +
                       ocr_lines(image, (x + 20, y + 492, x + 300, y + 526)))

    # A loaded display opens and paints the tab late: its fixed labels, waited for with a bound.
    deadline = time.time() + 15
    while True:
        time.sleep(0.5)
        image = s.shot()
        labels = console_labels(image)
        if ("Gemvane Scripting" in tabs(image, x, y) and "Command Editor" in labels) or time.time() > deadline:
            break
    check("Gemvane Scripting" in tabs(image, x, y) and "Command Editor" in labels and "History and results" in labels,
          "the console opens in a tab (%r, %r)" % (tabs(image, x, y), labels))
    # Its Run Command! button: white type on dark grey, too little for OCR; found by its place and colour.
    run = (x + 455, y + 104)
    check(sum(image.rgb(*run)) < 240, "the Run Command! button is at its place (%s)" % (image.rgb(*run),))
    xdo("mousemove", str(x + w // 2), str(y + 300), "click", "1")  # the command editor
    xdo("type", "--delay", "10",
        "print(gemvane_Window_Object_Parameter_Get(gemvane_Window_GetWindow(), 'Piece', 1, 'Tempo'))")
    xdo("mousemove", str(run[0]), str(run[1]), "click", "1")
    history = []
    deadline = time.time() + 10
    while time.time() < deadline and NEW_TEMPO not in history:
        time.sleep(0.5)
        image = s.shot()
        history = ocr_lines(image, (x + 22, y + 540, x + w - 30, y + h - 15), invert=True)
    shoot(s, "desktop_7_console.png", box)
    check(history == [NEW_TEMPO], "the console reads the tempo back (%s)" % history)


def rightmost_button(image, box):
    """The centre of the rightmost dark button in the bottom 80 rows of box."""
    x0, y0, x1, y1 = box
    dark = [yy for yy in range(max(y0, y1 - 80), y1)
            if sum(1 for xx in range(x0, x1) if sum(image.rgb(xx, yy)) < 240) > 40]
    if not dark:
        return None
    row = (dark[0] + dark[-1]) // 2
    xs = [xx for xx in range(x0, x1) if sum(image.rgb(xx, row)) < 240]
    right = left = xs[-1]
    for xx in reversed(xs):
        if left - xx > 8:  # the gap before the previous button
            break
        left = xx
    return (left + right) // 2, row


def preferences(s, window, x, y, w, h):
    known = s.windows()
    bar = ocr_words(s.shot(), (x, y + 30, x + w // 2, y + 54))
    where = find_phrase(bar, "Options")
    check(where is not None, "the menu bar offers Options (%s)" % [word[0] for word in bar])
    if where is None:
        return
    xdo("mousemove", str(where[0]), str(where[1]), "click", "1")
    popup = new_windows(s, known)
    check(len(popup) == 1, "Options opens one menu (%d)" % len(popup))
    if not popup:
        return
    px, py, pw, ph = s.geometry(popup[0])
    item = find_phrase(ocr_words(s.shot(), (px, py, px + pw, py + ph)), "Preferences...")
    check(item is not None, "the Options menu holds Preferences...")
    if item is None:
        xdo("key", "Escape")
        return
    xdo("mousemove", str(item[0]), str(item[1]), "click", "1")
    time.sleep(1.0)
    dialogs = [d for d in new_windows(s, [window]) if d != window]
    check(len(dialogs) == 1, "Preferences... opens one dialog (%d)" % len(dialogs))
    if not dialogs:
        return
    dx, dy, dw, dh = s.geometry(dialogs[0])
    image = shoot(s, "desktop_5_preferences.png", (dx, dy, dx + dw, dy + dh))
    # Light type on the dialog's light blue: read it as dark on white too.
    words = ocr_words(image, (dx, dy, dx + dw, dy + dh)) + ocr_words(image, (dx, dy, dx + dw, dy + dh),
                                                                     invert=True, mono=40)
    said = " ".join(word[0] for word in words)
    for text in ("Timer", "Automatic MIDI File Recording"):
        check(text in said, "the dialog shows %s (%r)" % (text, said))
    # The dialog's buttons are dark with white type (too little for OCR): Cancel is the last one.
    cancel = find_phrase(words, "Cancel") or rightmost_button(image, (dx, dy, dx + dw, dy + dh))
    check(cancel is not None, "the dialog has a Cancel button")
    # A loaded display can lose a click: it is repeated while the dialog is still there.
    deadline = time.time() + 15
    while True:
        if cancel:
            xdo("mousemove", str(cancel[0]), str(cancel[1]), "click", "1")
        else:
            xdo("key", "Escape")
        until = min(deadline, time.time() + 5)
        while time.time() < until and dialogs[0] in s.windows():
            time.sleep(0.2)
        if dialogs[0] not in s.windows() or time.time() >= deadline:
            break
        print("     the dialog is still open: once more")
    while time.time() < deadline and s.windows() != [window]:
        time.sleep(0.2)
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
    deadline = time.time() + 10
    while time.time() < deadline and network_frame(s.shot(), x, y, w, h) is None:
        time.sleep(0.3)
    check(s.windows() == [window], "only the main window after the click")
    image = shoot(s, "desktop_1_start.png", box)
    check(network_frame(image, x, y, w, h) is not None, "the panel's network view shows, white in its black frame")
    check(play_icon(image, x, y) == "play", "the white play icon on the transport")
    check("ambient" in tabs(image, x, y), "the panel is titled after the document (%r)" % tabs(image, x, y))
    strip = transport(image, x, y)
    check("Tempo:" in strip[0], "the transport shows Tempo: (%r)" % strip[0])
    names = text_of(ocr_lines(image, (x + 190, y + 525, x + 290, y + 612)))
    check("Pad" in names and "Bells" in names, "the table shows the voices' names (%r)" % names)
    selected = text_of(ocr_lines(image, (x + 5, y + 180, x + 188, y + 200), invert=True, mono=128))
    check("Voice - Basics" in selected, "the group list shows Voice - Basics selected (%r)" % selected)

    # 2. The File menu.
    print("== 2 the File menu")
    known = s.windows()
    xdo("mousemove", str(x + 28), str(y + 42), "click", "1")
    popup = new_windows(s, known)
    check(len(popup) == 1, "File opens one menu (%d)" % len(popup))
    if popup:
        px, py, pw, ph = s.geometry(popup[0])
        image = shoot(s, "desktop_2_file_menu.png", (x, y, x + w, y + h))
        items = ocr_lines(image, (px, py, px + pw, py + ph))
        for item in ("New", "Open...", "Exit"):
            check(any(line.startswith(item) for line in items), "the File menu holds %s (%s)" % (item, items))
        xdo("key", "Escape")
        deadline = time.time() + 10
        while time.time() < deadline and len(s.windows()) > 1:
            time.sleep(0.2)
        check(s.windows() == [window], "Escape closes the menu")

    # 3. Play with Ctrl+. and stop again.
    print("== 3 play and stop")
    # The program's play state is its transport icon; Elapsed and Percent are
    # compared with the stopped strip, not read (changing text).
    numbers = (x + 280, y + 95, x + 560, y + 170)
    stopped = samples(s.shot(), numbers)
    for _ in range(2):  # once more when a loaded display lost the key
        focus_click(x, y, w)
        xdo("key", "ctrl+period")
        if play_icon(shot_until(s, lambda im: play_icon(im, x, y) == "stop", 10), x, y) == "stop":
            break
    shot_until(s, lambda im: samples(im, numbers) != stopped, 20)
    image = shoot(s, "desktop_3_playing.png", box)
    check(play_icon(image, x, y) == "stop", "Ctrl+. plays: the stop icon shows")
    check(samples(image, numbers) != stopped, "Elapsed and Percent advanced while playing (%r)" % transport(image, x, y)[0])
    if play_icon(image, x, y) == "stop":
        xdo("key", "ctrl+period")
    deadline = time.time() + 10
    while time.time() < deadline and play_icon(s.shot(), x, y) != "play":
        time.sleep(0.3)
    image = shoot(s, "desktop_3_stopped.png", box)
    check(play_icon(image, x, y) == "play", "Ctrl+. stops: the play icon is back")

    # 4. Type a new tempo into the table.
    print("== 4 a new tempo in the table")
    select_group(s, image, x, y, "Piece - Tempo")
    image = s.shot()
    heads = table_header(image, x, y)
    check("Tempo" in heads and "Range" in heads, "the table shows Tempo and Range columns (%s)" % list(heads))
    if "Tempo" in heads and "Range" in heads:
        # The value box sits at the right end of the Tempo cell, below its header.
        bx, by = heads["Range"][1] - 45, heads["Tempo"][2] + 25
        # The row is compared, not read: the saved file and the console read
        # the program's tempo back (steps 6 and 7).
        cells = (x + 190, y + 520, x + 1275, y + 550)
        before = samples(image, cells)
        xdo("mousemove", str(bx), str(by), "click", "1")
        time.sleep(0.3)
        xdo("key", "ctrl+a")
        xdo("type", "--delay", "40", NEW_TEMPO)
        xdo("key", "Return")
        shot_until(s, lambda im: samples(im, cells) != before, 10)
        image = shoot(s, "desktop_4_tempo.png", box)
        check(samples(image, cells) != before, "the table's Piece row changed with the new tempo %s (read as %s)" % (
            NEW_TEMPO, piece_row(image, x, y)))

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
    check(network_frame(image, x, y, w, h) is not None and "ambient" in tabs(image, x, y),
          "the saved document's panel stays (%r)" % tabs(image, x, y))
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
    time.sleep(0.5)
    image = s.shot()
    select_group(s, image, x, y, "Piece - Tempo")
    image = shoot(s, "desktop_7_reopened.png", box)
    row = piece_row(image, x, y)
    check(row[1:2] == [NEW_TEMPO], "the reopened table shows the tempo %s (%s)" % (NEW_TEMPO, row))
    console_read_back(s, window, x, y, w, h, box)

    # 8. Share links: a second start, and xdg-open through the desktop entry.
    print("== 8 share links")
    link = open(share_doc).read().strip()
    before = tabs(image, x, y).count("Untitled")
    started_at = time.time()
    code = subprocess.run([s.app, link], env=s.env, timeout=60).returncode
    check(code == 0 and time.time() - started_at < 30, "a second start with a share link hands it over (%s)" % code)
    image = wait_for_tabs(s, x, y, before + 1)
    shoot(s, "desktop_8_second_start.png", box)
    check(tabs(image, x, y).count("Untitled") == before + 1, "an Untitled panel opens (%r)" % tabs(image, x, y))
    check(s.windows() == [window], "no second window (%d)" % len(s.windows()))
    scheme_link = "gemvane://?gmv2" + link.split("?gmv2", 1)[1]
    code = subprocess.run(["xdg-open", scheme_link], env=s.env, stdin=subprocess.DEVNULL, timeout=60).returncode
    check(code == 0, "xdg-open hands a gemvane:// link to the entry (%s)" % code)
    image = wait_for_tabs(s, x, y, before + 2)
    shoot(s, "desktop_8_xdg_open.png", box)
    check(tabs(image, x, y).count("Untitled") == before + 2, "a second Untitled panel (%r)" % tabs(image, x, y))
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
        image = shoot(s, "desktop_damaged_link.png", (mx, my, mx + mw, my + mh))
        said = text_of(ocr_lines(image, (mx, my, mx + mw, my + mh)))
        # Its message line (the bold title's "ai" reads as "al" to the recogniser).
        check("Import of Gemvane data from clipboard failed" in said, "the message says the import failed (%r)" % said)
        xdo("key", "Return")
        deadline = time.time() + 10
        while time.time() < deadline and len(s.windows()) > 1:
            time.sleep(0.2)
    image = shoot(s, "desktop_damaged_after.png", box)
    check(s.proc.poll() is None and s.windows() == [window], "the program stays up with its one window")
    check(tabs(image, x, y).count("Untitled") == before + 2, "nothing opened (%r)" % tabs(image, x, y))
    xdo("key", "ctrl+q")
    try:
        code = s.proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        code = None
    check(code == 0, "Ctrl+Q ends the program with 0 after the links (%s)" % code)


def wait_for_tabs(s, x, y, count, timeout=15):
    deadline = time.time() + timeout
    while True:
        time.sleep(0.7)
        image = s.shot()
        if tabs(image, x, y).count("Untitled") >= count or time.time() > deadline:
            return image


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
