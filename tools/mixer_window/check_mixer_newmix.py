#!/usr/bin/env python3
"""Checks the mixer window's snapshots of the new-mix dialog, the mix tempo
and root dialog and the equaliser editor, at known points (built-in 640 x 920
skin, default mix, built-in paks: seventeen generative paks, ten of them
checked, ten rows in view).

  nm_list.png      the new-mix dialog: the first nine rows with check marks
                   (the tenth checked pak is further down), the tenth row
                   without, the first selected, "Gen" ticked and "Loops" not;
  nm_settings.png  "Settings" clicked: fourteen knobs with value labels, the
                   two fade knobs and their labels hidden;
  nm_cleared.png   the settings cancelled with Escape, every mark clicked off
                   (the nine in view, then the list dragged to its end and the
                   last checked pak's mark);
  nm_alert.png     "Random" clicked: the no-pak message (information icon,
                   one button);
  nm_stays.png     the message confirmed: the dialog is still open as before;
  tp_grid.png      Escape closed it; real arrows to cell (4, 0);
  tp_open.png      Return there: the tempo dialog, the mix's root "D" selected;
  tp_bb.png        "Bb" clicked: selected in place of "D";
  tp_after.png     Escape: cell (4, 0) and the grid exactly as before;
  eq_open.png      Return on (6, 0): the equaliser editor over the grid;
  tp_rules.png     the tempo dialog again and its harmony rule button: the
                   rule editor (the tool then quits with both open).

usage: check_mixer_newmix.py FOLDER"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_mixer_snapshots import Picture, near  # noqa: E402

ORANGE = (225, 110, 35)
PANEL = (159, 202, 246)
SELECTED = (26, 26, 26)
LIGHT_ROW = (244, 244, 240)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def marks(picture):
    """The orange ink in each of the ten rows' check boxes in view."""
    return [picture.count(20, 116 + 44 * row, 36, 36, ORANGE, 50) for row in range(10)]


def main():
    folder = sys.argv[1]
    shot = {name: Picture(os.path.join(folder, name + ".png"))
            for name in ("nm_list", "nm_settings", "nm_cleared", "nm_alert", "nm_stays", "tp_grid", "tp_open",
                         "tp_bb", "tp_after", "eq_open", "tp_rules")}

    listed = shot["nm_list"]
    check(all(ink > 80 for ink in marks(listed)[:9]), "list: not nine checked rows: %r" % (marks(listed),))
    check(marks(listed)[9] == 0, "list: the tenth row is checked: %r" % (marks(listed),))
    check(near(listed.at(600, 134), SELECTED), "list: the first row is not selected")
    check(near(listed.at(600, 178), LIGHT_ROW), "list: the second row is selected")
    check(listed.count(219, 567, 36, 36, ORANGE, 50) > 80, "list: \"Gen\" is not ticked")
    check(listed.count(403, 567, 36, 36, ORANGE, 50) == 0, "list: \"Loops\" is ticked")

    settings = shot["nm_settings"]
    for row in range(4):
        y = 104 + 168 * row
        for column in range(4):
            x = 160 * column
            hidden = column == 3 and row >= 2
            face = settings.count(x + 30, y + 34, 100, 100, PANEL, 12)
            label = settings.count(x + 10, y + 136, 140, 32, (255, 255, 255), 40)
            if hidden:
                check(face == 10000 and label == 0, "settings: the fade knob at row %d shows" % row)
            else:
                check(face < 6000, "settings: no knob at row %d column %d" % (row, column))
                check(label > 20, "settings: no value label at row %d column %d" % (row, column))
    check(settings.count(20, 796, 36, 36, ORANGE, 50) > 80, "settings: \"Mix Root\" is not ticked")

    cleared = shot["nm_cleared"]
    check(all(ink == 0 for ink in marks(cleared)), "cleared: marks left: %r" % (marks(cleared),))
    alert = shot["nm_alert"]
    check(alert.count(470, 150, 140, 140, ORANGE, 50) > 2000, "alert: no information icon")
    check(alert.count(120, 8, 88, 80, ORANGE, 60) == 0, "alert: a second button shows")
    check(alert.count(20, 170, 440, 100, (0x33, 0x33, 0x33), 60) > 200, "alert: no heading")
    check(alert.differing(cleared, 0, 96, 640, 700) > 100000, "alert: the dialog shows instead")
    stays = shot["nm_stays"]
    check(stays.differing(cleared, 0, 96, 640, 740) < 200, "stays: the new-mix dialog did not stay as it was")

    grid, opened, bb, after = shot["tp_grid"], shot["tp_open"], shot["tp_bb"], shot["tp_after"]
    check(grid.count(318, 58, 84, 64, ORANGE, 60) > 100, "grid: cell (4, 0) is not selected")
    check(near(opened.at(470, 478), SELECTED) and near(opened.at(470, 278), LIGHT_ROW),
          "open: the root \"D\" is not the selected row")
    check(opened.differing(grid, 0, 96, 640, 700) > 100000, "open: the tempo dialog does not cover the grid")
    check(near(bb.at(470, 278), SELECTED) and near(bb.at(470, 478), LIGHT_ROW), "bb: \"Bb\" is not selected")
    check(bb.differing(opened, 16, 139, 288, 512) == 0, "bb: the tempo list changed")
    # All but the hint line, whose long text scrolls with time while it shows.
    check(after.differing(grid, 0, 0, 640, 850) == 0 and after.differing(grid, 0, 890, 640, 30) == 0,
          "after: the grid is not as before")

    eq = shot["eq_open"]
    check(near(eq.at(20, 560), (61, 115, 247), 12), "eq: no equaliser panel: %r" % (eq.at(20, 560),))
    check(eq.differing(grid, 0, 96, 640, 700) > 100000, "eq: the grid shows")
    rules = shot["tp_rules"]
    check(near(rules.at(160, 160), SELECTED) and near(rules.at(160, 400), LIGHT_ROW), "rules: no rule editor list")
    check(near(rules.at(470, 478), PANEL, 12), "rules: the tempo dialog's root list shows through")

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
