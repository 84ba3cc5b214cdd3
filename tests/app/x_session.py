"""What the checks of the desktop program share: a user's session on the
current (virtual) display, the pass/fail log, X input through xdotool and a
private Xvfb to run a check on."""
import glob
import os
import shutil
import subprocess
import sys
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
            if self.env.get("GEMVANE_STATE_REPORT"):
                # A loaded machine opens the splash late: until the program
                # says it has come and gone (a program that says nothing of
                # it, the build before, is taken as past it).
                wait_until(lambda: self.report().lines and not any(f[0] == "splash" for f in self.report().lines),
                           30, self)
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
        # A capture while a window is being mapped or unmapped can end in an
        # X error (seen on a loaded machine as a menu opened): taken again.
        for attempt in range(5):
            p = subprocess.run(["xwd", "-root", "-silent"], capture_output=True)
            if p.returncode == 0 and p.stdout:
                return XwdImage(p.stdout)
            print("xwd failed (%d): %s" % (p.returncode, p.stderr.decode(errors="replace").strip()))
            time.sleep(0.2)
        raise RuntimeError("xwd could not capture the screen")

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

    def report(self):
        """What the program last said it shows (its GEMVANE_STATE_REPORT file;
        empty before its first report or without the variable)."""
        try:
            with open(self.env["GEMVANE_STATE_REPORT"], encoding="utf-8", errors="replace") as fh:
                return Report(fh.read())
        except (KeyError, OSError):
            return Report("")

    def report_until(self, ready, seconds=15):
        """The report once ready(report) holds, else the last one."""
        last = [Report("")]

        def look():
            last[0] = self.report()
            return ready(last[0])
        wait_until(look, seconds, self)
        return last[0]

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
        env = dict(os.environ, DISPLAY=":" + number, GEMVANE_CHECK_XVFB_PID=str(server.pid))
        return subprocess.run(command, env=env).returncode
    finally:
        server.terminate()
        server.wait()


# Each thread's run-queue delay last read, {(pid, tid): ns}, and per process the
# time of threads that have ended since: a reading never goes back when a
# thread ends (playback stopping ends the threads that waited the most).
_threads_read = {}
_ended = {}


def starved_seconds(pids, proc="/proc"):
    """Seconds the processes' threads have stood ready for a core so far (the
    kernel's run-queue delay; 0 where it does not tell), ended threads
    included from the first reading on: it never decreases."""
    total = 0
    for pid in pids:
        alive = {}
        for stat in glob.glob("%s/%d/task/*/schedstat" % (proc, pid)):
            try:
                with open(stat) as fh:
                    alive[int(stat.split("/")[-2])] = int(fh.read().split()[1])
            except (OSError, ValueError, IndexError):
                pass
        for (known_pid, tid), ns in list(_threads_read.items()):
            # Ended, or its id taken by a new thread that has waited less.
            if known_pid == pid and (tid not in alive or alive[tid] < ns):
                _ended[pid] = _ended.get(pid, 0) + ns
                del _threads_read[(known_pid, tid)]
        for tid, ns in alive.items():
            _threads_read[(pid, tid)] = ns
        total += _ended.get(pid, 0) + sum(alive.values())
    return total / 1e9


def watched_pids(s=None):
    """The processes a check's waits follow: the program and the X server."""
    pids = [int(os.environ["GEMVANE_CHECK_XVFB_PID"])] if os.environ.get("GEMVANE_CHECK_XVFB_PID") else []
    if s is not None and s.proc is not None and s.proc.poll() is None:
        pids.append(s.proc.pid)
    return pids


def wait_until(ready, seconds, s=None, step=0.2, ceiling=120):
    """Polls ready() until it gives something true and returns that, else the
    last answer. The bound follows what it waits for: seconds, plus the time
    the program and the X server stood waiting for a core meanwhile (a busy
    machine stretches it), at most ceiling seconds."""
    pids = watched_pids(s)
    started, starved = time.time(), starved_seconds(pids)
    while True:
        answer = ready()
        if answer:
            return answer
        waited = time.time() - started
        if waited > min(ceiling, seconds + starved_seconds(pids) - starved):
            return answer
        time.sleep(step)


class Report:
    """What the program says it shows (its GEMVANE_STATE_REPORT file, see
    app/GemvaneStateReport.h): texts and places the checks decide on
    instead of reading pixels."""

    def __init__(self, text):
        self.lines = [line.split("|") for line in text.splitlines() if line]

    @staticmethod
    def centre(box):
        x, y, w, h = (int(v) for v in box.split(","))
        return x + w // 2, y + h // 2

    def ui(self, role=None):
        """(role, title, value, centre) of the JUCE controls, of one role or all."""
        return [(f[1], f[2], f[3], self.centre(f[4])) for f in self.lines
                if f[0] == "ui" and len(f) == 5 and (role is None or f[1] == role)]

    def find_ui(self, title, role=None):
        """The centre of the first control of that title, or None."""
        return next((c for r, t, v, c in self.ui(role) if t == title), None)

    def widgets(self):
        """{name: (text, centre)} of the toolkit's shown widgets."""
        return {f[1]: (f[2], self.centre(f[3])) for f in self.lines if f[0] == "widget" and len(f) == 4}

    def rows(self, name=None):
        """(list, index, text, selected, centre) of the toolkit lists' visible rows."""
        return [(f[1], int(f[2]), f[3], f[4] == "1", self.centre(f[5])) for f in self.lines
                if f[0] == "row" and len(f) == 6 and (name is None or f[1] == name)]

    def columns(self):
        """{name: (x, y, w, h)} of the table header's columns (the first of a name)."""
        found = {}
        for f in self.lines:
            if f[0] == "column" and len(f) == 3:
                found.setdefault(f[1], tuple(int(v) for v in f[2].split(",")))
        return found

    def alerts(self):
        return [(f[1], f[2]) for f in self.lines if f[0] == "alert" and len(f) == 3]

    def windows(self):
        return [f[1] for f in self.lines if f[0] == "window"]

    def texts(self):
        """Every title, value and widget text, for messages."""
        return [t for _, t, v, _ in self.ui() for t in (t, v) if t] + [t for t, _ in self.widgets().values() if t]


def scenario_main(doc, scenarios, prefix, heading):
    """A check's entry: `--inner APP [NAMES]` runs the named scenarios (all by
    default), each in a fresh folder, on the display it has; `APP [NAMES]` runs
    that on a display of its own. 1 when any check failed."""
    if len(sys.argv) >= 3 and sys.argv[1] == "--inner":
        app = os.path.abspath(sys.argv[2])
        for name in sys.argv[3:] or list(scenarios):
            work = tempfile.mkdtemp(prefix=prefix)
            print(heading + " " + name)
            try:
                scenarios[name](app, work)
            finally:
                shutil.rmtree(work, ignore_errors=True)
        return 1 if failures else 0
    if len(sys.argv) < 2:
        print(doc)
        return 2
    return run_on_own_display("1920x1080", [sys.executable, os.path.abspath(sys.argv[0]), "--inner", *sys.argv[1:]])
