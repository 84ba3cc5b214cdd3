#!/usr/bin/python3
"""Independent readers accept what the compose tool writes: every example is
composed for five minutes, read by mido (strict), and one is rendered to audio
by fluidsynth, which must not be silent.

usage: check_midi_files.py COMPOSE_TOOL EXAMPLES_FOLDER WORK_FOLDER
"""
import os
import subprocess
import sys
import wave

import mido

tool, examples, work = sys.argv[1:4]
os.makedirs(work, exist_ok=True)
failures = 0
names = sorted(n for n in os.listdir(examples) if n.endswith(".gemvane"))
for name in names:
    out = os.path.join(work, name.replace(".gemvane", ".mid"))
    subprocess.run([tool, "--seconds", "300", "--seed", "11", "--out", out,
                    os.path.join(examples, name)], check=True, stdout=subprocess.DEVNULL)
    midi = mido.MidiFile(out, clip=False)  # raises on malformed data
    notes = sum(1 for t in midi.tracks for m in t if m.type == "note_on" and m.velocity > 0)
    ok = midi.type == 1 and notes > 100 and midi.length > 250
    print("%-22s tracks %d notes %5d length %5.0f s %s" % (name, len(midi.tracks), notes, midi.length,
                                                           "ok" if ok else "FAILED"))
    failures += not ok

# Two runs of the tool with one seed write the same bytes.
again = os.path.join(work, "again.mid")
subprocess.run([tool, "--seconds", "300", "--seed", "11", "--out", again,
                os.path.join(examples, names[0])], check=True, stdout=subprocess.DEVNULL)
same = open(again, "rb").read() == open(os.path.join(work, names[0].replace(".gemvane", ".mid")), "rb").read()
print("same seed, same file: %s" % ("ok" if same else "FAILED"))
failures += not same

soundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2"
first = os.path.join(work, names[0].replace(".gemvane", ".mid"))
wav = os.path.join(work, "render.wav")
subprocess.run(["fluidsynth", "-ni", "-q", "-F", wav, "-r", "22050", soundfont, first], check=True,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
with wave.open(wav) as w:
    frames = w.readframes(w.getnframes())
loud = sum(1 for i in range(0, len(frames) - 1, 2000) if abs(int.from_bytes(frames[i:i + 2], "little", signed=True)) > 300)
print("fluidsynth rendered %s: %d bytes, %d loud samples of %d checked" % (os.path.basename(first), len(frames), loud,
                                                                          len(frames) // 2000))
failures += loud == 0
print("%d passed, %d failed" % (len(names) + 2 - failures, failures))
sys.exit(1 if failures else 0)
