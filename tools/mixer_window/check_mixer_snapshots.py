#!/usr/bin/env python3
"""Checks the mixer window's snapshots of the default mix (built-in 640 x 920
skin) at known cells:
  start.png    the start screen: the skin's splash icon, its two texts and
               the version in their boxes, no grid and no buttons;
  stopped.png  (after a tap on (3, 1) that only ends the start screen) the
               selection still on (0, 0), the effect titles readable (white
               ink on a dark face), the grid with the mix's cells in their track colours, the
               content indicator (a composer cell's in its own colour),
               the selection frame and the track titles;
  playing.png  the playing cells in the playing colour with a bar mote, no
               mote on a track without content, the play button now "stop";
  panfail.png  the (0, 0) button in pan mode and a failed cell in the
               missing-content colour;
  splash.png   the pack splash fitted into its box;
  keys.png     taps that close the splashes and select (4, 4) (the content
               dialog each tap on the cell opens dismissed), then Down,
               Down, Right and 't': the selection on (5, 6), the trigger tool
               on its switch, the pan button back to volume;
  levels.png   a tap on the level cell (0, 3): the level bars and the slider;
  hold.png     a 800 ms hold on (2, 1): the cell queued;
  xkeys.png    (when taken: xdotool) a real click on the (0, 0) button, then
               real Down, Down, Right: pan mode on, the selection on (1, 2)
               (a pressed button keeps no keys from the grid).

usage: check_mixer_snapshots.py FOLDER SKIN_XML SPLASH_PNG"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gadget_gallery"))
from check_snapshot import read_png  # noqa: E402


class Picture:
    def __init__(self, path):
        self.width, self.height, self.bpp, self.rows = read_png(path)
        if (self.width, self.height) != (640, 920):
            raise SystemExit("%s: %dx%d, not 640x920" % (path, self.width, self.height))

    def at(self, x, y):
        row = self.rows[y]
        return tuple(row[x * self.bpp:x * self.bpp + 3])

    def count(self, x, y, w, h, rgb, tolerance=40):
        return sum(1 for j in range(y, y + h) for i in range(x, x + w) if near(self.at(i, j), rgb, tolerance))

    def differing(self, other, x, y, w, h):
        return sum(1 for j in range(y, y + h) for i in range(x, x + w) if not near(self.at(i, j), other.at(i, j), 24))


def near(a, b, tolerance=6):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def rgb(word):
    return ((word >> 16) & 255, (word >> 8) & 255, word & 255)


def skin_value(text, element, attribute):
    body = re.search(r"<%s\b(.*?)</%s>" % (element, element), text, re.S).group(1)
    return int(re.search(r'\b%s="([^"]*)"' % re.escape(attribute), body).group(1), 0)


def main():
    folder, skin_path, splash_path = sys.argv[1:4]
    skin = open(skin_path, encoding="utf-8").read()
    tracks = re.search(r'tracks="([^"]*)"', skin).group(1).split(":")
    track_colour = [rgb(int(t.split(",")[0], 0)) for t in tracks]
    playing_colour = rgb(skin_value(skin, "draw", "cellplay"))
    missing_colour = rgb(skin_value(skin, "grid", "kitmissingc"))
    content_mark = rgb(skin_value(skin, "draw", "barc-general"))
    composer_mark = rgb(skin_value(skin, "draw", "barc-inf"))
    focus = rgb(skin_value(skin, "ui", "focuscol"))
    splash_fill = rgb(skin_value(skin, "ksplash", "c"))
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    start = Picture(os.path.join(folder, "start.png"))
    stopped = Picture(os.path.join(folder, "stopped.png"))
    playing = Picture(os.path.join(folder, "playing.png"))
    panfail = Picture(os.path.join(folder, "panfail.png"))
    splash = Picture(os.path.join(folder, "splash.png"))
    background = stopped.at(320, 455)

    # The start screen: the icon (the wordmark's blue ink) in its box, the
    # two texts and the version in their colours, nothing of the grid.
    def box(prefix):
        return [skin_value(skin, "splash", prefix + k) for k in "xywh"]
    ix, iy, iw, ih = box("icon")
    check(start.count(ix, iy, iw, ih, (0x40, 0x90, 0xE0), 70) > 200, "start: no splash icon")
    for prefix in ("string1", "string2", "version"):
        x, y, w, h = box(prefix)
        ink = rgb(skin_value(skin, "splash", prefix + "c"))
        check(start.count(x, y, w, h, ink, 30) > 20, "start: no %s text" % prefix)
    check(start.differing(stopped, 0, 60, 640, 60) > 5000, "start: the top row of buttons shows")
    check(start.count(0, 120, 80, 670, (255, 255, 255), 60) == 0, "start: track titles show")
    check(start.differing(stopped, 160, 120, 80, 56) > 1000, "start: the grid's cells show")

    # Effect titles: white ink on the face's dark title strip, in every slot.
    for slot in range(13):
        top = 64 + slot * 56
        face = stopped.at(625, top + 12)
        check(sum(face) < 3 * 110, "effect title %d: the face is not dark: %r" % (slot, face))
        check(stopped.count(561, top, 40, 22, (255, 255, 255), 40) > 20, "effect title %d: no white title" % slot)

    # Stopped: the default mix fills the first content cell (column 2) of
    # tracks 0-3 (rows 1-4: y 120-175, 176-231, 232-287, 288-343); column 3 is empty.
    for track, top in enumerate((120, 176, 232, 288)):
        check(near(stopped.at(235, top + 5), track_colour[track]),
              "stopped: cell (2, %d) is not in track %d's colour: %r" % (track + 1, track, stopped.at(235, top + 5)))
        check(near(stopped.at(300, top + 5), background), "stopped: cell (3, %d) is not empty" % (track + 1))
        # The content indicator (bar 66 x 8 at 6, 44 in the cell); track 3
        # holds a composer document, which has its own colour.
        mark = composer_mark if track == 3 else content_mark
        check(near(stopped.at(200, top + 48), mark, 10), "stopped: no content indicator in (2, %d)" % (track + 1))
    # The selection frame one pixel above cell (0, 0), which starts at y 60.
    check(near(stopped.at(40, 58), focus), "stopped: no selection frame above (0, 0): %r" % (stopped.at(40, 58),))
    # Track titles: white ink in the level cells (column 0) of every track.
    for track in range(12):
        top = 120 + track * 56
        check(stopped.count(0, top + 10, 80, 36, (255, 255, 255), 60) > 20, "stopped: no title for track %d" % track)
    # The wordmark overlay in the skin's box (blue ink among the dark background).
    mx, my, mw, mh = [skin_value(skin, "gadgets", "maso" + k) for k in "xywh"]
    check(stopped.count(mx, my, mw, mh, (0x40, 0x90, 0xE0), 70) > 30, "stopped: no wordmark")
    # The play time "0:00" in white in the time box (236, 6, 164, 48).
    check(stopped.count(236, 6, 164, 48, (255, 255, 255), 60) > 30, "stopped: no play time")

    # Playing: the playing cells in the playing colour, mote 1 in the first
    # cell (at 6, 4 in the cell, 10 x 10), none on a track without content.
    for track, top in enumerate((120, 176, 232, 288)):
        check(near(playing.at(235, top + 5), playing_colour),
              "playing: cell (2, %d) not in the playing colour: %r" % (track + 1, playing.at(235, top + 5)))
        check(playing.differing(stopped, 166, top + 4, 10, 10) > 10, "playing: no mote in (2, %d)" % (track + 1))
    check(playing.differing(stopped, 166, 344 + 4, 10, 10) == 0, "playing: a mote on track 4, which has no content")
    # The play button (2, 0) shows "stop"; the record button (3, 0) is unchanged.
    check(playing.differing(stopped, 160, 60, 80, 60) > 100, "playing: the play button did not change")
    check(playing.differing(stopped, 240, 60, 80, 60) == 0, "playing: the record button changed")

    # Pan mode: the (0, 0) button's picture changed, the mute/solo button's not.
    check(panfail.differing(stopped, 0, 62, 80, 56) > 100, "pan: the (0, 0) button did not change")
    check(panfail.differing(stopped, 80, 62, 80, 56) == 0, "pan: the (1, 0) button changed")
    # The failed cell (2, 2) in the missing-content colour; (2, 1) still playing.
    check(near(panfail.at(235, 181), missing_colour), "fail: (2, 2) not in the missing colour: %r" % (panfail.at(235, 181),))
    check(near(panfail.at(235, 125), playing_colour), "fail: (2, 1) lost the playing colour")

    # Splash: the pak's picture fitted into the box (0, 60, 640, 792) less a
    # pixel each side, centred, the box's colour in the margins.
    picture = read_png(splash_path)
    pw, ph = picture[0], picture[1]
    area = (1, 61, 638, 790)
    scale = min(area[2] / pw, area[3] / ph)
    dw, dh = int(pw * scale), int(ph * scale)
    dx, dy = area[0] + (area[2] - dw) // 2, area[1] + (area[3] - dh) // 2
    corner = picture[3][0][0:3]
    check(near(splash.at(0, 400), splash_fill), "splash: the box's first column is not its colour")
    if dx > area[0]:
        check(near(splash.at(dx - 1, 400), splash_fill), "splash: the margin left of the picture is not the box colour")
    check(near(splash.at(dx + 1, dy + 1), tuple(corner), 12),
          "splash: the picture's corner is not at %d, %d: %r" % (dx, dy, splash.at(dx + 1, dy + 1)))
    check(near(splash.at(dx + dw // 2, 58), background, 12), "splash: the picture reaches above the box")
    # The grid's buttons are hidden under the splash: (0, 0) shows the picture.
    check(splash.differing(stopped, 0, 62, 80, 56) > 1000, "splash: the button cells still show")

    # The play time moved on within 1.5 s of playing.
    check(playing.differing(stopped, 236, 6, 164, 48) > 10, "playing: the play time still reads as stopped")

    keys = Picture(os.path.join(folder, "keys.png"))
    levels = Picture(os.path.join(folder, "levels.png"))
    hold = Picture(os.path.join(folder, "hold.png"))
    lock = rgb(skin_value(skin, "ui", "focuslockcol"))
    bar = rgb(skin_value(skin, "colours", "volbarfillc"))
    queued = rgb(skin_value(skin, "draw", "barc-loop"))
    # Cell (5, 6) is at 400, 400; the frame lies two pixels outside it, in the
    # tool-target colour (the trigger tool acts on content cells).
    target = rgb(skin_value(skin, "ui", "macrotargcol"))
    check(near(keys.at(440, 398), target), "keys: no selection frame above (5, 6): %r" % (keys.at(440, 398),))
    check(not near(keys.at(40, 58), focus), "keys: the frame is still on (0, 0)")
    # The trigger tool: the tools switch (7, 13) at 560, 792 changed and framed.
    check(keys.differing(stopped, 560, 794, 80, 52) > 100, "keys: the tools switch did not change")
    check(keys.count(556, 786, 88, 8, lock, 40) > 20, "keys: no frame around the tool's switch")
    # Closing the splash ended pan mode: the (0, 0) button shows volume again.
    check(keys.differing(stopped, 0, 62, 80, 56) == 0, "keys: the (0, 0) button still shows pan")
    # Levels: a bar in every track's level cell, the frame on (0, 3), the slider at the bottom.
    check(stopped.count(0, 120, 80, 672, bar, 30) == 0, "stopped: level bars without a level cell selected")
    check(levels.count(0, 120, 80, 672, bar, 30) > 12 * 40, "levels: no level bars")
    check(near(levels.at(40, 230), focus), "levels: no selection frame above (0, 3)")
    check(levels.differing(stopped, 0, 880, 640, 40) > 500, "levels: no level slider at the bottom")
    # The hold queued (2, 1): its indicator in the queued colour, selected.
    check(near(hold.at(200, 168), queued, 10), "hold: (2, 1) is not queued: %r" % (hold.at(200, 168),))
    check(near(keys.at(200, 168), content_mark, 10), "keys: (2, 1) was queued before the hold")

    if os.path.exists(os.path.join(folder, "xkeys.png")):
        xkeys = Picture(os.path.join(folder, "xkeys.png"))
        check(xkeys.differing(stopped, 0, 62, 80, 56) > 100, "xkeys: the (0, 0) button did not switch to pan")
        check(near(xkeys.at(120, 174), focus), "xkeys: no selection frame above (1, 2): %r" % (xkeys.at(120, 174),))
        check(not near(xkeys.at(40, 58), focus), "xkeys: the frame is still on (0, 0)")

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
