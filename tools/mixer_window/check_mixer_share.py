#!/usr/bin/env python3
"""Checks the network sharing dialog's run of the mixer window (built-in
640 x 920 skin; the home holds Documents/quenvar/brevlin/shared mix.brevlin):
  share_grid.png     the mixer before: the grid's dark face;
  share_waiting.png  the dialog just opened from the export menu: its light
                     face over the grid, "Waiting..." in the address line;
  share_address.png  after the first second: the title, "Brevlin share
                     address:" and the stand-in's "http://...:PORT/" (or
                     "No local network address" on a machine without one);
  share_index.html   curl on 127.0.0.1:PORT while it was open: the index of
                     the home's maker folder with the shared mix's link;
  share_closed.png   after a real Escape: the grid as before, and curl was
                     refused (share_after.html.rc 7);
  share_nolib.png    opened again without a discovery library: "Discovery
                     Service Not Found", and the port stayed closed.
Texts are the tool's own report (share.log: "text NAME=TEXT" lines, in the
order the steps printed them: the address while waiting, then the title, the
label and the address, then the address without a library); PORT is the free
port the tool chose for the share ("share port PORT").

usage: check_mixer_share.py FOLDER"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_mixer_snapshots import Picture, near  # noqa: E402

failures = []
GRID = (0, 130, 560, 650)


def check(ok, what):
    if not ok:
        failures.append(what)


def read_texts(folder):
    """The gadget texts the tool printed, in order, as (name, text) pairs."""
    texts = []
    try:
        with open(os.path.join(folder, "share.log"), encoding="utf-8", errors="replace") as f:
            for line in f:
                m = re.match(r"text (\w+)=(.*)$", line.rstrip("\n"))
                if m:
                    texts.append((m.group(1), " ".join(m.group(2).split())))
    except OSError:
        pass
    return texts


def read_port(folder):
    """The port the tool's share listened on, or None."""
    try:
        with open(os.path.join(folder, "share.log"), encoding="utf-8", errors="replace") as f:
            for line in f:
                m = re.match(r"share port (\d+)$", line.rstrip("\n"))
                if m:
                    return int(m.group(1))
    except OSError:
        pass
    return None


def light(rgb):
    return sum(rgb) > 600


def read_rc(folder, name):
    try:
        with open(os.path.join(folder, name + ".rc")) as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    folder = sys.argv[1]
    shot = {n: Picture(os.path.join(folder, n + ".png"))
            for n in ("share_grid", "share_waiting", "share_address", "share_closed", "share_nolib")}

    # The dialog's light face covers the grid's dark one at known points.
    for x, y in ((320, 300), (320, 780), (450, 600)):
        check(not light(shot["share_grid"].at(x, y)), "share_grid: grid face at %d,%d" % (x, y))
        for name in ("share_waiting", "share_address", "share_nolib"):
            check(light(shot[name].at(x, y)), "%s: dialog face at %d,%d" % (name, x, y))

    texts = read_texts(folder)
    names = [n for n, _ in texts]
    check(names == ["ipaddress", "titletext", "addresslabel", "ipaddress", "ipaddress"],
          "share.log: texts printed %r" % texts)
    texts += [("", "")] * (5 - len(texts))
    waiting = texts[0][1]
    check(waiting.startswith("Waiting"), "share_waiting: address line reads %r" % waiting)
    title = texts[1][1]
    check(title == "Share Files On Network", "share_address: title reads %r" % title)
    label = texts[2][1]
    check(label == "Brevlin share address:", "share_address: label reads %r" % label)
    address = texts[3][1]
    # An address another computer can use, or that the machine has none.
    port = read_port(folder)
    check(port is not None and port > 0, "share.log: no share port")
    check(re.fullmatch(r"http://\d+\.\d+\.\d+\.\d+:%s/|No local network address" % port, address) is not None,
          "share_address: address line reads %r (port %r)" % (address, port))

    check(read_rc(folder, "share_index.html") == 0, "curl while open: exit %r" % read_rc(folder, "share_index.html"))
    try:
        with open(os.path.join(folder, "share_index.html"), encoding="utf-8") as f:
            index = f.read()
    except OSError:
        index = ""
    check(index.startswith("<html><title>Quenvar Brevlin Windows Files</title>"), "index page head: %r" % index[:80])
    check('<A HREF="brevlin/shared%20mix.brevlin">shared%20mix.brevlin</a><br>' in index, "index lacks the shared mix")

    # Closed: the grid as it was, and the port refuses (curl exit 7).
    x, y, w, h = GRID
    check(shot["share_closed"].differing(shot["share_grid"], x, y, w, h) < w * h // 50,
          "share_closed: the grid is not back")
    check(read_rc(folder, "share_after.html") == 7, "curl after Escape: exit %r" % read_rc(folder, "share_after.html"))

    nolib = texts[4][1]
    check(nolib == "Discovery Service Not Found", "share_nolib: address line reads %r" % nolib)
    check(read_rc(folder, "share_nolib.html") == 7, "curl without a library: exit %r" % read_rc(folder, "share_nolib.html"))

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
