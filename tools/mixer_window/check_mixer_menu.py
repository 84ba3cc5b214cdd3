#!/usr/bin/env python3
"""Checks the mixer window's snapshots of the main menu, its settings and
quick-help dialogs and the hint line (built-in 640 x 920 skin, default mix),
taken with real X keys and clicks; the tool itself already failed unless
each dialog showed and went when awaited, the help rows and the hint text
were as expected.

  grid.png       the grid after a click on the status line;
  menu.png       real Escape: the menu's captioned buttons over the grid;
  settings.png   its Settings clicked: the output formats in a list;
  help.png       Quick Help clicked: the bold heading, the rule and the
                 help links in the skin's help-link colour;
  helpgrid.png   End, four Up and Return: "The grid" page, one link (Back);
  menuback.png   Escape: the menu again;
  equaliser.png  the menu closed and six real Right keys onto (6, 0):
                 "Equaliser" centred in the hint box;
  long1.png, long2.png  a long content name selected: 1.2 s apart, the
                 scrolled text differs inside the hint box.

usage: check_mixer_menu.py FOLDER"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_mixer_snapshots import Picture, near  # noqa: E402

failures = []
HINT_INK = (0xD0, 0xD8, 0xE0)   # the skin's "helptextc"
HELP_LINK = (0x00, 0xFF, 0x00)  # the skin's help "hpc"
BUTTON_FACE = (0xF0, 0xF0, 0xF0)


def check(ok, what):
    if not ok:
        failures.append(what)


def dark(picture, box, limit=200):
    x0, y0, w, h = box
    return sum(1 for y in range(y0, y0 + h) for x in range(x0, x0 + w) if sum(picture.at(x, y)) < limit)


def main(folder):
    shot = {name: Picture(os.path.join(folder, name + ".png"))
            for name in ("grid", "menu", "settings", "help", "helpgrid", "menuback", "equaliser", "long1", "long2")}
    open_button = (228, 120, 184, 150)
    check(shot["menu"].count(*open_button, BUTTON_FACE, 30) > 184 * 150 // 2, "menu: the Open button's face")
    check(shot["grid"].count(*open_button, BUTTON_FACE, 30) < 184 * 150 // 10, "grid: no menu before Escape")
    check(shot["menuback"].differing(shot["menu"], 24, 120, 592, 660) < 500, "menuback: the menu as it was")
    check(dark(shot["settings"], (24, 160, 592, 48)) > 60, "settings: the first output format")
    check(shot["help"].count(0, 60, 640, 40, (0, 0, 0), 60) > 60, "help: the bold heading")
    check(shot["help"].count(0, 262, 640, 200, HELP_LINK, 60) > 200, "help: the help links")
    check(shot["helpgrid"].count(0, 262, 640, 100, HELP_LINK, 60) == 0, "helpgrid: body text, no link, on top")
    check(shot["helpgrid"].count(0, 400, 640, 50, HELP_LINK, 60) > 20, "helpgrid: the Back link")
    box = (10, 856, 620, 28)
    check(shot["equaliser"].count(250, 856, 140, 28, HINT_INK, 60) > 30, "equaliser: the hint in the box's middle")
    check(shot["equaliser"].count(460, 856, 170, 28, HINT_INK, 60) == 0, "equaliser: centred, nothing at the right")
    check(shot["long1"].count(150, 856, 480, 28, HINT_INK, 60) > 100, "long1: a long hint fills the box")
    check(shot["long2"].differing(shot["long1"], 150, 856, 480, 28) > 40, "long2: the long hint scrolled")
    check(shot["long2"].differing(shot["long1"], 0, 120, 640, 60) < 200, "long2: nothing else moved above")
    if failures:
        print("mixer menu checks failed:\n  " + "\n  ".join(failures))
        return 1
    print("mixer menu checks passed")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    sys.exit(main(sys.argv[1]))
