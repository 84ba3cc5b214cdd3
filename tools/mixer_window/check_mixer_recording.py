#!/usr/bin/env python3
"""Checks the mixer window's recording snapshots at known points (built-in
640 x 920 skin, default mix) and the mixdown they made:

mix set:
  rec_dialog.png    menu command 10: the mixdown recording dialog, its title
                    bar, the empty recordings list, "Audio Rec" ticked and
                    "MIDI Rec" not;
  rec_settings.png  "Settings" clicked: "Mix Recording Settings" with its two
                    framed groups of lists;
  rec_done.png      Escape (the settings applied and closed), "Mixdown"
                    clicked and the question answered with Return: the
                    dialog again, the new file listed in the first row;
  and the one WAV file of the recordings folder, which soxi reads as 44100 Hz
  stereo 16-bit with exactly the mixdown's four bars of the mix's tempo.

mic set (the microphone, the tool's input a 440 Hz sine):
  mic_dialog.png    the record button, OK at "Mic Record" and a content cell
                    clicked: the microphone recording dialog, its empty list
                    and "Record";
  mic_recording.png "Record" clicked: the title says "Recording...", the
                    stop button (its white square) replaces "Record";
  mic_done.png      "Stop" clicked: the title as laid out, "Record" back, the
                    new file listed;
  and the one WAV file of the recordings folder, a recording into the cell
  ("_2b_" in its name), which soxi reads as 22050 Hz mono 16-bit.

nomic set (the null device without a stand-in signal: no input):
  nomic_grid.png    the grid before;
  nomic_alert.png   the record button clicked: an alert over the grid (the
                    tool waited until it said "Mic Record" / no input found),
                    not the "select the cell" question;
  nomic_after.png   Return: the grid as before;
  and no recording or temporary anywhere in the documents folder.

midi set:
  midi_done.png     "MIDI Rec" clicked, "Mixdown" and Return: the dialog
                    again, the new file listed, "MIDI Rec" ticked;
  and the one MIDI file of the recordings folder, which mido reads as
  exactly four bars of the default mix (100 bpm), every note-on closed,
  one program per channel.

usage: check_mixer_recording.py mix|mic|nomic|midi FOLDER HOME"""
import glob
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_mixer_snapshots import Picture  # noqa: E402

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def count(picture, box, test):
    x0, y0, w, h = box
    return sum(1 for y in range(y0, y0 + h) for x in range(x0, x0 + w) if test(picture.at(x, y)))


def dark(p):
    return sum(p) < 200


def light(p):
    return min(p) > 215


def orange(p):
    return p[0] > 190 and 70 < p[1] < 170 and p[2] < 90


def check_mic(folder, home):
    shot = {name: Picture(os.path.join(folder, name + ".png")) for name in ("mic_dialog", "mic_recording", "mic_done")}
    title_text = (430, 20, 200, 50)
    first_row = (8, 100, 600, 40)
    button = (20, 795, 600, 90)
    d, r, done = shot["mic_dialog"], shot["mic_recording"], shot["mic_done"]
    check(count(d, (130, 10, 200, 70), dark) > 10000, "mic dialog: no dark title bar")
    check(count(d, first_row, dark) == 0, "mic dialog: the list is not empty before the recording")
    check(count(d, button, light) > 30000, "mic dialog: no light record button")
    check(r.differing(d, *title_text) > 200, "recording: the title did not change")
    check(count(r, (300, 805, 40, 40), lambda p: min(p) > 245) > 300, "recording: no stop square")
    check(count(d, (300, 805, 40, 40), lambda p: min(p) > 245) < 50, "mic dialog: the stop square shows")
    check(done.differing(d, *title_text) < 50, "done: the title is not as laid out")
    check(done.differing(d, *button) < 200, "done: the record button is not back")
    check(count(done, first_row, dark) > 300, "done: the new file is not listed")
    files = glob.glob(os.path.join(home, "Documents", "quenvar", "brevlin", "recordings", "*.wav"))
    check(len(files) == 1, "recordings: %d WAV files, not one" % len(files))
    if len(files) == 1:
        check("_2b_" in os.path.basename(files[0]), "recordings: not a recording into a cell: " + files[0])
        info = subprocess.run(["soxi", files[0]], capture_output=True, text=True).stdout
        check("Sample Rate    : 22050" in info, "soxi: not 22050 Hz: " + info)
        check("Channels       : 1" in info, "soxi: not mono: " + info)
        check("Precision      : 16-bit" in info, "soxi: not 16-bit: " + info)
        frames = subprocess.run(["soxi", "-s", files[0]], capture_output=True, text=True).stdout.strip()
        check(frames.isdigit() and int(frames) > 0, "soxi: no samples")


def recordings_under(home):
    found = []
    for root, _dirs, names in os.walk(os.path.join(home, "Documents")):
        found += [os.path.join(root, n) for n in names
                  if n.lower().endswith((".wav", ".au", ".raw", ".mid")) or ".saving-" in n]
    return found


def check_nomic(folder, home):
    grid, alert, after = (Picture(os.path.join(folder, n + ".png")) for n in ("nomic_grid", "nomic_alert", "nomic_after"))
    middle = (40, 300, 560, 320)
    check(alert.differing(grid, *middle) > 20000, "no alert over the grid")
    check(after.differing(grid, *middle) < 2000, "the alert did not go")
    found = recordings_under(home)
    check(not found, "files written: %s" % found)


