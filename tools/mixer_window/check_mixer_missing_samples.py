#!/usr/bin/env python3
"""User samples removed while their mix plays, then mixed down, as a hand
does it and judged on the real screen (the machinery of
check_mixer_screen.py: the tool hands off at each step, the check reads the
X screen with xwd and sends the next input from outside with xdotool).

The mix (fixture MissingSamples.brevlin, root C, 120 beats per minute) has
four tracks, each playing one user WAV of the user's pak (a one-bar tone of
its own pitch). A real click on Play; while it plays the hand deletes the
four WAVs ("deleted") or renames their folder ("renamed"), or leaves them
("kept"); real clicks on Rec (the mixdown recording dialog), on "Mixdown",
and Return at "Ready to Mixdown".
  deleted, renamed: "Content missing" is on the screen (the screen shows
    what the program painted: its alert), its message names the four files,
    no recording is left in the recordings folder (not even a temporary
    file), the dialog lists none, and the four cells are marked as not
    loaded.
  kept: the dialog lists one recording, four bars long, and every bar
    sounds (peak and RMS well above silence).

usage: check_mixer_missing_samples.py TOOL FIXTURE FOLDER
(run on an X display; each mode's home is FOLDER/MODE/home, made afresh)"""
import math
import os
import shutil
import struct
import sys
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_mixer_screen as screen  # noqa: E402

USER = "quenvar/brevlin/paks/User_Content"
RECORDINGS = "quenvar/brevlin/recordings"
RATE = 44100
BAR_FRAMES = 2 * RATE  # 4/4 at 120 beats per minute
TONES = [("ToneA.wav", 220.0), ("ToneB.wav", 330.0), ("ToneC.wav", 440.0), ("ToneD.wav", 550.0)]
PLAY, REC = "2,0", "3,0"  # the skin's Play and Rec buttons (cells of the top row)
TRACK_CELLS = ["2,%d" % (1 + t) for t in range(len(TONES))]


def prepare(home):
    shutil.rmtree(home, ignore_errors=True)
    folder = os.path.join(home, "Documents", USER)
    os.makedirs(folder)
    os.makedirs(os.path.join(home, "config"))
    for name, hz in TONES:
        with wave.open(os.path.join(folder, name), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(struct.pack("<%dh" % BAR_FRAMES, *(int(0.5 * 32767 * math.sin(2 * math.pi * hz * i / RATE))
                                                            for i in range(BAR_FRAMES))))


def steps(mode, home):
    folder = os.path.join(home, "Documents", USER)

    def remove_then_rec(hand, points):
        if mode == "deleted":
            for name, _ in TONES:
                os.remove(os.path.join(folder, name))
        elif mode == "renamed":
            os.rename(folder, folder + " old")
        hand.click(*points[REC])

    run = [
        ("logcellat:%s logcellat:%s" % (PLAY, REC), "start", False, False, ("cell", PLAY)),
        # The mix plays (its screen moves: not judged); the hand removes the samples.
        ("awaitplaying awaitelapsed:1000", "playing", None, None, remove_then_rec),
        ("await:BrevlinMixdownRecordDialog loggadget:mixdownbutton", "record_dialog", True, None,
         ("gadget", "mixdownbutton")),
        ("await:KxDialog_Alert logtext:headingtext", "ready", True, None, ("keys", "Return")),
    ]
    loads = " ".join("logload:" + cell for cell in TRACK_CELLS)
    if mode == "kept":
        run.append(("await:BrevlinMixdownRecordDialog awaitrecordings:1 " + loads, "recorded", True, None, None))
    else:
        run += [
            ("waittext:headingtext:Content_missing logtext:headingtext logtext:messagetext", "missing", True, None,
             ("keys", "Return")),
            ("await:BrevlinMixdownRecordDialog awaitrecordings:0 " + loads, "after", True, None, None),
        ]
    return run


def bars_heard(path):
    """Per bar of the recording: (peak, RMS) as fractions of full scale."""
    with wave.open(path) as w:
        rate, channels, frames = w.getframerate(), w.getnchannels(), w.getnframes()
        samples = struct.unpack("<%dh" % (frames * channels), w.readframes(frames))
    bar = rate * 2 * channels
    out = []
    for start in range(0, len(samples) - bar + 1, bar):
        part = samples[start:start + bar]
        out.append((max(abs(v) for v in part) / 32768.0, math.sqrt(sum(v * v for v in part) / len(part)) / 32768.0))
    return out, frames, rate


def judge(mode, home, log):
    check = screen.check
    loaded = [l for l in log if l.startswith("cell ") and "loaded=" in l]
    recordings = os.path.join(home, "Documents", RECORDINGS)
    left = sorted(os.listdir(recordings)) if os.path.isdir(recordings) else []
    if mode == "kept":
        check("text headingtext=Ready to Mixdown" in log, "kept: the mixdown was asked for (%r)" % log[-8:])
        check(loaded == ["cell %s loaded=1" % c for c in TRACK_CELLS], "kept: the cells stay loaded (%r)" % loaded)
        wavs = [n for n in left if n.endswith(".wav")]
        check(len(left) == 1 and len(wavs) == 1, "kept: one recording (%r)" % left)
        if wavs:
            bars, frames, rate = bars_heard(os.path.join(recordings, wavs[0]))
            check(frames == 4 * 2 * rate, "kept: four bars long (%d frames at %d Hz)" % (frames, rate))
            for i, (peak, rms) in enumerate(bars):
                print("bar %d: peak %.3f, RMS %.3f" % (i + 1, peak, rms))
                check(peak > 0.1 and rms > 0.03, "kept: bar %d sounds (peak %.3f, RMS %.3f)" % (i + 1, peak, rms))
        return
    check("text headingtext=Content missing" in log, "%s: \"Content missing\" shown (%r)" % (mode, log[-8:]))
    message = next((l[len("text messagetext="):] for l in log if l.startswith("text messagetext=")), "")
    for name, _ in TONES:
        check(name in message, "%s: the message names %s (%r)" % (mode, name, message))
    check(left == [], "%s: no recording left, no temporary file (%r)" % (mode, left))
    check(loaded == ["cell %s loaded=0" % c for c in TRACK_CELLS], "%s: the cells are marked (%r)" % (mode, loaded))


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    tool, fixture, top = (os.path.abspath(a) for a in sys.argv[1:4])
    for mode in ("kept", "deleted", "renamed"):
        folder = os.path.join(top, mode)
        home = os.path.join(folder, "home")
        os.makedirs(folder, exist_ok=True)
        os.chdir(folder)
        for stale in os.listdir(folder):
            if stale.endswith((".png", ".done")):
                os.remove(stale)
        prepare(home)
        os.environ.update(HOME=home, XDG_DOCUMENTS_DIR=os.path.join(home, "Documents"),
                          XDG_CONFIG_HOME=os.path.join(home, "config"))
        print("== " + mode, flush=True)
        log = []
        screen.run(tool, steps(mode, home), ["--mix", fixture], log)
        judge(mode, home, log)
    if screen.failures:
        print("missing samples checks failed:\n  " + "\n  ".join(screen.failures))
        return 1
    print("missing samples checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
