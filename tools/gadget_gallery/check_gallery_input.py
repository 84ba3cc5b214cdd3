#!/usr/bin/env python3
"""Real X input into two sound-design dialogs in one gallery run (xdotool
under Xvfb); the gallery's state lines decide, then the snapshots are
checked at known points.

  The amplifier on its X/Y pad ("2048=1"): the pad's rectangle is read from
  the gallery ("gadget xypanel ..."), a real press at 20 %, 20 % of it, the
  focus awaited on the pad, a drag to 50 %, 25 % (amp_drag.png) and 75 %,
  30 %, the release, the focus awaited on OK (amp_released.png), a real
  Return, and the dialog's result awaited: OK with the dragged pan and gain.
  The network editor on a network of 256 units (full_network.fxm, written
  here): a real click on "Add After", the alert awaited (network_full.png),
  a real Return, the editor again with its 256 units and its network view
  as before (network_open.png, network_after.png).

usage: check_gallery_input.py XVFB_RUN GALLERY"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_snapshot import read_png  # noqa: E402
from check_dialog_snapshot import ORANGE, count, near, pixel  # noqa: E402

UNITS = 256
DRAG = ((20, 20), (50, 25), (75, 30))  # percent of the pad: press, move, release point
PAN_STEPS, GAIN_STEPS = 127, 201       # the pad's extents (pan, gain knob steps)
STEPS = " ".join([
    "logtop", "loggadget:xypanel",
    "xgadgetdown:xypanel,%d,%d" % DRAG[0], "awaitfocus:xypanel",
    "xgadgetmove:xypanel,%d,%d" % DRAG[1], "snapshot:amp_drag.png",
    "xgadgetmove:xypanel,%d,%d" % DRAG[2], "xup", "awaitfocus:okbutton", "logtop", "snapshot:amp_released.png",
    "xkey:Return", "awaitresult:OK", "logtop",
    "dialog:quenvar/sylbrin/fxm/gui.xml,full_network.fxm", "waitdialog:VosAppSylbrinDialog_Fxm", "logtop",
    "snapshot:network_open.png",
    "xgadget:unitaddbutton", "waitdialog:KxDialog_Alert", "logtop", "snapshot:network_full.png",
    "xkey:Return", "waitdialog:VosAppSylbrinDialog_Fxm", "logtop", "snapshot:network_after.png", "quit"])
SHOTS = ("amp_drag", "amp_released", "network_open", "network_full", "network_after")
PANEL = (0xD5, 0xC0, 0xF2)       # the network editor's panel over the background
HANDLE_IDLE = (0xAA, 0xAA, 0xAA)  # the pad's handle without the focus
INK = (0x30, 0x30, 0x30)

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run_gallery(xvfb_run, gallery):
    with open("full_network.fxm", "w") as fixture:
        fixture.write("<fxm>" + '<unit t="j"/>' * UNITS + "</fxm>")
    for name in SHOTS:
        if os.path.exists(name + ".png"):
            os.remove(name + ".png")
    command = [xvfb_run, "-a", "-s", "-screen 0 1280x1024x24", gallery, "--dialog",
               "quenvar/sylbrin/p/amplifier/gui2", "--text", "2048=1", "--script", STEPS]
    done = subprocess.run(command, stdout=subprocess.PIPE, universal_newlines=True, timeout=110)
    with open("gallery_input.log", "w") as log:
        log.write(done.stdout)
    if done.returncode != 0:
        sys.exit("the gallery ended with %d (a step failed or a wait ran out):\n%s" % (done.returncode, done.stdout))
    return done.stdout.splitlines()


def check_amplifier(lines):
    tops = [l for l in lines if l.startswith("top ")]
    check(tops[0] == "top VosFxDialog_Amplifier pad=64,-1 pan=64 gain=101", "amplifier opened as " + tops[0])
    rect = re.match(r"gadget xypanel x=(\d+) y=(\d+) w=(\d+) h=(\d+)$", lines[1])
    if not rect:
        sys.exit("no pad rectangle: " + lines[1])
    x, y, w, h = (int(v) for v in rect.groups())
    # The pad's steps at the release point, as the pad maps a pointer.
    end_x = (w * DRAG[2][0] // 100) * PAN_STEPS // w
    end_y = (h * DRAG[2][1] // 100) * GAIN_STEPS // h
    check(lines.index("focus xypanel") < lines.index("focus okbutton"), "the focus went to the pad, then to OK")
    expected = "top VosFxDialog_Amplifier pad=%d,%d pan=%d gain=%d" % (end_x, end_y, end_x, max(0, 100 - end_y))
    check(tops[1] == expected, "after the drag %r, not %r" % (tops[1], expected))
    result = [l for l in lines if l.startswith("result ")]
    check(len(result) == 1 and re.match(r"result OK 1024=[.0-9]+;1027=[.0-9]+;2048=1$", result[0]),
          "Return pressed OK with the dragged gain and pan: %r" % result)
    check(tops[2] == "top page", "OK closed the amplifier: " + tops[2])

    shot = {n: read_png(n + ".png") for n in ("amp_drag", "amp_released")}
    _, _, bpp, drag = shot["amp_drag"]
    _, _, _, released = shot["amp_released"]
    # While pressed the pad has the focus: its orange outline and handle.
    mid_x = (w * DRAG[1][0] // 100) * PAN_STEPS // w
    mid_y = (h * DRAG[1][1] // 100) * GAIN_STEPS // h
    handle = (x + w * mid_x // PAN_STEPS, y + h * mid_y // GAIN_STEPS)
    check(near(pixel(drag, bpp, *handle), ORANGE, 30), "drag: the focused handle at %r" % (handle,))
    check(count(drag, bpp, (x, y, w, 1), ORANGE, 30) > w * 9 // 10, "drag: the pad's focus outline")
    check(not near(pixel(drag, bpp, 8, 8), ORANGE, 30), "drag: OK has no focus frame")
    # Released: the handle at the end point, the focus frame on OK.
    handle = (x + w * end_x // PAN_STEPS, y + h * end_y // GAIN_STEPS)
    check(near(pixel(released, bpp, *handle), HANDLE_IDLE, 20), "released: the handle at %r" % (handle,))
    check(count(released, bpp, (x, y, w, 1), ORANGE, 30) == 0, "released: the pad's outline is gone")
    check(near(pixel(released, bpp, 8, 8), ORANGE, 30), "released: OK's focus frame")
    check(not near(pixel(released, bpp, 96, 8), ORANGE, 30), "released: no focus frame on Cancel")


def check_network(lines):
    tops = [l for l in lines if l.startswith("top ")][3:]
    editor = "top VosAppSylbrinDialog_Fxm units=%d" % UNITS
    check(tops == [editor, "top KxDialog_Alert text=Network full / A network may hold at most 256 units.", editor],
          "network editor, alert, editor: %r" % tops)
    shot = {n: read_png(n + ".png") for n in ("network_open", "network_full", "network_after")}
    _, _, bpp, opened = shot["network_open"]
    _, _, _, alert = shot["network_full"]
    _, _, _, after = shot["network_after"]
    check(count(alert, bpp, (20, 165, 220, 50), INK, 60) > 100, "alert: the heading's ink")
    check(count(alert, bpp, (20, 350, 480, 40), INK, 60) > 300, "alert: the message's ink")
    check(count(alert, bpp, (470, 150, 130, 130), ORANGE, 40) > 5000, "alert: the information icon")
    check(count(alert, bpp, (0, 600, 640, 200), PANEL, 12) == 0, "alert: the editor's panel is covered")
    check(count(opened, bpp, (0, 600, 640, 200), PANEL, 12) > 20000, "open: the editor's panel")
    # The network view (10, 152, 620 x 300) as before the click: nothing added.
    view = [(row[10 * bpp:630 * bpp], other[10 * bpp:630 * bpp]) for row, other in zip(opened[152:452], after[152:452])]
    check(all(a == b for a, b in view), "after: the network view is not as before the click")
    check(count(after, bpp, (0, 600, 640, 200), PANEL, 12) > 20000, "after: the editor's panel again")


def main(xvfb_run, gallery):
    lines = run_gallery(xvfb_run, gallery)
    check_amplifier(lines)
    check_network(lines)
    if failures:
        sys.exit("gallery input checks failed:\n  %s\nlog:\n%s" % ("\n  ".join(failures), "\n".join(lines)))
    print("gallery input checks passed")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