def check_midi(folder, home):
    import mido
    done = Picture(os.path.join(folder, "midi_done.png"))
    check(count(done, (8, 100, 600, 40), dark) > 300, "done: the new file is not listed")
    check(count(done, (18, 718, 52, 52), orange) > 40, "done: \"MIDI Rec\" is not ticked")
    files = glob.glob(os.path.join(home, "Documents", "quenvar", "brevlin", "recordings", "*.mid"))
    check(len(files) == 1, "recordings: %d MIDI files, not one" % len(files))
    if len(files) != 1:
        return
    smf = mido.MidiFile(files[0])
    bars = 4
    check(smf.ticks_per_beat == 960, "not 960 ticks per beat: %d" % smf.ticks_per_beat)
    ends = [sum(m.time for m in track) for track in smf.tracks]
    check(all(end == bars * 4 * 960 for end in ends), "track ends %s, not %d ticks" % (ends, bars * 4 * 960))
    expected = bars * 4 * 60 / 100
    check(abs(smf.length - expected) < 1e-6, "length %.6f s, not %.1f s" % (smf.length, expected))
    sounding, programs, ons, playing = {}, {}, 0, {}
    for track in smf.tracks:
        for m in track:
            if m.type == "note_on" and m.velocity > 0:
                ons += 1
                playing.setdefault(m.channel, set()).add(smf.tracks.index(track))
                sounding[(m.channel, m.note)] = sounding.get((m.channel, m.note), 0) + 1
            elif m.type == "note_off" or (m.type == "note_on" and m.velocity == 0):
                sounding[(m.channel, m.note)] = sounding.get((m.channel, m.note), 0) - 1
            elif m.type == "program_change":
                programs.setdefault(m.channel, set()).add(m.program)
    check(ons > 0, "no notes in the mixdown")
    left = {k: v for k, v in sounding.items() if v > 0}
    check(not left, "notes never closed: %s" % left)
    check(all(len(p) == 1 for p in programs.values()), "channels with several programs: %s" % programs)
    print("midi mixdown: %d tracks, %d notes, %.3f s, programs per channel %s, tracks per channel %s" %
          (len(smf.tracks), ons, smf.length, {c: sorted(p) for c, p in sorted(programs.items())},
           {c: sorted(t) for c, t in sorted(playing.items())}))


def main():
    kind, folder, home = sys.argv[1], sys.argv[2], sys.argv[3]
    if kind in ("mic", "nomic", "midi"):
        {"mic": check_mic, "nomic": check_nomic, "midi": check_midi}[kind](folder, home)
        for failure in failures:
            print("FAIL " + failure)
        return 1 if failures else 0
    shot = {name: Picture(os.path.join(folder, name + ".png")) for name in ("rec_dialog", "rec_settings", "rec_done")}
    title_bar = (130, 10, 200, 70)
    first_row = (8, 100, 600, 40)
    frame_edge = (2, 250, 6, 250)
    audio_box, midi_box = (322, 718, 52, 52), (18, 718, 52, 52)

    d = shot["rec_dialog"]
    check(count(d, title_bar, dark) > 10000, "dialog: no dark title bar")
    check(count(d, (40, 200, 560, 280), light) > 150000, "dialog: the recordings list is not a light panel")
    check(count(d, first_row, dark) == 0, "dialog: the list is not empty before the mixdown")
    check(count(d, audio_box, orange) > 40, "dialog: \"Audio Rec\" is not ticked")
    check(count(d, midi_box, orange) == 0, "dialog: \"MIDI Rec\" is ticked")
    check(count(d, frame_edge, dark) == 0, "dialog: a frame shows where the list is")

    s = shot["rec_settings"]
    check(count(s, title_bar, dark) > 10000, "settings: no dark title bar")
    check(count(s, frame_edge, dark) > 100, "settings: no framed group at the left edge")
    check(count(s, (260, 232, 300, 40), dark) > 100, "settings: the live quality list shows no item")
    check(count(s, (260, 592, 300, 40), dark) > 100, "settings: the mixdown quality list shows no item")

    done = shot["rec_done"]
    check(count(done, first_row, dark) > 300, "done: the new file is not listed")
    check(count(done, audio_box, orange) > 40, "done: the recording kind changed")

    files = glob.glob(os.path.join(home, "Documents", "quenvar", "brevlin", "recordings", "*.wav"))
    check(len(files) == 1, "recordings: %d WAV files, not one" % len(files))
    if len(files) == 1:
        info = subprocess.run(["soxi", files[0]], capture_output=True, text=True).stdout
        check("Sample Rate    : 44100" in info, "soxi: not 44100 Hz: " + info)
        check("Channels       : 2" in info, "soxi: not stereo: " + info)
        check("Precision      : 16-bit" in info, "soxi: not 16-bit: " + info)
        frames = subprocess.run(["soxi", "-s", files[0]], capture_output=True, text=True).stdout.strip()
        # Four bars of the default mix (100 bpm, 4/4) at 44100 Hz.
        check(frames == str(4 * 4 * 60 * 44100 // 100), "soxi: %s frames, not four bars" % frames)

    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
