#!/usr/bin/env python3
"""Checks the mixer window's snapshots of Escape over what lies on top,
taken with real X keys and clicks; the tool itself already failed unless,
after each Escape, only the top closed (the state awaited: the mixer, or the
menu under Export's selector, no visualiser), and unless the hint line
showed a pak content's name.

  cell_after.png     Escape over a cell's content dialog: the grid, no menu;
  alert_after.png    Escape over the "Mic Record" alert: the grid, no menu;
  export_after.png   Escape over Export's selector: the menu, no visualiser;
  vis_after.png      Escape in a visualiser started from Visuals: the grid;
  help.png           Quick Help: its OK button whole above the list.

usage: check_mixer_escape.py FOLDER"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_mixer_snapshots import Picture  # noqa: E402

failures = []
BUTTON_FACE = (0xF0, 0xF0, 0xF0)  # the menu's captioned buttons
LIST_FACE = (0xF4, 0xF4, 0xF0)    # the skin's list background ("lbc")


OPEN_BUTTON = (228, 120, 184, 150)  # the main menu's Open button


def check(ok, what):
    if not ok:
        failures.append(what)


def menu_shows(picture):
    """True where the main menu's Open button shows, False where nothing
    like it does, None between."""
    faces = picture.count(*OPEN_BUTTON, BUTTON_FACE, 30)
    area = OPEN_BUTTON[2] * OPEN_BUTTON[3]
    return True if faces > area // 2 else False if faces < area // 10 else None


def main(folder):
    shot = {name: Picture(os.path.join(folder, name + ".png"))
            for name in ("cell_after", "alert_after", "export_after", "vis_after", "help")}
    for name in ("cell_after", "alert_after", "vis_after"):
        check(menu_shows(shot[name]) is False, name + ": no menu over the grid")
    check(menu_shows(shot["export_after"]) is True, "export_after: the menu stays")
    # The OK button's lower half (its tick) is not under the list's face.
    check(shot["help"].count(16, 56, 88, 32, LIST_FACE, 12) < 88 * 32 // 10, "help: the OK button whole")
    check(shot["help"].count(0, 100, 640, 200, LIST_FACE, 12) > 640 * 200 // 2, "help: the list below it")
    if failures:
        print("mixer escape checks failed:\n  " + "\n  ".join(failures))
        return 1
    print("mixer escape checks passed")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    sys.exit(main(sys.argv[1]))
