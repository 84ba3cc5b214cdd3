#!/usr/bin/env python3
"""Drives the desktop program's menus as a user would, under a virtual
display (xdotool): the File menu opens from the menu bar, New shows the
template selector (a user's ZIP archive among its headings) and "Simple file"
makes an untitled document, Save As (Ctrl+Shift+S) writes it through JUCE's own file
chooser, and the written file opens again in a new start. Then, over an open
document, a menu and a table chooser closed with Escape and with a choice
leave nothing of themselves painted: what they covered shows as it did before.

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
                       run_on_own_display, wait_frame, xdo)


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


SEED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "archives", "gemvane_seed",
                    "quenvar", "brevlin", "paks", "KX_Gemvane_Seed", "ambient.gemvane")


def differs(a, b):
    """Colours apart by more than a repaint's anti-aliasing at a region's edge moves them."""
    return max(abs(u - v) for u, v in zip(a, b)) > 40


def covered_points(box, keep_out):
    """Points every 6 pixels inside box (x, y, w, h), outside the keep_out boxes."""
    bx, by, bw, bh = box
    return [(px, py) for px in range(bx + 1, bx + bw - 1, 6) for py in range(by + 1, by + bh - 1, 6)
            if not any(kx <= px < kx + kw and ky <= py < ky + kh for kx, ky, kw, kh in keep_out)]


def scenario_closed_popups(app, work):
    """A popup closed over the document view: the menu bar's File menu and the
    table's voice type chooser, each closed with Escape and with a choice that
    changes nothing shown. Once the popup window is gone, what it covered is
    compared with the screen before it opened, waited for with a bound. The
    same for a chooser of a hosted widget tree (the synth node's sound
    editor) and for that editor closed."""
    s = Session(app, os.path.join(work, "home"))
    document = os.path.join(work, "ambient.gemvane")
    shutil.copy(SEED, document)
    found = s.start(document)
    check(len(found) == 1, "one window with the document (%d)" % len(found))
    if not found:
        return
    window = found[0]
    x, y, w, h = s.geometry(window)
    rest = (str(x + w // 2 + 200), str(y + 12))  # the title bar: hovering there changes nothing
    xdo("mousemove", *rest)
    image, _ = wait_frame(s, x, y, w, h)
    check(network_frame(image, x, y, w, h) is not None, "the document shows in its panel")
    top = area_top(image, x, y, w, h)
    if top is None or network_frame(image, x, y, w, h) is None:
        s.close_by_button(window)
        return
    bar = top - 12
    # The voice type cell of the table's second row, below the network view:
    # the header row, then rows of 22 pixels.
    _, fy, _, fh = network_frame(image, x, y, w, h)
    row2 = fy + fh + 62
    cases = [
        # name, where to click to open, the opener's box (its focus ring may
        # change), how to close: a key or a point in the popup (dx, dy from its corner)
        ("File menu, Escape", (x + 18, bar), None, "Escape"),
        ("Options menu, a choice (Check for Update when Gemvane Starts)", (x + 282, bar), None, (60, 13)),
        ("voice type chooser, Escape", (x + 725, row2), (x + 636, row2 - 14, 108, 28), "Escape"),
        ("voice type chooser, the chosen item again", (x + 725, row2), (x + 636, row2 - 14, 108, 28), (40, 30)),
    ]
    for name, opener, opener_box, close in cases:
        xdo("mousemove", *rest)
        time.sleep(0.5)
        ref = s.shot()
        known = s.windows()
        xdo("mousemove", str(opener[0]), str(opener[1]), "click", "1")
        popup = new_windows(s, known)
        check(len(popup) == 1, "%s: the popup opens (%d)" % (name, len(popup)))
        if not popup:
            continue
        box = s.geometry(popup[0])
        s.shot().write_png("menus_popup_open_%d.png" % cases.index((name, opener, opener_box, close)),
                           (x, y, x + w, y + h))
        if isinstance(close, str):
            xdo("key", close)
        else:
            xdo("mousemove", str(box[0] + close[0]), str(box[1] + close[1]), "click", "1")
        deadline = time.time() + 10
        while popup[0] in s.windows() and time.time() < deadline:
            time.sleep(0.05)
        check(popup[0] not in s.windows(), "%s: the popup closes" % name)
        xdo("mousemove", *rest)
        points = covered_points(box, [opener_box] if opener_box else [])
        stale = lambda im: [p for p in points if differs(im.rgb(*p), ref.rgb(*p))]
        image = s.shot()
        at_once = len(stale(image))
        # The program repaints what the popup covered on its own: waited for, bounded.
        deadline = time.time() + 10
        while stale(image) and time.time() < deadline:
            time.sleep(0.2)
            image = s.shot()
        left = stale(image)
        image.write_png("menus_popup_closed_%d.png" % cases.index((name, opener, opener_box, close)),
                        (x, y, x + w, y + h))
        check(not left, "%s: what it covered shows as before (%d of %d points differ%s; %d right after it closed)"
              % (name, len(left), len(points), "".join(" %s %s, was %s" % (p, image.rgb(*p), ref.rgb(*p))
                                                      for p in left[:3]), at_once))
    # The synth node's sound editor (a hosted widget tree over the view's
    # right half), its tone chooser opened and closed with Escape, then the
    # editor closed with its cancel button: the tree and then the network
    # view show again as they were.
    def wait_shot(ready, timeout=10):
        image = s.shot()
        deadline = time.time() + timeout
        while not ready(image) and time.time() < deadline:
            time.sleep(0.2)
            image = s.shot()
        return image

    xdo("mousemove", *rest)
    time.sleep(0.5)
    view = s.shot()
    vx, vy, vw, vh = network_frame(view, x, y, w, h)
    half, row = vw // 2, vh / 16.0
    right = (vx + half + 4, vy + 4, vw - half - 8, vh - 8)
    points = covered_points(right, [])
    stale = lambda im, was: [p for p in points if differs(im.rgb(*p), was.rgb(*p))]
    xdo("mousemove", str(vx + half + int(vw / 12)), str(vy + int(row / 2)), "click", "1")
    xdo("mousemove", *rest)
    editor = wait_shot(lambda im: len(stale(im, view)) > len(points) // 2)
    check(len(stale(editor, view)) > len(points) // 2, "a synth node opens its sound editor over the right half")
    time.sleep(1.0)  # the editor settles (its first paints)
    editor = s.shot()
    editor.write_png("menus_sound_editor.png", (x, y, x + w, y + h))
    for name, opener, close in [("the sound editor's tone chooser", (vx + 782, vy + 168), ("key", "Escape")),
                                ("the sound editor", None, ("click", vx + 656, vy + 14))]:
        was = editor if opener else view
        if opener:
            xdo("mousemove", str(opener[0]), str(opener[1]), "click", "1")
            xdo("mousemove", *rest)
            shown = wait_shot(lambda im: len(stale(im, editor)) > len(points) // 4)
            shown.write_png("menus_sound_editor_chooser.png", (x, y, x + w, y + h))
            check(len(stale(shown, editor)) > len(points) // 4, "%s opens" % name)
        if close[0] == "key":
            xdo("key", close[1])
        else:
            xdo("mousemove", str(close[1]), str(close[2]), "click", "1")
            xdo("mousemove", *rest)
        at_once = len(stale(s.shot(), was))
        image = wait_shot(lambda im: not stale(im, was))
        left = stale(image, was)
        image.write_png("menus_sound_editor_closed_%d.png" % (0 if opener else 1), (x, y, x + w, y + h))
        check(not left, "%s closed: what it covered shows as before (%d of %d points differ%s; %d right after the close)"
              % (name, len(left), len(points), "".join(" %s %s, was %s" % (p, image.rgb(*p), was.rgb(*p))
                                                      for p in left[:3]), at_once))
    check(s.close_by_button(window) == 0, "clean exit after the popups")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--inner":
        work = tempfile.mkdtemp(prefix="gemvane_menus_")
        try:
            scenario_menus(os.path.abspath(sys.argv[2]), work)
            scenario_closed_popups(os.path.abspath(sys.argv[2]), work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        return 1 if failures else 0
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    return run_on_own_display("1920x1080", [sys.executable, os.path.abspath(__file__), "--inner", sys.argv[1]])


if __name__ == "__main__":
    sys.exit(main())
