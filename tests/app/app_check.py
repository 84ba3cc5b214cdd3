#!/usr/bin/env python3
"""Runs the desktop program under virtual displays and drives it as a user
would (xdotool clicks, a second start from the shell), checking what a user
sees: the window's size and place, its colours, that a second start opens no
second window, that a link reaches the running program, what the
preferences file holds after a clean exit, and that a document opened from
the command line shows in its panel and plays when its Play button is clicked (what the offline
audio device played is checked for the document's beat), and that its network view rewires the
document by drags and opens a sound editor on a press.

usage: app_check.py GEMVANE_APP
Each scenario runs in its own Xvfb; screenshots are left in the working folder."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x_session import (BLACK, BLUE, LOGO_GREY, PANEL, SPLASH_SECONDS, WHITE, Session, check, failures,  # noqa: E402
                       network_frame, new_windows, run_on_own_display, wait_frame, xdo)

ORDER = ["mru", "colwidths", "timerms", "layoutmode", "autorecordmidi", "checkforupdateatstart",
         "midirecordfolder", "audiodeviceoutput", "audiodeviceinput"]


def values(path):
    root = ET.parse(path).getroot()
    return root, {child.tag: dict(child.attrib) for child in root}


def write_prefs(path, children):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    body = "".join('  <%s %s="%s"/>\n' % (tag, attr, value) for tag, attr, value in children)
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<gemvane>\n%s</gemvane>\n' % body)


def scenario_main(app, work):
    s = Session(app, os.path.join(work, "home"))
    found = s.start(past_splash=False)
    check(len(found) == 1, "one window opens (%d)" % len(found))
    if not found:
        return
    window = found[0]
    check(s.name(window) == "Gemvane", "the window is titled Gemvane (%r)" % s.name(window))
    geo = s.geometry(window)
    check(geo == (320, 180, 1280, 720), "1280 x 720 centred on 1920 x 1080 (%s)" % (geo,))
    image = s.shot()
    x, y, w, h = geo
    image.write_png("app_splash.png", (x, y, x + w, y + h))
    centre = image.rgb(x + w // 2, y + h // 2)
    check(centre not in (BLUE, LOGO_GREY), "the start splash covers the document area (%s)" % (centre,))
    time.sleep(SPLASH_SECONDS)
    image = shot_until(s, lambda im: im.rgb(x + 40, y + h - 40) == LOGO_GREY)  # a loaded display ends it late
    image.write_png("app_main.png", (x, y, x + w, y + h))
    check(image.rgb(x + 40, y + h - 40) == LOGO_GREY, "then the empty document area is 0xf2f2f2 (%s)" % (
        image.rgb(x + 40, y + h - 40),))
    check(image.rgb(x + w // 2, y + h // 2) != LOGO_GREY, "with the logo in the middle (%s)" % (
        image.rgb(x + w // 2, y + h // 2),))
    # A second start hands over a link and ends; the running program puts the
    # share text on the clipboard and no second window opens.
    # Generous bounds: a loaded machine or a sanitizer build starts slowly; a
    # second instance that opened a window of its own would never end.
    code, took = s.run_second("gemvane:///?gmv2AAAA", timeout=60)
    check(code == 0 and took < 30, "a second start exits at once with 0 (code %s, %.1f s)" % (code, took))
    clip = None
    deadline = time.time() + 20
    while time.time() < deadline:
        time.sleep(0.5)
        clip = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, text=True, timeout=10)
        if clip.stdout == "http://gemvane.org/?gmv2AAAA":
            break
    check(clip.stdout == "http://gemvane.org/?gmv2AAAA",
          "the running program got the link as a share text (%r)" % clip.stdout)
    # That text holds no document: the import says so in a message box, and no second main window opens.
    boxes = [b for b in s.wait_windows(2, timeout=20) if b != window]
    check(len(boxes) == 1, "one message box beside the window after the second start (%d)" % len(boxes))
    if boxes:
        bx, by, bw, bh = s.geometry(boxes[0])
        s.shot().write_png("app_import_failed.png", (bx, by, bx + bw, by + bh))
        subprocess.run(["xdotool", "mousemove", str(bx + bw // 2), str(by + bh - 25), "click", "1"], check=True)
        deadline = time.time() + 20
        while time.time() < deadline and len(s.windows()) > 1:
            time.sleep(0.2)
    check(len(s.windows()) == 1, "one window once the message is closed")
    code = s.close_by_button(window)
    check(code == 0, "the close button ends the program with 0 (%s)" % code)
    check(os.path.isfile(s.prefs()), "gemvane.dat written in the config folder")
    if os.path.isfile(s.prefs()):
        root, v = values(s.prefs())
        check(root.tag == "gemvane" and [c.tag for c in root] == ORDER, "children in order: %s" % [c.tag for c in root])
        check(v.get("audiodeviceoutput", {}).get("value") == "Wave Out", "output device Wave Out")
        check(v.get("audiodeviceinput", {}).get("value") == "Wave In", "input device Wave In")
        check(v.get("timerms", {}).get("value") == "10", "timer 10 ms by default")
    check(os.path.isdir(os.path.join(s.home, "Documents", "quenvar", "gemvane", "MIDI Recordings")),
          "the MIDI Recordings folder exists")


def scenario_small(app, work):
    s = Session(app, os.path.join(work, "home"))
    found = s.start()
    check(len(found) == 1, "one window on 1920 x 1040")
    if found:
        geo = s.geometry(found[0])
        check(geo[2:] == (1280, 693), "1280 x 693 on 1920 x 1040 (%s)" % (geo,))
        check(s.close_by_button(found[0]) == 0, "clean exit on 1920 x 1040")


def scenario_prefs(app, work):
    home = os.path.join(work, "home")
    s = Session(app, home)
    kept = os.path.join(home, "kept.gemvane")
    gone = os.path.join(home, "gone.gemvane")
    os.makedirs(home, exist_ok=True)
    for path in (kept, gone):
        open(path, "w").close()
    # (what the file says, what the rewritten file must hold)
    cases = [
        ("timerms", "0", "1"), ("timerms", "25", "10"), ("timerms", "x", "1"),
    ]
    for tag, given, expected in cases:
        write_prefs(s.prefs(), [("mru", "list", kept + "&#10;" + gone), (tag, "value", given),
                                ("layoutmode", "value", "2"), ("colwidths", "value", "3,1,250:3,2,0:60,1,100:"),
                                ("audiodeviceoutput", "value", "Speakers")])
        os.remove(gone) if os.path.exists(gone) else None
        found = s.start()
        code = s.close_by_button(found[0]) if found else None
        check(code == 0, "clean exit with %s=%r" % (tag, given))
        _, v = values(s.prefs())
        check(v[tag]["value"] == expected, "%s %r reads as %s (%s)" % (tag, given, expected, v[tag]["value"]))
        check(v["layoutmode"]["value"] == "1", "layoutmode 2 keeps 1")
        check(v["colwidths"]["value"] == "3,1,250:", "colwidths keep only 3,1,250 (%r)" % v["colwidths"]["value"])
        check(v["audiodeviceoutput"]["value"] == "Wave Out", "an unlisted output device is ignored")
        check(v["mru"]["list"] == kept, "the deleted recent file is dropped (%r)" % v["mru"]["list"])
    # Only the old file: it is read, the new one written, the old one untouched.
    os.remove(s.prefs())
    write_prefs(s.old_prefs(), [("timerms", "value", "5"), ("autorecordmidi", "value", "yes")])
    before = open(s.old_prefs(), "rb").read()
    found = s.start()
    check(found and s.close_by_button(found[0]) == 0, "clean exit with the old file only")
    check(os.path.isfile(s.prefs()), "the new file is written")
    if os.path.isfile(s.prefs()):
        _, v = values(s.prefs())
        check(v["timerms"]["value"] == "5" and v["autorecordmidi"]["value"] == "1",
              "the old file's values are read (%s)" % v)
    check(open(s.old_prefs(), "rb").read() == before, "the old file stays untouched")


def scenario_switches(app, work):
    s = Session(app, os.path.join(work, "home"))
    docs = os.path.join(s.home, "Documents")
    os.makedirs(docs, exist_ok=True)
    named = os.path.join(docs, "my song.gemvane")
    with open(named, "w", encoding="utf-8") as f:
        f.write(KICK)
    for args in (["-psn_0"], [named]):
        found = s.start(*args)
        check(len(found) == 1, "%s: one window and nothing else (%d)" % (" ".join(args), len(found)))
        time.sleep(1.0)
        check(len(s.windows()) == 1, "%s: no message shows" % " ".join(args))
        if found:
            check(s.close_by_button(found[0]) == 0, "%s: clean exit" % " ".join(args))
    # A named file that is missing is told, as File > Open tells it; the window stays.
    missing = os.path.join(docs, "missing.gemvane")
    found = s.start(missing)
    sizes = sorted(((s.geometry(w)[2] * s.geometry(w)[3], w) for w in found), reverse=True)
    check(len(found) == 2, "a missing file named on the command line: the window and one message (%d)" % len(found))
    if len(found) == 2:
        window, box = sizes[0][1], sizes[1][1]
        bx, by, bw, bh = s.geometry(box)
        subprocess.run(["xdotool", "mousemove", str(bx + bw // 2), str(by + bh - 25)], check=True)
        subprocess.run(["xdotool", "mousedown", "1"], check=True)
        time.sleep(0.08)
        subprocess.run(["xdotool", "mouseup", "1"], check=True)
        deadline = time.time() + 20
        while time.time() < deadline and len(s.windows()) > 1:
            time.sleep(0.2)
        check(len(s.windows()) == 1, "one window once the message is closed")
        check(s.close_by_button(window) == 0, "clean exit after the message")


KICK = ('{"n":[{"F":[]},{"f":[6,292]},{"h":[5,293]},{"r":[8,294]},{"s":[7,295]},{"p":[10,120,11,0]},'
        '{"vKick":[46,0,48,137,51,"<100 B 60 1 60 1 60 1 60 1>",65,"0-100%=100",69,"Fixed Pattern"]}]}')


PURPLE = (0xA0, 0x2B, 0xEA)  # the curve into a following voice


def count(image, box, colour, tolerance=40):
    x0, y0, x1, y1 = box
    return sum(1 for yy in range(y0, y1) for xx in range(x0, x1)
               if all(abs(a - b) <= tolerance for a, b in zip(image.rgb(xx, yy), colour)))


def shot_until(s, ready, timeout=15):
    """The screen once ready(image) holds, or the last one after the timeout
    (a loaded display paints late)."""
    deadline = time.time() + timeout
    image = s.shot()
    while not ready(image) and time.time() < deadline:
        time.sleep(0.3)
        image = s.shot()
    return image


def drag(frm, to):
    """A held-button drag in small steps, as a hand makes it."""
    subprocess.run(["xdotool", "mousemove", str(frm[0]), str(frm[1]), "mousedown", "1"], check=True)
    for k in range(1, 9):
        px = frm[0] + (to[0] - frm[0]) * k // 8
        py = frm[1] + (to[1] - frm[1]) * k // 8
        subprocess.run(["xdotool", "mousemove", str(px), str(py)], check=True)
        time.sleep(0.05)
    time.sleep(0.3)
    subprocess.run(["xdotool", "mouseup", "1"], check=True)
    time.sleep(1.0)


NETWORK_DOC = ('{"n":[{"F":[]},{"f":[6,292]},{"h":[5,293]},{"r":[8,294]},{"s":[7,295]},{"p":[10,120,11,0]},'
               '{"vKick":[46,0,48,137,49,"0",51,"<100 B 60 1 60 1 60 1 60 1>",65,"0-100%=100",69,"Fixed Pattern"]},'
               '{"vLead":[49,"0",69,"Rhythmic"]}]}')


FX_XML = ('<?xml version="1.0"?>\n<syl>\n<midi file="file.gemvane"/>\n<effects a="1"><fxline line="2">'
          '<fxm><unit t="reverb" p="1024=1;0=1.;1=.25"/></fxm></fxline></effects>\n</syl>')
KICK_ON_3 = ('{"n":[{"F":[]},{"f":[6,292]},{"h":[5,293]},{"r":[8,294]},{"s":[7,295]},{"p":[10,120,11,0]},'
             '{"vKick":[46,0,48,137,49,"3",51,"<100 B 60 1 60 1 60 1 60 1>",65,"0-100%=100",69,"Fixed Pattern"]}]}')
ORANGE = (0xF2, 0x9B, 0x49)  # the unit dialogs' ground


def synth_file(members):
    """A synth document's bare container ("SYL2"): the member count, then each
    name (NUL-ended, padded to 4) with its size, then the bodies, each padded."""
    import struct
    head = b"SYL2" + struct.pack("<i", len(members))
    for name, body in members:
        field = (len(name) + 1 + 3) & ~3
        head += struct.pack("<i", field) + name.encode() + b"\0" * (field - len(name)) + struct.pack("<i", len(body))
    out = head
    for _, body in members:
        out += body + b"\0" * (4 - (len(out) + len(body)) % 4)
    return out


def in_panel(vx, vy, vw, vh, dx, dy):
    """A point of a sound panel given in its 640 x 920 design, on the screen:
    the panel fills the network view's right half."""
    half = vw // 2
    return vx + half + dx * (vw - half) // 640, vy + dy * vh // 920


