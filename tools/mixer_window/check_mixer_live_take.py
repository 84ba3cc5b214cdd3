#!/usr/bin/env python3
"""A live take with a failed pick in its middle, as a hand makes it and judged
on the real screen (the machinery of check_mixer_screen.py: the tool hands
off at each step, the check reads the X screen with xwd and sends the next
input from outside with xdotool).

The mix (fixture LiveTake.brevlin, root C, 120 beats per minute) has four
tracks, each repeating a one-bar tone of the user's pak; the user's options
ask for live takes of six bars. Real clicks on Rec (the mixdown
recording dialog), "Live Rec" and Return at "Make Live Recording?"; while
the take plays, a real click on an empty cell of a fifth track, on its
content button, and Return in the chooser, which opens on the user's pak with
the file of the mode selected: a damaged WAV ("damaged"), a 32-bit float one
("float"), a file removed after the chooser listed it and before Return
("vanished"), a composer document cut in half ("composer") or a synth link
cut in half ("cutlink"); none of them loads.
  - "Problem loading file" naming the file is on the screen (its alert's
    message area shows what the program painted), while the take records;
  - one Return leaves no dialog over the mixer: one alert for one pick, and
    none comes later (when the take ends the mixer shows no dialog, on the
    screen as the program painted it);
  - one take is in the recordings folder: six bars long, every bar sounding
    at the level of the first (the four tones: peak and RMS well above
    silence, no bar below 70 % of the first bar's RMS).

usage: check_mixer_live_take.py TOOL FIXTURE FOLDER
(run on an X display; each mode's home is FOLDER/MODE/home, made afresh)"""
import base64
import io
import math
import os
import struct
import sys
import wave
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_mixer_screen as screen  # noqa: E402
from check_mixer_missing_samples import RECORDINGS, USER, bars_heard, prepare  # noqa: E402
from check_mixer_snapshots import Picture  # noqa: E402

BARS = 6
REC, PICKED = "3,0", "2,5"  # the skin's Rec button; an empty cell of the fifth track
OPTIONS = """<?xml version="1.0"?>
<options>
  <version value="2"> </version>
  <mixrec recmode="0" numberbars2="%d" name="take_" folderpath="" bitdepth="16" channels="2" primaryformat="WAV" \
subformat="" frequency="22050" > </mixrec>
</options>
""" % BARS
# The name sorts first in the user's pak, so the chooser opens on it.
PICKS = {"damaged": "ABroken.wav", "float": "AFloat.wav", "vanished": "AGone.wav", "composer": "ACut.gemvane",
         "cutlink": "ACut.sylbrin"}
SEED = os.path.join(HERE, "..", "..", "resources", "archives", "gemvane_seed", "quenvar", "brevlin", "paks",
                    "KX_Gemvane_Seed", "ambient.gemvane")


def damaged_wav():
    return b"RIFF\x24\x00\x10\x00WAVEfmt \x10\x00\x00\x00" + bytes((i * 37) & 0xFF for i in range(4000))


