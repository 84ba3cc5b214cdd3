#!/usr/bin/env python3
"""Content with a ":" in its name chosen, saved and reopened (real X input).

prepare HOME   puts two short WAV loops into the user's pak:
               "b: colon take.wav" and "placeholder.wav";
check FOLDER CHOSEN_LOG REOPENED_LOG HOME
               the first run: the chooser opened on the user's pak (the cell
               named placeholder.wav), Up selected "b: colon take.wav",
               Return put it into the cell and it loaded, the mix was saved
               through Save's name entry; the second run opened the saved
               mix: the cell holds the same name and it loaded. Snapshots:
               names_chooser.png (the chooser over the mixer) and
               names_reopened.png (the reopened mix).

usage: check_mixer_names.py prepare HOME | check FOLDER CHOSEN_LOG REOPENED_LOG HOME"""
import base64
import glob
import io
import os
import sys
import wave
import zipfile

USER = "quenvar/brevlin/paks/User_Content"
NAME = "b: colon take.wav"


def write_wav(path):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(b"\x10\x00\xf0\xff" * 22050)


def prepare(home):
    folder = os.path.join(home, "Documents", USER)
    os.makedirs(folder, exist_ok=True)
    for name in (NAME, "placeholder.wav"):
        write_wav(os.path.join(folder, name))


def lines(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return [l.rstrip("\n") for l in f]


def saved_text(path):
    """A mix file's compact text: the file itself, or the one member of the
    ZIP archive its link ("http://brevlin.org/?bvn3" + URL-safe Base64) holds."""
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(b"?bvn")
    if at >= 0:
        payload = data[at + 5:].strip()
        archive = base64.urlsafe_b64decode(payload + b"=" * (-len(payload) % 4))
        with zipfile.ZipFile(io.BytesIO(archive)) as z:
            data = b"".join(z.read(n) for n in z.namelist())
    return data.decode("utf-8", "replace")


def check(folder, chosen_log, reopened_log, home):
    failures = []
    chosen = lines(chosen_log)
    tops = [l for l in chosen if l.startswith("top Brevlin_SampleBrowse ")]
    want_first = "top Brevlin_SampleBrowse folder=%s selected=%s/placeholder.wav" % (USER, USER)
    want_second = "top Brevlin_SampleBrowse folder=%s selected=%s/%s" % (USER, USER, NAME)
    if tops != [want_first, want_second]:
        failures.append("chooser states: %r" % tops)
    if "cell 2,1 content=%s/%s repeat=1 bars=0" % (USER, NAME) not in chosen:
        failures.append("chosen content not in the cell: %r" % chosen)
    if "cell 2,1 loaded=1" not in chosen:
        failures.append("chosen content did not load: %r" % chosen)
    saved = glob.glob(os.path.join(home, "Documents", USER, "*.brevlin"))
    if len(saved) != 1:
        failures.append("saved mixes: %r" % saved)
    else:
        if NAME not in saved_text(saved[0]):
            failures.append("the saved mix lacks the name")
    reopened = lines(reopened_log)
    if "cell 2,1 content=%s/%s repeat=1 bars=0" % (USER, NAME) not in reopened:
        failures.append("reopened cell: %r" % reopened)
    if "cell 2,1 loaded=1" not in reopened:
        failures.append("reopened content did not load: %r" % reopened)
    for shot in ("names_chooser.png", "names_reopened.png"):
        if not os.path.exists(os.path.join(folder, shot)):
            failures.append("no " + shot)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "prepare":
        prepare(sys.argv[2])
        sys.exit(0)
    if len(sys.argv) == 6 and sys.argv[1] == "check":
        sys.exit(check(*sys.argv[2:]))
    sys.exit(__doc__)
