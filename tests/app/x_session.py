"""What the checks of the desktop program share: a user's session on the
current (virtual) display, the pass/fail log, X input through xdotool and a
private Xvfb to run a check on."""
import os
import subprocess
import tempfile
import time

from xwd_image import XwdImage

BLUE = (0x33, 0x99, 0xFF)
PANEL = (0xD4, 0xED, 0xF7)
LOGO_GREY = (0xF2, 0xF2, 0xF2)  # the document area once the start splash has closed
BLACK, WHITE = (0, 0, 0), (0xFF, 0xFF, 0xFF)
SPLASH_SECONDS = 3.8  # the start splash's 3000 ms, its 200 ms timer and a margin
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


class Session:
    """One user's home and one program start at a time, on the current display."""

    def __init__(self, app, home):
        self.app, self.home = app, home
        self.env = dict(os.environ)
        for key in ("XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME"):
            self.env.pop(key, None)
        runtime = os.path.join(home, "run")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.env.update(HOME=home, XDG_RUNTIME_DIR=runtime, GEMVANE_AUDIO="offline")
        self.proc = None

    def start(self, *args, past_splash=True, cwd=None):
        self.proc = subprocess.Popen([self.app, *args], env=self.env, cwd=cwd)
        found = self.wait_windows(1)
        if found and past_splash:
            time.sleep(SPLASH_SECONDS)  # the start splash covers the content until then
        return found

    def run_second(self, *args, timeout=10, cwd=None):
        started = time.time()
        code = subprocess.run([self.app, *args], env=self.env, timeout=timeout, cwd=cwd).returncode
        return code, time.time() - started

    def windows(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], capture_output=True, text=True)
        return [w for w in out.stdout.split()]

    def wait_windows(self, count, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.windows()
            if len(found) >= count:
                time.sleep(1.0)  # let it paint
                return self.windows()
            if self.proc and self.proc.poll() is not None:
                return []
            time.sleep(0.2)
        return []

    @staticmethod
    def geometry(window):
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True)
        values = dict(line.split("=", 1) for line in out.stdout.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    @staticmethod
    def name(window):
        return subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout.strip()

    @staticmethod
    def shot():
        data = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=True).stdout
        return XwdImage(data)

    def close_by_button(self, window, timeout=60):
        """Clicks the close button at the right end of the title bar."""
        x, y, w, _ = self.geometry(window)
        deadline = time.time() + timeout
        # A loaded display can lose a click: it is repeated while the
        # program still runs (a second click on a closing window does nothing).
        while True:
            subprocess.run(["xdotool", "mousemove", str(x + w - 12), str(y + 12), "click", "1"], check=False)
            try:
                return self.proc.wait(timeout=min(10, max(0.1, deadline - time.time())))
            except subprocess.TimeoutExpired:
                if time.time() >= deadline:
                    break
        self.proc.kill()
        self.proc.wait()
        return None

    def prefs(self):
        return os.path.join(self.home, ".config", "gemvane", "gemvane.dat")

    def old_prefs(self):
        return os.path.join(self.home, ".config", "data", "gemvane.dat")


def network_frame(image, x, y, w, h):
    """The network view's (left, top, width, height) on the screen: its black
    top frame line is found down a column near the window's right edge (the
    transport strip above it has no pure black), its sides along the row
    just inside, which nothing crosses."""
    cx = x + w - 30
    top = next((yy for yy in range(y, y + h - 3) if image.rgb(cx, yy) == BLACK and
                image.rgb(cx, yy + 1) == WHITE and image.rgb(cx, yy + 2) == WHITE), None)
    if top is None:
        return None
    row = top + 1
    left = cx
    while left > x and image.rgb(left - 1, row) == WHITE:
        left -= 1
    right = cx
    while right < x + w - 1 and image.rgb(right + 1, row) == WHITE:
        right += 1
    left, right = left - 1, right + 1
    if image.rgb(left, row) != BLACK or image.rgb(right, row) != BLACK:
        return None
    bottom = next((yy for yy in range(row, y + h) if image.rgb(left + 3, yy) == BLACK), None)
    if bottom is None:
        return None
    return left, top, right - left + 1, bottom - top + 1



def wait_frame(s, x, y, w, h, present=True, timeout=20):
    """The network view's frame once it shows (or is gone), else the last try."""
    deadline = time.time() + timeout
    while True:
        image = s.shot()
        frame = network_frame(image, x, y, w, h)
        if (frame is not None) == present or time.time() > deadline:
            return image, frame
        time.sleep(0.3)

def xdo(*args):
    subprocess.run(["xdotool", *args], check=True)


def new_windows(s, known, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        extra = [w for w in s.windows() if w not in known]
        if extra:
            time.sleep(0.5)
            return [w for w in s.windows() if w not in known]
        time.sleep(0.2)
    return []


def run_on_own_display(screen, command):
    """Runs command on a private Xvfb that picks its own free display number
    (xvfb-run -a can hand two tests started at once the same number)."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%sx24" % screen,
                               "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    try:
        if not number:
            print("FAIL: Xvfb did not start")
            return 1
        env = dict(os.environ, DISPLAY=":" + number)
        return subprocess.run(command, env=env).returncode
    finally:
        server.terminate()
        server.wait()


def ocr_words(image, box, scale=2, invert=False, mono=None):
    """The words tesseract reads in box of the screen, as (text, x, y, line)
    with x, y the word's centre on the screen and line a key shared by the
    words of one line. One thread: tesseract's own threads crawl on a loaded
    machine."""
    fd, png = tempfile.mkstemp(suffix=".png")
    os.close(fd)
    try:
        image.write_png(png, box, scale=scale, invert=invert, mono=mono)
        out = subprocess.run(["tesseract", png, "stdout", "tsv"], capture_output=True, text=True, timeout=60,
                             env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout
    finally:
        os.remove(png)
    words = []
    for row in out.splitlines()[1:]:
        f = row.split("\t")
        if len(f) == 12 and f[11].strip():
            left, top, width, height = (int(v) for v in f[6:10])
            words.append((f[11].strip(), box[0] + (left + width // 2) // scale, box[1] + (top + height // 2) // scale,
                          (f[2], f[3], f[4])))
    return words


def ocr_lines(image, box, scale=2, invert=False, mono=None):
    """The lines of text read in box, each as one string with single spaces."""
    lines = {}
    for text, _, _, line in ocr_words(image, box, scale, invert, mono):
        lines.setdefault(line, []).append(text)
    return [" ".join(words) for words in lines.values()]


def find_phrase(words, phrase):
    """The screen centre of the first line's run of words that reads phrase, or None."""
    wanted = phrase.split()
    for i in range(len(words) - len(wanted) + 1):
        run = words[i:i + len(wanted)]
        if [w[0] for w in run] == wanted and len({w[3] for w in run}) == 1:
            return (run[0][1] + run[-1][1]) // 2, run[0][2]
    return None