def float_wav():
    frames = 44100
    data = struct.pack("<%df" % frames, *(0.5 * math.sin(2 * math.pi * 660 * i / 44100) for i in range(frames)))
    body = (b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 3, 1, 44100, 44100 * 4, 4, 32) + b"data"
            + struct.pack("<I", len(data)) + data)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def cut_link():
    """A synth link (its prefix and a packed container) cut in half, as a
    mail program cuts long links."""
    packed = io.BytesIO()
    with zipfile.ZipFile(packed, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("p.sylbrin", b"VRD1" + bytes((i * 53) & 0xFF for i in range(6000)))
    link = b"http://sylbrin.org/?sbn3" + base64.urlsafe_b64encode(packed.getvalue()).rstrip(b"=")
    return link[:len(link) // 2]


def pick_bytes(mode):
    if mode == "damaged":
        return damaged_wav()
    if mode == "composer":
        with open(SEED, "rb") as f:
            document = f.read()
        return document[:len(document) // 2]
    if mode == "cutlink":
        return cut_link()
    return float_wav()


def prepare_take(mode, home):
    prepare(home)
    with open(os.path.join(home, "Documents", USER, PICKS[mode]), "wb") as f:
        f.write(pick_bytes(mode))
    configuration = os.path.join(home, "Documents", "quenvar", "brevlin", "configuration")
    os.makedirs(configuration, exist_ok=True)
    with open(os.path.join(configuration, "options.xml"), "w") as f:
        f.write(OPTIONS)


def alert_on_screen(name, log):
    """An action: the alert's message (the gadget's area, with the text's ink
    in it) on the screen matches the program's picture of it within 0.5 % of
    its pixels (less than the text's ink), then Return to it."""
    def act(hand, points):
        picture = screen.rgb_rows(Picture(name + ".png"))
        line = [l for l in log if l.startswith("gadget messagetext ")][-1]
        box = dict(f.split("=") for f in line.split()[2:])
        left, top = int(box["x"]), int(box["y"])
        right, bottom = min(screen.WIDTH, left + int(box["w"])), min(screen.HEIGHT, top + int(box["h"]))

        def area(rows):
            return [row[3 * left:3 * right] for row in rows[top:bottom]]

        painted = area(picture)
        # Ink: far from its row's first pixel (the background shades by rows).
        ink = sum(1 for row in painted for i in range(0, len(row), 3)
                  if max(abs(row[i + c] - row[c]) for c in range(3)) > 60)
        # A screen without the message differs from the picture by its ink.
        tolerance = (right - left) * (bottom - top) // 200
        screen.check(ink > tolerance, name + ": the program painted a message (%d pixels of ink, more than %d)"
                     % (ink, tolerance))
        matched = screen.wait_until(lambda: screen.differing(area(screen.rgb_rows(hand.screen())), painted)
                                    <= tolerance, 10, hand)
        screen.check(matched, name + ": the alert's message is on the screen")
        hand.keys("Return")
    return act


def choose(mode, home):
    """Return in the chooser; in "vanished" the file goes first (after the
    chooser listed it)."""
    def act(hand, points):
        if mode == "vanished":
            os.remove(os.path.join(home, "Documents", USER, PICKS[mode]))
        hand.keys("Return")
    return act


def steps(log, mode, home):
    return [
        ("logcellat:%s logcellat:%s" % (REC, PICKED), "start", False, False, ("cell", REC)),
        ("await:BrevlinMixdownRecordDialog loggadget:recordbutton", "record_dialog", True, None,
         ("gadget", "recordbutton")),
        ("await:KxDialog_Alert logtext:headingtext", "live_question", True, None, ("keys", "Return")),
        # The take plays (its screen moves: not judged); a bar in, the hand picks.
        ("await:mixer awaitmixdown:1 awaitplaying awaitelapsed:2000", "recording", None, None,
         lambda hand, points: hand.click(*points[PICKED])),
        ("await:BrevlinContentDialog loggadget:contentbutton", "cell_dialog", None, None,
         lambda hand, points: hand.click(*points["contentbutton"])),
        ("await:Brevlin_SampleBrowse logtop", "chooser", None, None, choose(mode, home)),
        ("await:KxDialog_Alert logmixdown logtext:headingtext logtext:messagetext loggadget:messagetext",
         "problem", None, None, alert_on_screen("problem", log)),
        ("await:mixer logmixdown", "after_alert", None, None, None),
        # The take ends by itself, and the mix with it: no dialog over the mixer.
        ("awaitmixdown:0 logtop", "take_end", True, False, None),
    ]


def judge(mode, home, log):
    check = screen.check
    name = PICKS[mode]
    tops = [l for l in log if l.startswith("top ")]
    check(any(t.startswith("top Brevlin_SampleBrowse") and t.endswith("selected=%s/%s" % (USER, name)) for t in tops),
          "%s: the chooser had %s selected (%r)" % (mode, name, tops))
    headings = [l for l in log if l.startswith("text headingtext=")]
    check(headings == ["text headingtext=Make Live Recording?", "text headingtext=Problem loading file"],
          "%s: one \"Problem loading file\" for the pick, nothing else (%r)" % (mode, headings))
    check("text messagetext=%s/%s" % (USER, name) in log, "%s: the alert names the file (%r)" % (mode, log[-12:]))
    recording = [l for l in log if l.startswith("mixdown ")]
    check(recording == ["mixdown recording=1", "mixdown recording=1"],
          "%s: the pick failed while the take recorded (%r)" % (mode, recording))
    check("top mixer" in tops, "%s: no dialog over the mixer when the take ended (%r)" % (mode, tops))
    folder = os.path.join(home, "Documents", RECORDINGS)
    left = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    wavs = [n for n in left if n.endswith(".wav")]
    check(len(left) == 1 and len(wavs) == 1, "%s: the take is kept (%r)" % (mode, left))
    if not wavs:
        return
    bars, frames, rate = bars_heard(os.path.join(folder, wavs[0]))
    check(frames == BARS * 2 * rate, "%s: %d bars long (%d frames at %d Hz)" % (mode, BARS, frames, rate))
    for i, (peak, rms) in enumerate(bars):
        print("%s bar %d: peak %.3f, RMS %.3f" % (mode, i + 1, peak, rms))
        check(peak > 0.1 and rms > 0.03, "%s: bar %d sounds (peak %.3f, RMS %.3f)" % (mode, i + 1, peak, rms))
        check(rms >= 0.7 * bars[0][1], "%s: bar %d at the first bar's level (RMS %.3f of %.3f)"
              % (mode, i + 1, rms, bars[0][1]))


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    tool, fixture, top = (os.path.abspath(a) for a in sys.argv[1:4])
    for mode in PICKS:
        folder = os.path.join(top, mode)
        home = os.path.join(folder, "home")
        os.makedirs(folder, exist_ok=True)
        os.chdir(folder)
        for stale in os.listdir(folder):
            if stale.endswith((".png", ".done")):
                os.remove(stale)
        prepare_take(mode, home)
        os.environ.update(HOME=home, XDG_DOCUMENTS_DIR=os.path.join(home, "Documents"),
                          XDG_CONFIG_HOME=os.path.join(home, "config"))
        print("== " + mode, flush=True)
        log = []
        screen.run(tool, steps(log, mode, home), ["--mix", fixture], log)
        judge(mode, home, log)
    if screen.failures:
        print("live take checks failed:\n  " + "\n  ".join(screen.failures))
        return 1
    print("live take checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