def scenario_network(app, work):
    """The document panel's network view: the graph of a two-voice document in
    its white area, a voice dragged onto MIDI node 3 (a channel curve appears)
    and onto the other voice (it follows it: a purple curve), a synth node
    pressed (the sound editor opens over the right half, beside the middle
    line) and its OK (the graph comes back)."""
    s = Session(app, os.path.join(work, "home"))
    docs = os.path.join(s.home, "Documents")
    os.makedirs(docs, exist_ok=True)
    document = os.path.join(docs, "two.gemvane")
    with open(document, "w") as f:
        f.write(NETWORK_DOC)
    found = s.start(document)
    check(len(found) == 1, "one window with the document (%d)" % len(found))
    if not found:
        return
    window = found[0]
    x, y, w, h = s.geometry(window)
    image, _ = wait_frame(s, x, y, w, h)  # a loaded display paints late
    image.write_png("app_network.png", (x, y, x + w, y + h))
    frame = network_frame(image, x, y, w, h)
    check(frame is not None, "the network view shows white in a black frame")
    if frame is None:
        s.close_by_button(window)
        return
    vx, vy, vw, vh = frame
    print("     network view %d x %d at (%d, %d) in the window" % (vw, vh, vx - x, vy - y))
    # Where the layout puts the nodes: two voices in depth 0, sixteen rows on the right.
    pitch, row = vh / 2.0, vh / 16.0
    voice_h = min(0.8 * pitch, 60.0)
    voice_w = min(1.5 * pitch, (vw / 2.0) / 3.0 - 10.0, 200.0)
    voice = lambda i: (vx + 5 + int(voice_w / 2), vy + int(pitch * i + pitch / 2))
    fixed_w = min(max(min(row, (vw / 2.0) / 3.0 - 10.0), 50.0), 200.0)
    half, col = vw // 2, (vw / 2.0) / 3.0
    midi = lambda c: (vx + int(half - (fixed_w + 10) + fixed_w / 2), vy + int(row * (c - 1) + row / 2))
    synth = lambda c: (vx + int(half + col / 2), vy + int(row * (c - 1) + row / 2))
    check(image.rgb(*voice(0)) != WHITE and image.rgb(*midi(3)) != WHITE and image.rgb(*synth(1)) != WHITE,
          "the voice, MIDI and synth nodes sit where the layout puts them (%s %s %s)" % (
              image.rgb(*voice(0)), image.rgb(*midi(3)), image.rgb(*synth(1))))
    gap = (vx + int(5 + voice_w) + 4, vy + 2, midi(3)[0] - int(fixed_w / 2) - 4, vy + vh - 2)
    check(count(image, gap, BLACK, 60) == 0, "no channel curve before the drop")

    drag(voice(0), midi(3))
    image = shot_until(s, lambda im: count(im, gap, BLACK, 60) > 30)
    image.write_png("app_network_channel.png", (x, y, x + w, y + h))
    check(count(image, gap, BLACK, 60) > 30, "a voice dropped on MIDI node 3 draws its channel curve (%d)" % (
        count(image, gap, BLACK, 60),))

    drag(voice(1), voice(0))
    # Now one column deeper: the curve runs down the strip between the two columns.
    column = (vw / 2.0) / 4.0
    strip = (vx + int(5 + min(1.5 * pitch, column - 10.0, 200.0)) + 1, vy + 1, vx + int(column + 5) - 1, vy + vh - 1)
    image = shot_until(s, lambda im: count(im, strip, PURPLE, 30) > 20)
    image.write_png("app_network_follow.png", (x, y, x + w, y + h))
    check(count(image, strip, PURPLE, 30) > 20, "the dropped voice follows: a purple curve into it (%d)" % (
        count(image, strip, PURPLE, 30),))

    right_half = (vx + half + 2, vy + 2, vx + vw - 2, vy + vh - 2)
    before = count(image, right_half, WHITE, 0)
    subprocess.run(["xdotool", "mousemove", str(synth(1)[0]), str(synth(1)[1]), "click", "1"], check=True)
    image = shot_until(s, lambda im: count(im, right_half, WHITE, 0) < before // 2)
    time.sleep(0.5)  # the panel finishes painting
    image = s.shot()
    image.write_png("app_network_editor.png", (x, y, x + w, y + h))
    now = count(image, right_half, WHITE, 0)
    check(now < before // 2, "a press on synth 1 opens its editor over the right half (white %d -> %d)" % (before, now))
    middle = [image.rgb(vx + half - 1, vy + int(row * k)) for k in (3, 7, 11)]
    check(all(p == BLACK for p in middle), "a black line down the middle while it is open (%s)" % (middle,))
    # Its OK button sits at the panel's top left.
    subprocess.run(["xdotool", "mousemove", str(vx + half + 40), str(vy + 15), "click", "1"], check=True)
    image = shot_until(s, lambda im: count(im, right_half, WHITE, 0) > before * 0.9)
    image.write_png("app_network_closed.png", (x, y, x + w, y + h))
    after = count(image, right_half, WHITE, 0)
    check(after > before * 0.9, "OK closes it and the graph is back (white %d)" % after)
    check(image.rgb(*synth(1)) != WHITE, "with the synth node in its place")
    # The drops changed the document: closing asks whether to save it.
    subprocess.run(["xdotool", "mousemove", str(x + w - 12), str(y + 12), "click", "1"], check=True)
    asked = new_windows(s, [window])
    check(len(asked) == 1, "closing asks to save the changed document (%d)" % len(asked))
    s.proc.kill()
    s.proc.wait()


def open_menu_item(s, x, bar, rights, keys):
    """Opens File on the menu bar, moves right to another menu and takes an
    item by keys (the popup menus follow the arrow keys); answers the windows
    that appeared for the item."""
    known = s.windows()
    xdo("mousemove", str(x + 18), str(bar), "click", "1")
    popup = new_windows(s, known)
    if not popup:
        return []
    for _ in range(rights):
        xdo("key", "Right")
        time.sleep(0.3)
    for key in keys:
        xdo("key", key)
        time.sleep(0.2)
    known = s.windows()
    xdo("key", "Return")
    return new_windows(s, [w for w in known if w not in popup], timeout=10)


def active_tab_close(image, x, w, row):
    """The screen point of the active tab's close button: the last dark
    stroke inside the run of the active tab's colour along the tab row."""
    active = (0xCB, 0xE5, 0xFF)
    inside = [xx for xx in range(x, x + w) if image.rgb(xx, row) == active]
    if not inside:
        return None
    dark = [xx for xx in range(inside[0], inside[-1]) if sum(image.rgb(xx, row)) < 200]
    return (dark[-1], row) if dark else None


def shot_settled(s, measure, ready, timeout=15):
    """The screen once measure(image) is ready and the same in two shots in a
    row (a loaded display paints a new dialog in steps), or the last one."""
    deadline = time.time() + timeout
    image, last = s.shot(), None
    while time.time() < deadline:
        value = measure(image)
        if ready(value) and value == last:
            break
        last = value
        time.sleep(0.3)
        image = s.shot()
    return image


def scenario_documents(app, work):
    """A user's round through documents: a relative path from the starting
    folder opens (also when handed to the running program from another
    start); a synth node's editor opened and closed leaves the
    document unchanged (Ctrl+W closes it without a question); Merge-In from a
    template adds the template's voices and Undo takes them out; a synth
    document's effects node shows its stored network and Edit opens the
    unit's dialog; the script console opens from Tools and Ctrl+W closes it,
    as does the close button on its tab; New lists the content packs."""
    s = Session(app, os.path.join(work, "home"))
    songs = os.path.join(work, "songs")
    os.makedirs(songs, exist_ok=True)
    with open(os.path.join(songs, "two.json"), "w") as f:
        f.write(NETWORK_DOC)
    found = s.start("./two.json", cwd=songs)
    check(len(found) == 1, "one window (%d)" % len(found))
    if not found:
        return
    window = found[0]
    x, y, w, h = s.geometry(window)
    image, frame = wait_frame(s, x, y, w, h)
    image.write_png("documents_relative.png", (x, y, x + w, y + h))
    check(frame is not None, "'gemvane_app ./two.json' in its folder opens the document")
    if frame is None:
        s.proc.kill()
        return
    vx, vy, vw, vh = frame
    # The menu bar's middle: the rows of the white "File" at the bar's left end.
    text_rows = [r for r in range(y + 20, y + 90) if any(image.rgb(xx, r) == WHITE for xx in range(x + 8, x + 40))]
    bar = (text_rows[0] + text_rows[-1]) // 2 if text_rows else y + 42
    half, row, col = vw // 2, vh / 16.0, (vw / 2.0) / 3.0
    synth1 = (vx + int(half + col / 2), vy + int(row / 2))
    right_half = (vx + half + 2, vy + 2, vx + vw - 2, vy + vh - 2)
    before = count(image, right_half, WHITE, 0)
    xdo("mousemove", str(synth1[0]), str(synth1[1]), "click", "1")
    image = shot_until(s, lambda im: count(im, right_half, WHITE, 0) < before // 2)
    image.write_png("documents_synth_editor.png", (x, y, x + w, y + h))
    check(count(image, right_half, WHITE, 0) < before // 2, "a press on synth 1 opens its editor")
    xdo("mousemove", str(vx + half + 115), str(vy + 15), "click", "1")  # its Cancel
    image = shot_until(s, lambda im: count(im, right_half, WHITE, 0) > before * 0.9)
    check(count(image, right_half, WHITE, 0) > before * 0.9, "Cancel closes the editor")
    known = s.windows()
    xdo("key", "ctrl+w")
    image, frame = wait_frame(s, x, y, w, h, present=False)
    asked = [wid for wid in s.windows() if wid not in known]
    check(not asked and frame is None,
          "the editor opened and closed unchanged: Ctrl+W closes the document without a question (%d)" % len(asked))
    if asked:
        xdo("key", "Escape")

    # A second start from another folder hands its relative path over, made whole.
    code, _ = s.run_second("two.json", cwd=songs, timeout=60)
    image, frame = wait_frame(s, x, y, w, h)
    check(code == 0 and frame is not None, "a second start with a relative path opens it in the running program")
    if frame is None:
        s.proc.kill()
        return
    vx, vy, vw, vh = frame
    fifth = (vx + 5 + 20, vy + int(vh * 0.9))  # where a fifth voice's node sits among five
    check(image.rgb(*fifth) == WHITE, "two voices: nothing at the fifth voice's place (%s)" % (image.rgb(*fifth),))

    # Edit > Merge-In Gemvane Data from Template (the menu's last item but one).
    selector = open_menu_item(s, x, bar, 1, ["Up", "Up"])
    check(len(selector) == 1 and s.name(selector[0]) == "Select Template from which to Merge-in the Gemvane data...",
          "Merge-In from Template shows the template selector (%s)" % [s.name(wid) for wid in selector])
    if len(selector) == 1:
        sx, sy, sw, sh = s.geometry(selector[0])
        shot = s.shot()
        shot.write_png("documents_merge_selector.png", (sx, sy, sx + sw, sy + sh))
        tree_top = next((r for r in range(sy, sy + sh) if shot.rgb(sx + sw // 2, r) == WHITE), sy)
        xdo("mousemove", str(sx + 60), str(tree_top + 20 * 5 + 10), "click", "1")  # Standard Templates > Small Band
        deadline = time.time() + 20
        while time.time() < deadline and selector[0] in s.windows():
            time.sleep(0.3)
        image = shot_until(s, lambda im: im.rgb(*fifth) != WHITE)
        image.write_png("documents_merged.png", (x, y, x + w, y + h))
        check(image.rgb(*fifth) != WHITE, "the template's three voices joined: a fifth voice node (%s)" % (
            image.rgb(*fifth),))
        xdo("mousemove", str(vx + vw - 20), str(vy + 4), "click", "1")  # the network view's empty top row takes the keys
        time.sleep(0.5)
        xdo("key", "ctrl+z")
        image = shot_until(s, lambda im: im.rgb(*fifth) == WHITE)
        image.write_png("documents_merge_undone.png", (x, y, x + w, y + h))

        check(image.rgb(*fifth) == WHITE, "Undo takes the merged voices out again (%s)" % (image.rgb(*fifth),))

    # A synth document holding a reverb on channel 3, handed over: its effects
    # node opens the network editor on that reverb, and Edit opens its dialog.
    fx_doc = os.path.join(songs, "fx.sylbrin")
    with open(fx_doc, "wb") as f:
        f.write(synth_file([("file.xml", FX_XML.encode()), ("file.gemvane", KICK_ON_3.encode())]))
    s.run_second(fx_doc, timeout=60)
    lone = (vx + 40, vy + vh // 2)  # where a lone voice stands (two voices leave it white)
    image = shot_until(s, lambda im: network_frame(im, x, y, w, h) == frame and im.rgb(*lone) != WHITE, timeout=20)
    check(image.rgb(*lone) != WHITE, "the synth document opens in a new tab (%s)" % (image.rgb(*lone),))
    effects3 = (vx + int(half + 1.5 * col), vy + int(row * 2 + row / 2))
    before = count(image, right_half, WHITE, 0)
    xdo("mousemove", str(effects3[0]), str(effects3[1]), "click", "1")
    image = shot_until(s, lambda im: count(im, right_half, WHITE, 0) < before // 2)
    vl, vt = in_panel(vx, vy, vw, vh, 20, 160)
    vr, vb = in_panel(vx, vy, vw, vh, 620, 440)
    unit = lambda im: sum(1 for yy in range(vt, vb, 2) for xx in range(vl, vr, 2)  # noqa: E731
                          if im.rgb(xx, yy) != WHITE and sum(im.rgb(xx, yy)) > 150)
    image = shot_until(s, lambda im: unit(im) > 150 and count(im, right_half, WHITE, 0) < before // 2, timeout=10)
    image.write_png("documents_effects_editor.png", (x, y, x + w, y + h))
    check(unit(image) > 150 and count(image, right_half, WHITE, 0) < before // 2,
          "the effects node's editor shows its stored unit in the network (%d)" % unit(image))
    edit = in_panel(vx, vy, vw, vh, 536, 503)
    orange = lambda im: count(im, (vx + half + 2, vy + 2, vx + vw - 2, vy + vh - 2), ORANGE, 12)  # noqa: E731
    xdo("mousemove", str(edit[0]), str(edit[1]), "click", "1")
    # Its Cancel lies over the network editor's: pressed once the dialog has settled.
    image = shot_settled(s, orange, lambda n: n > before // 4)
    image.write_png("documents_effects_edit.png", (x, y, x + w, y + h))
    check(orange(image) > before // 4, "its Edit opens the reverb's dialog (%d orange)" % orange(image))
    cancel = in_panel(vx, vy, vw, vh, 136, 48)
    xdo("mousemove", str(cancel[0]), str(cancel[1]), "click", "1")  # the reverb's Cancel
    # The network editor again (the graph behind it, had it closed, is mostly white).
    editing = lambda im: orange(im) < 50 and unit(im) > 150 and count(im, right_half, WHITE, 0) < before // 2  # noqa: E731
    image = shot_until(s, editing)
    image.write_png("documents_effects_back.png", (x, y, x + w, y + h))
    check(editing(image), "the reverb's Cancel goes back to the network editor")
    xdo("mousemove", str(cancel[0]), str(cancel[1]), "click", "1")  # the network editor's Cancel
    image = shot_until(s, lambda im: count(im, right_half, WHITE, 0) > before * 0.9)
    image.write_png("documents_effects_closed.png", (x, y, x + w, y + h))
    check(count(image, right_half, WHITE, 0) > before * 0.9, "and its Cancel closes the network editor")

    # Tools > Gemvane Script Window, then Ctrl+W closes the console's tab.
    open_menu_item(s, x, bar, 3, ["Down"])
    image, frame = wait_frame(s, x, y, w, h, present=False)
    image.write_png("documents_console.png", (x, y, x + w, y + h))
    check(frame is None, "the script console covers the document")
    xdo("key", "ctrl+w")
    image, frame = wait_frame(s, x, y, w, h)
    image.write_png("documents_console_closed.png", (x, y, x + w, y + h))
    check(frame is not None, "Ctrl+W closes the console: the document shows again")

    # Again, and the close button on the console's tab (the active one) closes it.
    open_menu_item(s, x, bar, 3, ["Down"])
    image, gone = wait_frame(s, x, y, w, h, present=False)
    cross = active_tab_close(image, x, w, vy - 96 - 14) if gone is None else None
    check(cross is not None, "the console's tab has a close button")
    if cross is not None:
        image.write_png("documents_console_tab.png", (x, vy - 96 - 40, x + w, vy - 96))
        xdo("mousemove", str(cross[0]), str(cross[1]), "click", "1")
        image, frame = wait_frame(s, x, y, w, h)
        check(frame is not None, "the close button on the console's tab closes it: the document shows again")

    # New: the template selector lists the built-in content packs.
    known = s.windows()
    xdo("key", "ctrl+n")
    selector = new_windows(s, known)
    check(len(selector) == 1, "Ctrl+N shows the template selector (%d)" % len(selector))
    if selector:
        sx, sy, sw, sh = s.geometry(selector[0])
        shot = s.shot()
        shot.write_png("documents_new_packs.png", (sx, sy, sx + sw, sy + sh))
        tree_top = next((r for r in range(sy, sy + sh) if shot.rgb(sx + sw // 2, r) == WHITE), None)
        if tree_top is not None:
            visible = (sy + sh - 8 - tree_top) // 20
            rows = [any(sum(shot.rgb(xx, tree_top + 20 * r + 10)) < 200 for xx in range(sx + 20, sx + 260))
                    for r in range(visible)]
            # Built-in 2, Standard Templates 4, then packs and their documents fill the tree.
            check(visible > 20 and all(rows), "the packs fill the tree past the six rows before them (%s)" % rows)
        xdo("key", "Escape")
    s.proc.kill()
    s.proc.wait()


def scenario_floating(app, work):
    """Floating document windows (layout mode 0): a new window opens inside
    the main window, its close button asks about a changed document as Ctrl+W
    does, Cancel keeps it, Discard closes it, and Play in the other document
    plays afterwards."""
    s = Session(app, os.path.join(work, "home"))
    write_prefs(s.prefs(), [("layoutmode", "value", "0")])
    docs = os.path.join(s.home, "Documents")
    os.makedirs(docs, exist_ok=True)
    first, second = os.path.join(docs, "kick.gemvane"), os.path.join(docs, "two.gemvane")
    with open(first, "w") as f:
        f.write(KICK)
    with open(second, "w") as f:
        f.write(NETWORK_DOC)
    found = s.start(first)
    check(len(found) == 1, "one window (%d)" % len(found))
    if not found:
        return
    window = found[0]
    x, y, w, h = s.geometry(window)
    _, first_frame = wait_frame(s, x, y, w, h)
    s.run_second(second, timeout=60)
    image, frame = wait_frame(s, x, y, w, h)
    # The second window cascades over the first: its view lies elsewhere.
    deadline = time.time() + 30
    while (frame is None or frame == first_frame) and time.time() < deadline:
        time.sleep(0.3)
        image = s.shot()
        frame = network_frame(image, x, y, w, h)
    image.write_png("floating_two.png", (x, y, x + w, y + h))
    check(frame is not None, "the second document's floating window shows")
    if frame is None:
        s.proc.kill()
        return
    vx, vy, vw, vh = frame
    # Inside the main window: its close button (red, dimmer while the window
    # is not the active one) at the right end of its title bar, which a loaded
    # display may paint after the view.
    red_ish = lambda p: p[0] > 100 and p[0] > 2.5 * p[1] and p[0] > 2.5 * p[2]  # noqa: E731
    reds = lambda im: [(xx, yy) for yy in range(vy - 140, vy - 80)  # noqa: E731
                       for xx in range(vx + vw - 60, min(vx + vw + 10, x + w)) if red_ish(im.rgb(xx, yy))]
    image = shot_until(s, lambda im: bool(reds(im)) and network_frame(im, x, y, w, h) == frame)
    red = reds(image)
    check(bool(red) and max(p[0] for p in red) < x + w - 4, "its close button lies inside the main window (%s)" % (
        red[:1],))
    if not red:
        s.proc.kill()
        return
    close = (sum(p[0] for p in red) // len(red), sum(p[1] for p in red) // len(red))
    # A change: the second voice dropped on MIDI node 3.
    pitch, row = vh / 2.0, vh / 16.0
    voice_w = min(0.8 * pitch, 60.0) and min(1.5 * pitch, (vw / 2.0) / 3.0 - 10.0, 200.0)
    fixed_w = min(max(min(row, (vw / 2.0) / 3.0 - 10.0), 50.0), 200.0)
    lead = (vx + 5 + int(voice_w / 2), vy + int(pitch * 1 + pitch / 2))
    midi3 = (vx + int(vw // 2 - (fixed_w + 10) + fixed_w / 2), vy + int(row * 2 + row / 2))
    drag(lead, midi3)
    answers = []
    for answer in ("Escape", "discard"):
        known = s.windows()
        xdo("mousemove", str(close[0]), str(close[1]), "click", "1")
        asked = new_windows(s, known)
        answers.append(len(asked))
        if not asked:
            break
        bx, by, bw, bh = s.geometry(asked[0])
        s.shot().write_png("floating_question_%s.png" % answer.lower(), (bx, by, bx + bw, by + bh))
        if answer == "Escape":
            xdo("key", "Escape")
        else:
            xdo("mousemove", str(bx + bw // 2), str(by + bh - 25), "click", "1")  # the middle button
        deadline = time.time() + 20
        while time.time() < deadline and asked[0] in s.windows():
            time.sleep(0.3)
        if answer == "Escape":
            # The question's area is painted again late on a loaded display.
            image = shot_until(s, lambda im: (network_frame(im, x, y, w, h) or (0, None))[1] == vy, timeout=20)
        else:
            image = s.shot()
        image.write_png("floating_after_%s.png" % answer.lower(), (x, y, x + w, y + h))
        kept = network_frame(image, x, y, w, h)
        if answer == "Escape":
            check(kept is not None and kept[1] == vy, "Cancel keeps the changed document open")
    check(answers == [1, 1], "the close button asks about the changed document each time (%s)" % answers)
    image = shot_until(s, lambda im: im.rgb(*lead) == WHITE)
    frame = network_frame(image, x, y, w, h)
    check(frame is not None and image.rgb(*lead) == WHITE,
          "Discard closes it: the one-voice first document shows (%s)" % (image.rgb(*lead),))
    if frame is None:
        s.proc.kill()
        return
    # Play in the remaining document: its button sits in the strip above the view.
    left, top = frame[0] - 184, frame[1] - 96
    sx = (frame[0] + frame[2] - left) / 800.0
    button = (int(left + 60 * sx), top + 18, int(left + 160 * sx), top + 78)
    pixels = lambda im: [im.rgb(bx, by) for bx in range(button[0], button[2], 2) for by in range(button[1], button[3], 2)]
    before = pixels(image)
    xdo("mousemove", str((button[0] + button[2]) // 2), str((button[1] + button[3]) // 2), "click", "1")
    image = shot_until(s, lambda im: pixels(im) != before, timeout=20)
    image.write_png("floating_playing.png", (x, y, x + w, y + h))
    check(pixels(image) != before, "Play in the other document plays afterwards (Stop took Play's place)")
    code = s.close_by_button(window)
    check(code == 0, "clean exit (%s)" % code)


def wav_onsets(path, seconds):
    """Onsets (ms) in the first seconds of a 16-bit WAV's left channel: a 10 ms
    window above 0.004 of full scale and 1.6 times the three before it."""
    import array
    import wave
    with wave.open(path) as w:
        channels = w.getnchannels()
        frames = min(w.getnframes(), int(seconds * w.getframerate()))
        samples = array.array("h", w.readframes(frames))
    left = samples[::channels]
    start = next((i for i, v in enumerate(left) if v != 0), len(left))
    peaks = [max(abs(v) for v in left[i:i + 441]) / 32768.0 for i in range(start, len(left), 441)]
    onsets = []
    for i in range(1, len(peaks)):
        before = max(peaks[max(0, i - 3):i])
        if peaks[i] > 0.004 and peaks[i] > 1.6 * before and (not onsets or i * 10 - onsets[-1] >= 100):
            onsets.append(i * 10)
    return onsets


def scenario_play(app, work):
    """A document opened from the command line shows in its panel and plays
    through the synthesizer when the strip's Play button is clicked: a kick on
    every beat at 120 beats a minute."""
    s = Session(app, os.path.join(work, "home"))
    docs = os.path.join(s.home, "Documents")
    os.makedirs(docs, exist_ok=True)
    document = os.path.join(docs, "kick.gemvane")
    with open(document, "w") as f:
        f.write(KICK)
    capture = os.path.join(work, "heard.wav")
    s.env["GEMVANE_AUDIO_CAPTURE"] = capture
    s.env["GEMVANE_AUDIO_CAPTURE_SECONDS"] = "30"
    found = s.start(document)
    check(len(found) == 1, "one window with the document (%d)" % len(found))
    if not found:
        return
    window = found[0]
    x, y, w, h = s.geometry(window)
    image, _ = wait_frame(s, x, y, w, h)  # a loaded display paints late
    image.write_png("app_document.png", (x, y, x + w, y + h))
    # The network view right of the group list and below the transport strip
    # is white in a black frame: find the panel's corner by it.
    frame = network_frame(image, x, y, w, h)
    check(frame is not None, "the network view's white area in its black frame shows in the panel")
    if frame is None:
        s.close_by_button(window)
        return
    left, top = frame[0] - 184, frame[1] - 96
    print("     panel at (%d, %d) in the window" % (left - x, top - y))
    check(image.rgb(left + 90, top + 300) != PANEL, "the group list covers the left 184 pixels (%s)" % (
        image.rgb(left + 90, top + 300),))
    check(image.rgb(left + 300, top + 48) != PANEL, "the transport strip covers the top 96 pixels (%s)" % (
        image.rgb(left + 300, top + 48),))
    right = frame[0] + frame[2] - 1
    sx = (right - left + 1) / 800.0  # the strip scales its items to the panel's width
    button = (int(left + 60 * sx), top + 18, int(left + 160 * sx), top + 78)
    pixels = lambda im: [im.rgb(bx, by) for bx in range(button[0], button[2], 2) for by in range(button[1], button[3], 2)]
    before = pixels(image)
    play = ((button[0] + button[2]) // 2, (button[1] + button[3]) // 2)
    subprocess.run(["xdotool", "mousemove", str(play[0]), str(play[1]), "click", "1"], check=True)
    # The offline device plays far faster than real time: a moment is many
    # seconds of music. The button turns to Stop once the program plays:
    # waited for with a bound.
    time.sleep(0.5)
    image = shot_until(s, lambda im: pixels(im) != before, timeout=20)
    image.write_png("app_playing.png", (x, y, x + w, y + h))
    check(pixels(image) != before, "playing: Stop took Play's place")
    # Closing stops the document and ends the program; the capture is complete after.
    code = s.close_by_button(window)
    check(code == 0, "clean exit after playing (%s)" % code)
    if not os.path.isfile(capture):
        check(False, "the offline device wrote what it played")
        return
    onsets = wav_onsets(capture, 8.0)
    gaps = [b - a for a, b in zip(onsets, onsets[1:])]
    check(len(onsets) >= 10, "the kick is heard again and again (%d onsets)" % len(onsets))
    check(gaps and all(abs(g - 500) <= 25 for g in gaps), "one kick every 500 ms (%s)" % gaps[:16])
    print("     %d onsets in the first 8 s of %.1f MB played" % (len(onsets), os.path.getsize(capture) / 1e6))


SCENARIOS = {"main": ("1920x1080", scenario_main), "small": ("1920x1040", scenario_small),
             "prefs": ("1920x1080", scenario_prefs), "switches": ("1920x1080", scenario_switches),
             "play": ("1920x1080", scenario_play), "network": ("1920x1080", scenario_network),
             "documents": ("1920x1080", scenario_documents), "floating": ("1920x1080", scenario_floating)}


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--inner":
        work = tempfile.mkdtemp(prefix="gemvane_app_")
        try:
            SCENARIOS[sys.argv[2]][1](os.path.abspath(sys.argv[3]), work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        return 1 if failures else 0
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    bad = 0
    for name, (screen, _) in SCENARIOS.items():
        print("== %s (%s)" % (name, screen))
        code = run_on_own_display(screen, [sys.executable, os.path.abspath(__file__), "--inner", name, sys.argv[1]])
        bad += code != 0
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
