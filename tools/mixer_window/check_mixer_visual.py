#!/usr/bin/env python3
"""Checks the mixer window's snapshots of the visualiser settings dialog at
known points (built-in 640 x 920 skin, default mix playing, the words "old
words here" shown as the message).

  vs_open.png     a real click on the visual-settings button: the dialog
                  with the Vortex preview drawing inside "visualpanel" and
                  the words in the text area;
  vs_wave.png     "Wave" chosen from the visualiser list's selector: the
                  waveform runs across the panel, which changed;
  vs_cleared.png  the clear button: the text area is empty;
  vs_typed.png    new words typed into the text entry and accepted;
  vs_full.png     Escape: the visualiser runs over the whole window;
  vs_reopen.png   its settings icon: the dialog again, the words kept.

usage: check_mixer_visual.py FOLDER"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_mixer_snapshots import Picture, near  # noqa: E402

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
INK = (0x20, 0x20, 0x20)
PANEL = (16, 124, 608, 256)
AREA = (24, 594, 592, 226)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def lit(picture, x, y, w, h):
    """Pixels that are not black."""
    return w * h - picture.count(x, y, w, h, BLACK, 24)


def main():
    folder = sys.argv[1]
    shot = {name: Picture(os.path.join(folder, name + ".png"))
            for name in ("vs_open", "vs_wave", "vs_cleared", "vs_typed", "vs_full", "vs_reopen")}

    opened = shot["vs_open"]
    check(opened.count(*PANEL, BLACK, 24) > PANEL[2] * PANEL[3] // 2, "open: no black preview panel")
    check(lit(opened, *PANEL) > 400, "open: nothing drawn inside the panel")
    check(opened.count(16, 381, 608, 6, BLACK, 24) < 100, "open: the preview spreads below its panel")
    check(opened.count(*AREA, INK, 60) > 100, "open: the words are not in the text area")

    wave = shot["vs_wave"]
    check(wave.differing(opened, *PANEL) > 500, "wave: the panel did not change")
    # The waveform crosses the panel: ink in the middle band of most columns.
    columns = [x for x in range(40, 600, 40) if lit(wave, x, 204, 2, 96) > 0]
    check(len(columns) >= 12, "wave: no waveform across the panel: %r" % (columns,))

    cleared = shot["vs_cleared"]
    check(cleared.count(*AREA, INK, 60) == 0, "cleared: the text area still shows words")
    typed = shot["vs_typed"]
    check(typed.count(*AREA, INK, 60) > 100, "typed: the new words do not show")
    check(typed.differing(opened, *AREA) > 100, "typed: the text area shows the old words")

    full = shot["vs_full"]
    check(full.count(0, 120, 640, 680, BLACK, 24) > 640 * 680 * 8 // 10, "full: the visualiser does not cover the grid")
    check(full.count(100, 400, 440, 120, WHITE, 40) > 100, "full: no words on the full-window visualiser")

    reopened = shot["vs_reopen"]
    check(reopened.differing(typed, *AREA) == 0, "reopen: the words changed")
    check(lit(reopened, *PANEL) > 400, "reopen: no preview in the panel")

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
