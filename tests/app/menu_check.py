#!/usr/bin/env python3
"""Drives the desktop program's menus as a user would, under a virtual
display (xdotool): the File menu opens from the menu bar, New shows the
template selector (a user's ZIP archive among its headings) and "Simple file"
makes an untitled document, Save As (Ctrl+Shift+S) writes it through JUCE's own file
chooser, and the written file opens again in a new start.

usage: menu_check.py GEMVANE_APP
Screenshots are left in the working folder."""
import os
import shutil
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x_session import (BLUE, LOGO_GREY, PANEL, Session, check, failures, network_frame, new_windows,  # noqa: E402
                       run_on_own_display, xdo)


def area_top(image, x, y, w, h):
    """The first row of the document area (below title and menu bars), found by its colour."""
    cx = x + w // 2
    yy = y + 8  # inside the title bar, past the window's frame
    return next((row for row in range(yy, y + h) if image.rgb(cx, row) in (BLUE, LOGO_GREY, PANEL)), None)


def scenario_menus(app, work):
    s = Session(app, os.path.join(work, "home"))
    docs = os.path.join(s.home, "Documents")
    os.makedirs(docs, exist_ok=True)
    found = s.start()
    check(len(found) == 1, "one window opens")
    if not found:
        return
    window = found[0]
    x, y, w, h = s.geometry(window)
    # A loaded display paints late: the bar's area, waited for with a bound.
    deadline = time.time() + 15
    image = s.shot()
    while area_top(image, x, y, w, h) is None and time.time() < deadline:
        time.sleep(0.3)
        image = s.shot()
    image.write_png("menus_start.png", (x, y, x + w, y + h))
    top = area_top(image, x, y, w, h)
    check(top is not None and top > y + 20, "a menu bar sits above the document area (area at %s)" % top)
    if top is None:
        return
    bar = top - 12  # the middle of the menu bar
    check(image.rgb(x + w // 2, bar) not in (BLUE, PANEL), "the bar is drawn (%s)" % (image.rgb(x + w // 2, bar),))

    # Open File and take New (its first item).
    known = s.windows()
    xdo("mousemove", str(x + 18), str(bar), "click", "1")
    popup = new_windows(s, known)
    check(len(popup) == 1, "File opens one popup menu (%d)" % len(popup))
    if not popup:
        return
    px, py, pw, ph = s.geometry(popup[0])
    shot = s.shot()
    shot.write_png("menus_file_open.png", (x, y, max(x + w, px + pw), max(y + h, py + ph)))
    check(ph >= 4 * 18, "the File menu holds New, Open..., Import and Exit (%d px high)" % ph)
    # A user's template archive in a sub-folder of the templates folder.
    templates = os.path.join(docs, "quenvar", "gemvane", "templates", "mine")
    os.makedirs(templates, exist_ok=True)
    with zipfile.ZipFile(os.path.join(templates, "X.ZIP"), "w") as z:
        z.writestr("songs/first.gemvane", "not loaded here")
        z.writestr("readme.txt", "not a template")
    known = [wid for wid in s.windows() if wid not in popup]
    xdo("mousemove", str(px + 30), str(py + 14), "click", "1")
    selector = new_windows(s, known)
    check(len(selector) == 1, "New shows the template selector (%d)" % len(selector))
    if not selector:
        return
    title = s.name(selector[0])
    check(title == "Select Template from which to create your new file...", "the selector's title (%r)" % title)
    sx, sy, sw, sh = s.geometry(selector[0])

    def tree_of(shot):
        """The tree's top and whether each visible row holds text (rows of 20 pixels)."""
        tree_top = next((row for row in range(sy, sy + sh) if shot.rgb(sx + sw // 2, row) == (0xFF, 0xFF, 0xFF)), None)
        if tree_top is None:
            return None, []
        visible = (sy + sh - 8 - tree_top) // 20
        return tree_top, [any(sum(shot.rgb(xx, tree_top + 20 * r + 10)) < 200 for xx in range(sx + 20, sx + 200))
                          for r in range(visible)]

    # The selector fills its tree after it shows: waited for with a bound.
    deadline = time.time() + 15
    shot = s.shot()
    while time.time() < deadline:
        tree_top, rows = tree_of(shot)
        if tree_top is not None and len(rows) > 14 and all(rows):
            break
        time.sleep(0.3)
        shot = s.shot()
    shot.write_png("menus_template.png", (sx, sy, sx + sw, sy + sh))
    check(shot.rgb(sx + 3, sy + sh - 3) == (0x99, 0xCC, 0xFF), "the selector's ground (%s)" % (shot.rgb(sx + 3, sy + sh - 3),))
    # The tree's first row is "Built-in", the second "Simple file" (rows of 20 pixels).
    tree_top, rows = tree_of(shot)
    check(tree_top is not None, "the tree is drawn in white")
    if tree_top is None:
        return
    # Built-in, the standard templates and the content packs fill the tree; the user's archive comes last.
    visible = len(rows)
    check(visible > 14 and all(rows), "rows of text down the whole tree (%s)" % rows)
    xdo("mousemove", str(sx + sw // 2), str(tree_top + 10), "click", "1")  # "Built-in": nothing chosen
    time.sleep(1.0)
    check(selector[0] in s.windows(), "a heading keeps the selector open")
    # End selects the tree's last item, the user's template, and scrolls to it.
    tint = lambda im, r: im.rgb(sx + sw - 40, tree_top + 20 * r + 10)
    xdo("key", "End")
    deadline = time.time() + 10
    while True:
        time.sleep(0.3)
        shot = s.shot()
        last = max((r for r in range(visible) if any(sum(shot.rgb(xx, tree_top + 20 * r + 10)) < 200
                                                    for xx in range(sx + 20, sx + 200))), default=None)
        if (last is not None and tint(shot, last) != (0xFF, 0xFF, 0xFF)) or time.time() > deadline:
            break
    shot.write_png("menus_template_end.png", (sx, sy, sx + sw, sy + sh))
    check(last is not None and tint(shot, last) != (0xFF, 0xFF, 0xFF), "the last row, selected by End, ends the tree")
    xdo("key", "Home")
    time.sleep(0.5)
    xdo("mousemove", str(sx + sw // 2), str(tree_top + 30), "click", "1")  # "Simple file"
    # A loaded machine (a sanitizer build beside other tests) can take seconds
    # to close the dialog and show the panel: wait for both, then check.
    deadline = time.time() + 20
    while True:
        time.sleep(0.5)
        image = s.shot()
        shown = network_frame(image, x, y, w, h) is not None
        if (len(s.windows()) == 1 and shown) or time.time() > deadline:
            break
    check(len(s.windows()) == 1, "the menu and the selector closed")
    image.write_png("menus_new.png", (x, y, x + w, y + h))
    check(network_frame(image, x, y, w, h) is not None, "New shows a document panel (its network view)")

    # Save As through the keyboard: JUCE's chooser; type a full path and Return.
    target = os.path.join(docs, "saved.sylbrin")
    known = s.windows()
    chooser = []
    for _ in range(2):  # once more when a loaded machine lost the click or the key
        xdo("mousemove", str(x + w // 2), str(top + 48), "click", "1")  # the transport strip takes the focus
        time.sleep(0.5)
        xdo("key", "ctrl+shift+s")
        chooser = new_windows(s, known)
        if chooser:
            break
    check(len(chooser) == 1, "Save As shows a file chooser (%d)" % len(chooser))
    if chooser:
        cx, cy, cw, ch = s.geometry(chooser[0])
        s.shot().write_png("menus_save_as.png", (cx, cy, cx + cw, cy + ch))
        # No window manager gives the chooser the focus: click into its file name box.
        xdo("mousemove", str(cx + cw // 2), str(cy + ch - 64), "click", "--repeat", "3", "1")
        xdo("key", "ctrl+a", "BackSpace")
        xdo("type", "--delay", "20", target)
        xdo("key", "Return")  # takes the typed folder and keeps the name
        time.sleep(1.0)
        xdo("mousemove", str(cx + cw - 55), str(cy + ch - 24), "click", "1")  # Save
        deadline = time.time() + 20
        while time.time() < deadline and not os.path.isfile(target):
            time.sleep(0.3)
    check(os.path.isfile(target), "Save As wrote %s" % target)
    image = s.shot()
    image.write_png("menus_saved.png", (x, y, x + w, y + h))
    code = s.close_by_button(window)
    check(code == 0, "clean exit after saving (%s)" % code)
    if not os.path.isfile(target):
        return

    # The written file opens again.
    found = s.start(target)
    check(len(found) == 1, "the program starts with the saved file")
    if not found:
        return
    window = found[0]
    x, y, w, h = s.geometry(window)
    deadline = time.time() + 20
    image = s.shot()
    while network_frame(image, x, y, w, h) is None and time.time() < deadline:
        time.sleep(0.3)
        image = s.shot()
    image.write_png("menus_reloaded.png", (x, y, x + w, y + h))
    check(network_frame(image, x, y, w, h) is not None, "the saved file shows in its panel (its network view)")
    check(s.close_by_button(window) == 0, "clean exit after reloading")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--inner":
        work = tempfile.mkdtemp(prefix="gemvane_menus_")
        try:
            scenario_menus(os.path.abspath(sys.argv[2]), work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        return 1 if failures else 0
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    return run_on_own_display("1920x1080", [sys.executable, os.path.abspath(__file__), "--inner", sys.argv[1]])


if __name__ == "__main__":
    sys.exit(main())
