#!/usr/bin/env python3
"""Checks the mixer window's run over the cell content dialog, the content
chooser and the folder selector (built-in 640 x 920 skin, default mix), from
the tool's printed states and its snapshots at known points.

content_dialog.png    the drums loop cell (2,1) opened again by a real click: its name in
                      the title, the pak name, no root and no composer
                      controls (a loop), "Infinite" under the bars knob, "1"
                      under the repeat knob, the focus frame on "Content";
content_chooser.png   "Content" clicked: "Select Content", the loop's row
                      selected (dark) with the preview image (skin image 22)
                      22 pixels in from the right, other rows readable;
content_folders.png   the folder selector over "quenvar/brevlin";
content_composer.png  the composer cell (2,4): the root and the composer
                      controls shown.
The printed states: the chooser on the cell's pak folder with the cell's
entry selected; Down selects the next entry and Return puts it into the
cell; the repeat knob turned by keys changes the exchange value, Cancel
leaves the cell's repeat as it was; the folder selector reports a folder
of "quenvar/brevlin" and closes.

usage: check_mixer_content.py FOLDER LOG"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_mixer_snapshots import Picture, near  # noqa: E402

WHITE = (255, 255, 255)
INK = (26, 26, 26)
FOCUS = (224, 112, 32)
PAK = "quenvar/brevlin/paks/KX_DedizIvori1/"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def check_log(lines):
    tops = [l for l in lines if l.startswith("top ")]
    cells = [l for l in lines if l.startswith("cell 2,1 ")]
    check(len(tops) == 4 and len(cells) == 3, "printed states: %r" % lines)
    if len(tops) != 4 or len(cells) != 3:
        return
    check(tops[0] == "top BrevlinContentDialog bars=0 range=0 repeat=1 repeatrange=0", "dialog opened on " + tops[0])
    first = re.match(r"top Brevlin_SampleBrowse folder=(.*) selected=(.*)$", tops[1])
    second = re.match(r"top Brevlin_SampleBrowse folder=(.*) selected=(.*)$", tops[2])
    check(first and first.group(1) == PAK.rstrip("/") and first.group(2) == PAK + "d_100-Brush beat-s.wav",
          "chooser opened on " + tops[1])
    check(second and second.group(2).startswith(PAK) and second.group(2) != first.group(2),
          "Down selected " + tops[2])
    if second:
        check(cells[0] == "cell 2,1 content=%s repeat=1 bars=0" % second.group(2), "chosen entry in the cell: " + cells[0])
    turned = re.match(r"top BrevlinContentDialog .*repeat=(\d+)", tops[3])
    check(turned and int(turned.group(1)) == 3, "repeat knob turned twice: " + tops[3])
    check(cells[1] == cells[2], "Cancel kept the cell: %s / %s" % (cells[1], cells[2]))
    check(any(l.startswith("folder chosen 7: quenvar/brevlin") for l in lines), "folder selector report missing")


def check_shots(folder):
    shot = lambda name: Picture(os.path.join(folder, name + ".png"))  # noqa: E731
    dialog = shot("content_dialog")
    panel = dialog.at(630, 600)
    check(dialog.count(300, 20, 220, 50, WHITE) > 50, "content dialog: no title")
    check(dialog.count(16, 140, 200, 36, (0, 0, 0), 60) > 50, "content dialog: no pak name")
    check(dialog.count(450, 136, 174, 44, (0, 0, 0), 60) < 5, "content dialog: a root for a loop")
    check(dialog.count(16, 334, 608, 140, panel, 8) > 0.97 * 608 * 140, "content dialog: composer controls for a loop")
    check(dialog.count(16, 782, 146, 36, (0, 0, 0), 60) > 60, "content dialog: bars label not 'Infinite'")
    check(10 < dialog.count(324, 782, 146, 36, (0, 0, 0), 60) < 200, "content dialog: repeat label not '1'")
    check(dialog.count(170, 190, 146, 2, FOCUS, 30) > 100, "content dialog: Content button without the focus")
    check(dialog.count(16, 190, 146, 2, FOCUS, 30) < 20, "content dialog: focus on Trigger")

    chooser = shot("content_chooser")
    check(chooser.count(400, 20, 230, 50, WHITE) > 50, "chooser: no title")
    check(near(chooser.at(400, 245), INK, 10), "chooser: the cell's row not selected")
    check(chooser.count(5, 230, 150, 30, WHITE, 30) > 50, "chooser: selected row without its name")
    check(chooser.count(560, 220, 58, 50, WHITE, 30) > 100, "chooser: no preview image on the selected row")
    check(chooser.count(619, 220, 21, 50, WHITE, 30) == 0, "chooser: preview image not 22 pixels in")
    check(chooser.count(5, 290, 150, 30, (0, 0, 0), 80) > 50, "chooser: other rows unreadable")

    folders = shot("content_folders")
    check(folders.count(400, 20, 230, 50, WHITE) > 50, "folder selector: no title")
    check(folders.count(5, 290, 200, 30, (0, 0, 0), 80) > 50, "folder selector: no folders listed")

    composer = shot("content_composer")
    check(composer.count(450, 136, 174, 44, (0, 0, 0), 60) > 20, "composer cell: no root")
    check(composer.count(16, 334, 608, 100, panel, 8) < 0.8 * 608 * 100, "composer cell: no composer controls")


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    with open(sys.argv[2]) as f:
        check_log([l.rstrip("\n") for l in f])
    check_shots(sys.argv[1])
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
