#!/usr/bin/env python3
"""Checks the mixer window's snapshots of what lies over the grid, at known
points (built-in 640 x 920 skin, default mix).

fx set (the main FX cell, empty in the default mix):
  fxlist.png      its tap opened the effect list (grid mode 2): the option
                  entry, the first preset selected, the grid hidden;
  fxchosen.png    a preset clicked and chosen: the list closed, the cell's
                  effect title shows it;
  fxdialog.png    the tap on the filled cell: the cell effects dialog over
                  the mixer with the effect's name and only "FX Disable";
  fxdisabled.png  "FX Disable" clicked: the dialog closed, the title faded;
  fxenable.png    opened again: only "FX Enable";
  fxescape.png    Escape: closed with the title as it was.
vis set (a playing mix):
  vis_wave.png, vis_horizon.png  a line across the width about mid-height;
  vis_vortex.png .. vis_vortex4.png  ink about the centre (the first only there);
  vis_shades.png  one light shade, every channel at least 127;
  vis_message.png the message in centred rows, the current word green;
  vis_none.png    "None": the grid is back;
  vis_long.png    the left icon held (real X press) past the long press:
                  the "New mix?" question over the visualiser;
  vis_long_esc.png  the question answered with Escape: the visualiser stays;
  vis_short.png   the left icon clicked: the visualiser closed, the main menu open.
Every visualiser covers the grid and draws its two icons (the close tile
with its cross, the settings tile with its sliders).
cmd set (the main menu's commands):
  cmd_weblinks.png  the web-links popup: seven rows, the first selected;
  cmd_group.png     its group heading clicked: the group's five rows;
  cmd_grid.png      Escape twice: the grid is back;
  cmd_export.png    the export selector: its entries, nothing after them;
  cmd_short.png     the short-message export: a question (two buttons);
  cmd_clip.png      the clipboard export: a message (one button);
  cmd_after.png     the message confirmed: the grid as before.
tools set (the grid's two menus, keys as real X keys; their entries as the
tool logged them in overlay.log):
  tools_grid.png    the grid after a click on it (its content dialog dismissed);
  tools_list.png    the tools key ('9'): six entries, the first selected,
                    the cancel button in place of the menu and settings;
  tools_esc.png     Escape: the grid is back;
  tools_clear.png   the clear button: four entries, the first selected;
  tools_after.png   Escape: the grid is back.
open set (the default mix; the user's pak holds "Effects", a mix with a
delay on the mix, a reverb on track 0, a bypassed delay on track 1 and a
bypassed reverb on track 2):
  open_grid.png     the default mix: every FX title "empty" on its grey face;
  open_list.png     Open (command 2): the mix list over the grid, its option
                    row, then "Effects" in the user's colours;
  open_esc.png      Escape: the grid is back with its track titles;
  open_mix.png      Open again, Down and Return: "Effects" opened: the delay's
                    and the reverb's faces and names, the bypassed two faded,
                    the other slots still "empty".

usage: check_mixer_overlays.py fx|vis|cmd|tools|open FOLDER"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_mixer_snapshots import Picture, near  # noqa: E402

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def brightness(rgb):
    return sum(rgb)


def ink_box(picture, box, is_ink):
    """Bounds and count of the ink pixels in the box: (left, top, right, bottom, count)."""
    x0, y0, w, h = box
    left, top, right, bottom, count = 1 << 30, 1 << 30, -1, -1, 0
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            if is_ink(picture.at(x, y)):
                left, right = min(left, x), max(right, x)
                top, bottom = min(top, y), max(bottom, y)
                count += 1
    return left, top, right, bottom, count


def check_fx(folder):
    shot = {name: Picture(os.path.join(folder, name + ".png"))
            for name in ("fxlist", "fxchosen", "fxdialog", "fxdisabled", "fxenable", "fxescape")}
    background = shot["fxchosen"].at(320, 600)
    title = (560, 60, 80, 60)  # the main FX cell with its effect title

    # The effect list over the grid: light rows, the option entry, then the
    # first preset selected (dark), the cancel button in place of the menu button.
    lst = shot["fxlist"]
    check(near(lst.at(320, 600), (244, 244, 240), 12), "list: no list background: %r" % (lst.at(320, 600),))
    check(brightness(lst.at(600, 83)) > 600, "list: the option row is not light")
    check(brightness(lst.at(600, 131)) < 150, "list: the first preset is not selected: %r" % (lst.at(600, 131),))
    check(lst.differing(shot["fxchosen"], 160, 120, 80, 56) > 2000, "list: the grid still shows under it")
    check(lst.differing(shot["fxchosen"], 0, 0, 115, 56) > 500, "list: the menu button is not replaced by cancel")

    # Chosen: the list closed, the title shows an effect where the empty cell was.
    chosen = shot["fxchosen"]
    check(brightness(background) < 100, "chosen: the list is still open")
    check(chosen.differing(shot["fxescape"], 0, 120, 540, 680) == 0, "chosen: the grid changed under the dialog")
    check(not near(chosen.at(600, 90), (210, 213, 215), 4), "chosen: the title still shows an empty cell")

    # The dialog: its light blue panel, the effect's name in white on the
    # title bar, the disable button's white square (not the enable triangle)
    # and its dark caption.
    dialog = shot["fxdialog"]
    panel = dialog.at(20, 700)
    check(panel[2] > 200 and panel[0] < 190, "dialog: no panel colour at the left edge: %r" % (panel,))
    check(dialog.count(430, 20, 190, 50, WHITE, 40) > 100, "dialog: no title text")
    check(near(dialog.at(286, 746), WHITE), "dialog: no stop square")
    check(not near(dialog.at(362, 710), WHITE), "dialog: the enable triangle shows")
    check(dialog.count(195, 795, 250, 50, (0x33, 0x33, 0x33), 60) > 50, "dialog: no caption")

    # Disable: the dialog closed, the same title now faded.
    disabled = shot["fxdisabled"]
    check(near(disabled.at(20, 700), background), "disabled: the dialog did not close")
    check(brightness(disabled.at(600, 90)) < 0.6 * brightness(chosen.at(600, 90)),
          "disabled: the title is not faded: %r against %r" % (disabled.at(600, 90), chosen.at(600, 90)))

    # Opened again: the enable triangle, not the square.
    enable = shot["fxenable"]
    check(near(enable.at(362, 710), WHITE), "enable: no enable triangle")
    check(not near(enable.at(286, 746), WHITE), "enable: the stop square shows")

    # Escape: closed, nothing changed.
    escape = shot["fxescape"]
    check(near(escape.at(20, 700), background), "escape: the dialog did not close")
    check(escape.differing(disabled, *title) == 0, "escape: the effect's state changed")


def check_vis(folder):
    shot = {name: Picture(os.path.join(folder, "vis_" + name + ".png"))
            for name in ("wave", "vortex", "shades", "horizon", "message", "none", "long", "long_esc", "short")}
    dark = lambda rgb: brightness(rgb) < 40  # noqa: E731

    for name in ("wave", "vortex", "shades", "horizon", "message", "long_esc"):
        pic = shot[name]
        # The grid is covered: the first content cell and the level cells.
        check(pic.differing(shot["none"], 160, 120, 80, 56) > 2000, "%s: the grid shows" % name)
        # The icons: the close tile at the left with its white cross (centre
        # and arm ends on the glyph, the tile's face beside it), the same
        # tile at the right with the settings' white sliders.
        check(near(pic.at(20, 50), (24, 30, 36), 12), "%s: no close icon: %r" % (name, pic.at(20, 50)))
        check(all(min(pic.at(x, y)) > 200 for x, y in ((50, 50), (36, 36), (64, 64), (36, 64), (64, 36))),
              "%s: no cross on the close icon" % name)
        check(near(pic.at(560, 90), (24, 30, 36), 12), "%s: no settings tile: %r" % (name, pic.at(560, 90)))
        check(pic.count(565, 30, 50, 40, (255, 255, 255), 60) > 30, "%s: no sliders on the settings icon" % name)

    # Wave and Horizon: a line across the whole width about the middle, the
    # rest black; each column has ink within 160 px of mid-height.
    for name in ("wave", "horizon"):
        pic = shot[name]
        check(near(pic.at(320, 880), BLACK, 4), "%s: no black background" % name)
        for x in range(8, 632, 48):
            check(any(not near(pic.at(x, y), BLACK, 6) for y in range(300, 620)), "%s: no line at x %d" % (name, x))
    # Vortex (four frames half a second apart, each after fresh audio and
    # frames; the drifting colour may pass near black): ink about the centre.
    # Only the first, a few frames after the switch, still has black at the
    # sides of the middle band: later the trail of a loud mix reaches them.
    inked = 0
    for name in ("vortex", "vortex2", "vortex3", "vortex4"):
        vortex = Picture(os.path.join(folder, "vis_" + name + ".png"))
        inked += ink_box(vortex, (160, 300, 320, 320), lambda c: not near(c, BLACK, 6))[4]
        if name == "vortex":
            # Mostly black strips at the sides of the middle band (particles
            # and the loudest lines may cross them).
            side = [(x, y) for y in range(300, 620, 4) for x in list(range(0, 40, 4)) + list(range(600, 640, 4))]
            black = sum(1 for x, y in side if near(vortex.at(x, y), BLACK, 6))
            check(black * 10 >= len(side) * 3, "%s: ink at the sides (%d of %d black)" % (name, black, len(side)))
    check(inked > 20, "vortex: nothing about the centre")
    # Shades: most of the screen one shade, each channel at least 127.
    shades = shot["shades"]
    samples = [shades.at(x, y) for y in range(140, 800, 40) for x in range(20, 620, 40)]
    shade = max(set(samples), key=samples.count)
    check(samples.count(shade) > len(samples) * 3 // 4, "shades: no single shade")
    check(min(shade) >= 127, "shades: a channel below 127: %r" % (shade,))
    # Message: white rows with a green current word, inside the 40 px
    # margins, centred on the screen.
    message = shot["message"]
    area = (0, 380, 640, 160)  # the rows about the middle (particles may fly elsewhere)
    green = ink_box(message, area, lambda c: c[1] > 200 and c[0] < 60 and c[2] < 60)
    white = ink_box(message, area, lambda c: min(c) > 215)
    check(green[4] > 20, "message: no green word")
    check(white[4] > 200, "message: no white words")
    check(white[3] - white[1] > 40, "message: a wide line is not wrapped into rows")
    left, right = min(green[0], white[0]), max(green[2], white[2])
    check(left >= 38 and right <= 602, "message: text outside the margins: %d..%d" % (left, right))
    check(abs((left + right) / 2 - 320) < 20, "message: rows not centred: %d..%d" % (left, right))
    check(abs((white[1] + white[3]) / 2 - 460) < 40, "message: not about the middle")
    # None: the grid is back with its top buttons.
    none = shot["none"]
    check(not dark(none.at(235, 125)), "none: the grid did not come back")
    check(none.count(0, 0, 115, 56, (16, 20, 24), 10) < 3000, "none: no menu button")
    # The long press: the question on its light panel, its text and its
    # orange question mark.
    long = shot["long"]
    check(brightness(long.at(320, 600)) > 600, "long: no question panel")
    check(long.count(20, 170, 160, 40, (0x33, 0x33, 0x33), 60) > 100, "long: no \"New mix?\" text")
    check(near(long.at(536, 190), (224, 112, 32), 30), "long: no question mark")
    # The click: the visualiser stops and the main menu opens (its Open button's face).
    short = shot["short"]
    check(not dark(short.at(235, 125)), "short: the visualiser did not close")
    check(short.count(228, 120, 184, 150, (0xF0, 0xF0, 0xF0), 30) > 184 * 150 // 2, "short: the main menu is not open")


def check_cmd(folder):
    shot = {name: Picture(os.path.join(folder, "cmd_" + name + ".png"))
            for name in ("weblinks", "group", "grid", "export", "short", "clip", "after")}
    grid = shot["grid"]
    orange = (225, 110, 35)

    def text_rows(picture):
        # Rows of 60 pixels from y 95: a row is there when it holds dark text
        # or is the selected (dark) row.
        count = 0
        for top in range(95, 875, 60):
            dark_text = ink_box(picture, (5, top + 15, 500, 30), lambda c: brightness(c) < 300)[4]
            selected = brightness(picture.at(600, top + 30)) < 150
            if not (dark_text > 30 or selected):
                break
            count += 1
        return count

    for name, rows in (("weblinks", 7), ("group", 5)):
        popup = shot[name]
        check(popup.differing(grid, 160, 120, 80, 56) > 2000, "%s: the grid still shows" % name)
        check(brightness(popup.at(600, 125)) < 150, "%s: the first row is not selected" % name)
        check(text_rows(popup) == rows, "%s: %d rows, not %d" % (name, text_rows(popup), rows))
    check(shot["weblinks"].differing(shot["group"], 5, 160, 470, 60) > 200, "group: the rows did not change")
    export = shot["export"]
    check(text_rows(export) in (3, 4), "export: %d entries" % text_rows(export))
    check(shot["after"].differing(grid, 0, 120, 540, 680) == 0, "after: the grid is not back")
    short, clip = shot["short"], shot["clip"]
    check(short.count(450, 150, 170, 140, orange, 50) > 2000, "short: no question icon")
    check(short.count(120, 8, 88, 80, orange, 60) > 100, "short: no second button")
    check(clip.count(450, 150, 170, 140, orange, 50) > 2000, "clip: no information icon")
    check(clip.count(120, 8, 88, 80, orange, 60) == 0, "clip: a second button shows")
    check(clip.differing(short, 20, 170, 440, 100) > 200, "clip: the same heading as the question")


def check_tools(folder):
    shot = {name: Picture(os.path.join(folder, "tools_" + name + ".png"))
            for name in ("grid", "list", "esc", "clear", "after")}
    grid = shot["grid"]

    # What the menus held, as the tool logged them ("mode N entries=E selected=S").
    with open(os.path.join(folder, "overlay.log")) as fh:
        tops = [dict(f.split("=", 1) for f in line.split()[2:] if "=" in f)
                for line in fh if line.startswith("mode ")]
    check(len(tops) == 2, "two menus logged, not %d" % len(tops))
    for (name, rows), top in zip((("list", 6), ("clear", 4)), tops):
        check(top.get("entries") == str(rows) and top.get("selected") == "0",
              "%s: %s entries with %s selected, not %d with the first" % (name, top.get("entries"),
                                                                         top.get("selected"), rows))
    for name in ("list", "clear"):
        menu = shot[name]
        # The first row selected: its colours swapped, dark across the row's right end.
        check(brightness(menu.at(600, 83)) < 300, "%s: the first row is not shown selected" % name)
        check(menu.differing(grid, 160, 120, 80, 56) > 2000, "%s: the grid still shows" % name)
        check(menu.differing(grid, 5, 5, 105, 48) > 500, "%s: no cancel button in place of the menu button" % name)
        check(brightness(menu.at(170, 30)) < 100, "%s: the settings button still shows" % name)
    for name in ("esc", "after"):
        check(shot[name].differing(grid, 0, 120, 540, 680) < 200, "%s: the grid is not back" % name)
        check(brightness(shot[name].at(170, 30)) > 600, "%s: no settings button" % name)


def check_open(folder):
    shot = {name: Picture(os.path.join(folder, "open_" + name + ".png")) for name in ("grid", "list", "esc", "mix")}
    grid, mix = shot["grid"], shot["mix"]
    empty_face = (210, 213, 215)

    def title_top(slot):
        return 60 if slot == 0 else 116 + (slot - 1) * 56

    def label_ink(picture, slot):
        return picture.count(561, title_top(slot), 70, 22, WHITE, 40)

    for slot in range(13):
        check(near(grid.at(600, title_top(slot) + 35), empty_face, 8), "grid: FX slot %d is not empty" % slot)
        check(label_ink(grid, slot) > 20, "grid: FX slot %d has no \"empty\" title" % slot)

    # The list: light rows over the grid, the option row, then the user's mix
    # in the user's colours (not the plain list background).
    lst = shot["list"]
    check(near(lst.at(320, 600), (244, 244, 240), 12), "list: no list over the grid: %r" % (lst.at(320, 600),))
    check(lst.differing(grid, 160, 120, 80, 56) > 2000, "list: the grid shows under it")
    check(near(lst.at(600, 131), (0xd2, 0xd8, 0xd4), 10), "list: the user's mix row is not second: %r" % (lst.at(600, 131),))
    check(ink_box(lst, (5, 116, 200, 30), lambda c: brightness(c) < 400)[4] > 30, "list: the user's mix has no name")

    # Escape: the grid with its track titles, no list.
    esc = shot["esc"]
    check(brightness(esc.at(320, 600)) < 100, "esc: the list is still open")
    for track in range(12):
        top = 116 + track * 56
        check(esc.count(0, top + 10, 80, 36, WHITE, 60) > 20, "esc: no title for track %d" % track)

    # Opened: the mix's effects by name, the bypassed ones faded.
    delay, reverb = mix.at(600, 95), mix.at(600, 151)
    check(delay[2] > delay[0] + 30 and delay[2] > 200, "mix: the mix's delay face is missing: %r" % (delay,))
    check(reverb[0] > reverb[1] + 10 and reverb[2] > reverb[1] + 20, "mix: track 0's reverb face is missing: %r" % (reverb,))
    check(label_ink(mix, 0) > 20 and label_ink(mix, 1) > 20, "mix: the effect names are missing")
    check(mix.differing(grid, 561, 60, 70, 22) > 20 and mix.differing(grid, 561, 116, 70, 22) > 20,
          "mix: the titles still read \"empty\"")
    for slot, bright in ((2, delay), (3, reverb)):
        face = mix.at(600, title_top(slot) + 35)
        check(brightness(face) < 0.5 * brightness(bright), "mix: bypassed slot %d is not faded: %r" % (slot, face))
        check(label_ink(mix, slot) == 0, "mix: bypassed slot %d has a bright title" % slot)
    for slot in range(4, 13):
        check(near(mix.at(600, title_top(slot) + 35), empty_face, 8), "mix: FX slot %d is not empty" % slot)


def main():
    which, folder = sys.argv[1:3]
    {"fx": check_fx, "vis": check_vis, "cmd": check_cmd, "tools": check_tools, "open": check_open}[which](folder)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
