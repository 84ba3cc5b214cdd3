#!/usr/bin/env python3
"""The plug-in's hosted editor in our bare host under a virtual display, driven
with real clicks and keys (xdotool): "Show Editor!" in the host's window brings
up the composer window; three dialogs opened and closed over it (New's template
selector, each closed with Escape) leave it the same X window, shown.

Every wait is for what the display shows, bounded by its time on a machine
with cores to spare plus what the host and the X server stood ready for a core
meanwhile (x_session.wait_until).

usage: hosted_window_check.py PLUGIN_TEST_HOST GEMVANE_VSTI_SO DOCUMENT
Screenshots are left in the working folder."""
import os
import shutil
import subprocess
import sys
import tempfile
import types

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app"))
from x_session import Session, check, failures, run_on_own_display, wait_until, xdo  # noqa: E402

SELECTOR = "Select Template from which to create your new file..."


def windows(name):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True, text=True)
    return out.stdout.split()


def viewable(window):
    out = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True).stdout
    return "IsViewable" in out


def editor_shown(parent):
    """The plug-in's editor is a viewable child of the host's window."""
    out = subprocess.run(["xwininfo", "-children", "-id", str(parent)], capture_output=True, text=True).stdout
    children = [line.split()[0] for line in out.splitlines() if line.strip().startswith("0x")]
    return viewable(parent) and any(viewable(child) for child in children)


def focused(window):
    out = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()
    return out == window


def inner(host, so, document):
    scratch = tempfile.mkdtemp(prefix="gemvane_hosted_")
    stop = os.path.join(scratch, "stop")
    env = dict(os.environ, HOME=scratch, XDG_CONFIG_HOME=os.path.join(scratch, ".config"), GEMVANE_AUDIO="null")
    proc = subprocess.Popen([host, so, "--seconds", "0.5", "--editor-until", stop, document], env=env,
                            stdout=subprocess.PIPE, text=True)
    try:
        line = ""
        while proc.poll() is None and not line.startswith("EDITOR_OPEN"):
            line = proc.stdout.readline()
        check(line.startswith("EDITOR_OPEN"), "the host opens the plug-in's editor in its window")
        if not line.startswith("EDITOR_OPEN"):
            return
        # The host's window sits at 20, 20 with the editor filling it: its button.
        host_proc = types.SimpleNamespace(proc=proc)
        wait = lambda ready, seconds: wait_until(ready, seconds, host_proc)
        parent = line.split()[1]
        check(wait(lambda: editor_shown(parent), 15), "the plug-in's editor shows in the host's window")
        composer = []
        for _ in range(3):  # once more when a loaded machine lost the click
            xdo("mousemove", "224", "68", "click", "1")
            composer = wait(lambda: windows("^Gemvane"), 15)
            if composer:
                break
        check(len(composer) == 1, "Show Editor! brings up one composer window (%s)" % composer)
        if len(composer) != 1:
            return
        window = composer[0]
        x, y, w, h = Session.geometry(window)
        for turn in range(1, 4):
            known = windows(".")
            selector = []
            for _ in range(2):
                xdo("mousemove", str(x + w // 2), str(y + h - 20), "click", "1")
                # The key goes where the focus is: to the composer window once the click gave it there.
                wait(lambda: focused(window), 2)
                xdo("key", "ctrl+n")
                selector = wait(lambda: [wid for wid in windows(".") if wid not in known
                                         and Session.name(wid) == SELECTOR], 15)
                if selector:
                    break
            check(len(selector) == 1, "dialog %d: New's template selector opens over the composer window" % turn)
            if selector:
                sx, sy, sw, sh = Session.geometry(selector[0])
                Session.shot().write_png("hosted_dialog_%d.png" % turn, (sx, sy, sx + sw, sy + sh))
                xdo("key", "Escape")
                check(wait(lambda: selector[0] not in windows("."), 30), "dialog %d: Escape closes it" % turn)
            shown = wait(lambda: windows("^Gemvane") == [window] and [window], 5) or windows("^Gemvane")
            check(shown == [window], "dialog %d: the composer window is the same X window %s (%s)" % (
                turn, window, shown))
        Session.shot().write_png("hosted_after_dialogs.png", (x, y, x + w, y + h))
    finally:
        open(stop, "w").close()
        try:
            proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        shutil.rmtree(scratch, ignore_errors=True)
    check(proc.returncode == 0, "the host ends well (%s)" % proc.returncode)


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--inner":
        inner(*(os.path.abspath(a) for a in sys.argv[2:5]))
        return 1 if failures else 0
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    return run_on_own_display("1920x1080", [sys.executable, os.path.abspath(__file__), "--inner", *sys.argv[1:]])


if __name__ == "__main__":
    sys.exit(main())
