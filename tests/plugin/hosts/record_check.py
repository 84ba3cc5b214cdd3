#!/usr/bin/env python3
"""The plug-in's MIDI out recorded on a MIDI track in Ardour's headless Lua
session, as a studio user sets it up: the plug-in on one MIDI track, its MIDI
output port connected to a second MIDI track that records
(record_session.lua). Done twice, without a display and with one (Xvfb: the
plug-in then makes its editor window, as under Ardour's GUI):

  create  the two tracks and the connection, saved; the saved session gets a
          state block naming the fixture document, ticked to play;
  record  the session loaded (the state restored), the second track armed,
          recording rolled past a few seconds and stopped: the recorded notes
          are the document's, at its pitch and on its beat;
  reload  the recorded session loaded and saved again: the recording is kept
          and the plug-in's state chunk of both saves is the block the session
          was given, byte for byte.

  tempo   headless, the tempo raised from 120 to 180 bpm while recording
          rolls: the notes go on from where the piece is, on the bars of
          the session's tempo map (no burst, no gap).

  locate  headless, the transport located from 5.8 s to beat 5.5 while it
          rolls (session.lua, a probe after the plug-in placing each note-on
          on the timeline): every note-on, before and after, within 11 ms of
          a bar line of the session.

  loops   headless, a document of five notes a bar (beats 0, 1, 2, 2.5, 3)
          made from the fixture: the session's loop range set to beats
          1.5-3.7 and to 0-2 and played as "play loop" does, and the
          transport rolled from beat 1.3: each pass of a loop plays the
          document's notes in its range (2, 2.5 and 3; 0 and 1), the start
          its notes from beat 2 on at once, every note-on within 11 ms of
          its place.

usage: record_check.py GEMVANE_VSTI_SO FIXTURE_DOCUMENT note=N every=SECONDS
The fixture plays note N every SECONDS from the transport's start, a bar of
four beats at 120 bpm.
Exits 77 (skipped) when Ardour 7 is not installed, 1 with GEMVANE_REQUIRE_TOOLS=1."""
import os
import re
import shutil
import sys
import time

import host_check as hc

LUA = "ardour7-lua"
SKIPPED = 77
TOLERANCE_S = 0.001     # a recorded note within 1 ms of its time in the document
LATE_STOP_S = 0.05      # a note this close to the stop may or may not make it in


def recorded(out):
    """(notes, stop) from a phase's lines: notes as (pitch, seconds from the
    transport's start), stop in seconds, None when not printed."""
    t = re.search(r"TIMING bpm=([0-9.]+) note_type=(\d+) rate=(\d+) ticks_per_beat=(\d+)", out)
    region = re.search(r"REGION notes=\d+ position=(\d+) start=(\d+)", out)
    stop = re.search(r"STOPPED at (\d+)", out)
    if not t or not region:
        return [], None
    bpm, note_type, rate, ticks = float(t.group(1)), int(t.group(2)), int(t.group(3)), int(t.group(4))
    quarter_s = 60.0 / (bpm * 4 / note_type)
    origin = (int(region.group(1)) - int(region.group(2))) / rate
    notes = [(int(m.group(1)), origin + (int(m.group(2)) + int(m.group(3)) / ticks) * quarter_s)
             for m in re.finditer(r"^NOTE (\d+) \d+ (\d+):(\d+)$", out, re.M)]
    return notes, (int(stop.group(1)) / rate if stop else None)


def record_in_ardour(env, plugin, fixture, display, note, every, label):
    # Three notes, the stop halfway to a fourth: a late stop records no extra one.
    run_seconds = 2.5 * every
    work = os.path.dirname(os.path.dirname(plugin))
    session = os.path.join(work, "session-" + label.replace(" ", "-"))
    script = os.path.join(hc.HERE, "record_session.lua")
    lua = dict(env, LXVST_PATH=os.path.dirname(plugin), VST_SO=plugin, SESSION_DIR=session, HOSTS_DIR=hc.HERE,
               RUN_SECONDS=str(run_seconds), WAIT_LIMIT="30")
    session_file = os.path.join(session, "record.ardour")
    out = hc.make_session(script, lua, session_file)
    hc.check("CONNECTED true" in out and "SAVED create" in out,
             "%s: the plug-in track's MIDI out is connected to the recording track and saved" % label)
    if not os.path.exists(session_file):
        hc.check(False, "%s: session file written" % label)
        return
    stored = hc.put_state(session_file, fixture)
    hc.check(stored is not None, "%s: the state block is put into the saved session" % label)

    if display:
        lua["DISPLAY"] = display
    started = time.time()
    out = hc.run([LUA, script], dict(lua, PHASE="record"), 200, (display, "Gemvane") if display else None)
    print("note the record phase took %.1f s" % (time.time() - started), flush=True)
    hc.check("RECORDING" in out and "SAVED record" in out and "GAVE UP" not in out,
             "%s: the session loads, records and is saved" % label)
    if display:
        m = re.search(r"WINDOWS Gemvane (\d+)", out)
        made = m is not None and int(m.group(1)) >= 1
        hc.check(made, "%s: the plug-in's editor window is made in the host (%s)" % (label, m and m.group(0)))
        if not made:
            # What the plug-in and the display said, from the whole output (only its end is shown).
            for line in out.splitlines():
                if re.search(r"gemvane|display|X11|Xlib|XIO", line, re.I):
                    print("    > " + line, flush=True)
    notes, stop = recorded(out)
    # The document's notes up to the stop; one just at the stop may be cut.
    want = [k * every for k in range(int(stop / every) + 1) if k * every < stop] if stop else []
    cut = 1 if want and want[-1] > stop - LATE_STOP_S else 0
    times = [t for _, t in notes]
    on_beat = len(times) in (len(want), len(want) - cut) and all(abs(t - w) <= TOLERANCE_S for t, w in zip(times, want))
    hc.check("REGIONS 1" in out and stop is not None and stop >= run_seconds and len(notes) >= 3,
             "%s: one region of notes recorded from the plug-in (%d in %s s)"
             % (label, len(notes), stop and "%.3f" % stop))
    hc.check(notes and all(p == note for p, _ in notes),
             "%s: every recorded note is the document's %d (%s)" % (label, note, sorted({p for p, _ in notes})))
    hc.check(notes and on_beat, "%s: the notes sit every %g s from the start, within %g ms (%s)"
             % (label, every, TOLERANCE_S * 1000, ", ".join("%.4f" % t for t in times)))

    out = hc.run([LUA, script], dict(lua, PHASE="reload"), 120)
    hc.check("SAVED reload" in out, "%s: the recorded session loads again and is saved" % label)
    again, _ = recorded(out)
    hc.check(again == notes, "%s: the recording is kept in the saved session (%d notes)" % (label, len(again)))
    chunks = []
    for name in ("recorded", "resaved"):
        path = os.path.join(session, name + ".ardour")
        block = hc.chunk_of(path) if os.path.exists(path) else None
        text = hc.decode_block(block) if block else None
        hc.check(text is not None and 'path="%s" play="1"' % fixture in text,
                 "%s: the %s session's chunk is a state block naming the document, ticked" % (label, name))
        chunks.append(block)
    hc.check(stored is not None and chunks[0] == stored and chunks[1] == stored,
             "%s: the state chunk comes back byte for byte from the recording's save and the reload's (%s bytes)"
             % (label, chunks[0] and len(chunks[0])))


def tempo_change_in_ardour(env, plugin, fixture, note, every):
    """The tempo raised to 180 bpm at 3.1 s while rolling: the notes sit a bar
    apart in the session's beats from the first, within the synthesizer's
    10 ms dispatch step at the new tempo."""
    label = "tempo 120 to 180 while rolling"
    work = os.path.dirname(os.path.dirname(plugin))
    session = os.path.join(work, "session-tempo")
    script = os.path.join(hc.HERE, "record_session.lua")
    lua = dict(env, LXVST_PATH=os.path.dirname(plugin), VST_SO=plugin, SESSION_DIR=session, HOSTS_DIR=hc.HERE,
               RUN_SECONDS="8", WAIT_LIMIT="30", CHANGE_SECONDS="3.1", NEW_BPM="180")
    session_file = os.path.join(session, "record.ardour")
    out = hc.make_session(script, lua, session_file)
    hc.check("SAVED create" in out and os.path.exists(session_file), "%s: session made" % label)
    if not os.path.exists(session_file) or hc.put_state(session_file, fixture) is None:
        return
    out = hc.run([LUA, script], dict(lua, PHASE="record"), 200)
    changed = re.search(r"^TEMPO 180 at (\d+)$", out, re.M)
    t = re.search(r"ticks_per_beat=(\d+)", out)
    hc.check(changed is not None and t is not None and "GAVE UP" not in out,
             "%s: the tempo changes while recording rolls" % label)
    if not changed or not t:
        return
    ticks = int(t.group(1))
    notes = [(int(m.group(1)), int(m.group(2)) + int(m.group(3)) / ticks)
             for m in re.finditer(r"^NOTE (\d+) \d+ (\d+):(\d+)$", out, re.M)]
    bar = 4 * every / 2.0          # beats of the fixture's bar (every is seconds at 120 bpm)
    tolerance = 0.010 * 180 / 60   # beats in 10 ms at the new tempo
    beats = [b for _, b in notes]
    apart = [b - a for a, b in zip(beats, beats[1:])]
    hc.check(len(notes) >= 5 and all(p == note for p, _ in notes) and beats[0] <= tolerance
             and all(abs(d - bar) <= tolerance for d in apart),
             "%s: the notes sit a bar of %g beats apart from the first, before and after (%s)"
             % (label, bar, ", ".join("%.3f" % b for b in beats)))


def locate_in_ardour(env, plugin, fixture):
    """Located to beat 5.5 (1.5 beats into the second bar) at 5.8 s while
    rolling: the piece's bars land on the session's bars again."""
    label = "located from 5.8 s to beat 5.5 while rolling"
    work = os.path.dirname(os.path.dirname(plugin))
    session = os.path.join(work, "session-locate")
    script = os.path.join(hc.HERE, "session.lua")
    lua = dict(env, LXVST_PATH=os.path.dirname(plugin), VST_SO=plugin, SESSION_DIR=session, HOSTS_DIR=hc.HERE)
    session_file = os.path.join(session, "check.ardour")
    out = hc.make_session(script, lua, session_file)
    hc.check("SAVED create" in out and os.path.exists(session_file), "%s: session made" % label)
    if not os.path.exists(session_file) or hc.put_state(session_file, fixture) is None:
        return
    out = hc.run([LUA, script], dict(lua, PHASE="play", SEND_NOTES="0", RUN_SECONDS="10", LOCATE_SECONDS="5.8",
                                     LOCATE_BEAT="5.5"), 120)
    m = re.search(r"^LOCATED from (\d+) to (\d+) at ([0-9.]+) bpm$", out, re.M)
    onsets = [int(x) for x in re.findall(r"^ONSET (-?\d+)$", out, re.M)]
    hc.check(m is not None and "SAVED play" in out, "%s: the transport located and rolled on" % label)
    if not m:
        return
    rate, bpm = 48000, float(m.group(3))
    # Those after the locate come after the place the transport went back.
    back = next((i for i in range(1, len(onsets)) if onsets[i] <= onsets[i - 1]), len(onsets))
    bar = 4 * 60.0 / bpm * rate
    worst = max((abs(s / bar - round(s / bar)) * bar * 1000.0 / rate for s in onsets), default=None)
    hc.check(back >= 2 and len(onsets) - back >= 3 and worst is not None and worst <= 11.0,
             "%s: every note-on within 11 ms of a bar line (the worst %s ms; beats %s)"
             % (label, worst if worst is None else "%.1f" % worst,
                ", ".join("%.2f" % (s / rate * bpm / 60.0) for s in onsets)))


def put_loop(session_file, from_seconds, to_seconds):
    """Puts a loop range into a saved session's locations, as a user sets one."""
    superclock = 282240000  # the session file's time unit per second
    location = '<Location id="990001" name="Loop" start="a%d" end="a%d" flags="IsAutoLoop,IsHidden" locked="0" ' \
               'timestamp="0" cue="0"/>' % (round(from_seconds * superclock), round(to_seconds * superclock))
    xml = open(session_file, encoding="utf-8").read()
    xml, count = re.subn(r"<Locations/>", "<Locations>%s</Locations>" % location, xml, 1)
    if count == 0:
        xml, count = re.subn(r"<Locations>", "<Locations>" + location, xml, 1)
    open(session_file, "w", encoding="utf-8").write(xml)
    return count == 1


def loops_in_ardour(env, plugin, fixture):
    """Loops that are not whole bars and a start inside a bar: the piece enters
    its bar where the transport is, on every pass, never waiting for a bar line."""
    work = os.path.dirname(os.path.dirname(plugin))
    text = open(fixture, encoding="utf-8").read()
    assert '"<100 B 240 1>"' in text
    five = os.path.join(work, "five_a_bar.json")
    with open(five, "w", encoding="utf-8") as f:
        f.write(text.replace('"<100 B 240 1>"', '"<100 B 60 1 60 2 30 3 30 4 60 5>"'))
    script = os.path.join(hc.HERE, "session.lua")
    cases = [("a loop of beats 1.5-3.7", {"LOOP_FROM_BEAT": "1.5", "LOOP_TO_BEAT": "3.7"}, [2.0, 2.5, 3.0]),
             ("a loop of beats 0-2", {"LOOP_FROM_BEAT": "0", "LOOP_TO_BEAT": "2"}, [0.0, 1.0]),
             ("rolled from beat 1.3", {"START_BEAT": "1.3"}, None)]
    for label, extra, due in cases:
        session = os.path.join(work, "session-" + re.sub(r"[^a-z0-9]+", "-", label))
        lua = dict(env, LXVST_PATH=os.path.dirname(plugin), VST_SO=plugin, SESSION_DIR=session, HOSTS_DIR=hc.HERE)
        session_file = os.path.join(session, "check.ardour")
        out = hc.make_session(script, lua, session_file)
        made = "SAVED create" in out and os.path.exists(session_file) and hc.put_state(session_file, five) is not None
        if made and "LOOP_FROM_BEAT" in extra:
            made = put_loop(session_file, float(extra["LOOP_FROM_BEAT"]) / 2, float(extra["LOOP_TO_BEAT"]) / 2)
        hc.check(made, "%s: session made" % label)
        if not made:
            continue
        out = hc.run([LUA, script], dict(lua, PHASE="play", SEND_NOTES="0", RUN_SECONDS="6", **extra), 120)
        m = re.search(r"^(LOOPING from \d+ to \d+|STARTED at \d+) at ([0-9.]+) bpm$", out, re.M)
        hc.check(m is not None and "SAVED play" in out, "%s: the transport rolled" % label)
        if not m:
            continue
        bpm = float(m.group(2))
        beats = [int(x) / 48000.0 * bpm / 60.0 for x in re.findall(r"^ONSET (-?\d+)$", out, re.M)]
        listed = ", ".join("%.3f" % b for b in beats)
        ms = lambda d: abs(d) * 60000.0 / bpm
        if due is None:
            # From the start at 1.3: the notes of 2, 2.5, 3 at once, then every bar's five.
            places = [b + 4.0 * k for k in range(4) for b in (0.0, 1.0, 2.0, 2.5, 3.0)]
            want = [p for p in places if 1.3 <= p < 1.3 + 5.0 * bpm / 60.0]
            hc.check(len(beats) >= len(want) and all(ms(b - w) <= 11.0 for b, w in zip(beats, want)),
                     "%s: its notes from beat 2 on at once, each within 11 ms of its place (%s)" % (label, listed))
            continue
        # Each pass: a note-on within 11 ms of each place of the range (the last pass may be cut by
        # the stop); no note-on off the document's half beats.
        passes = [[]]
        for b in beats:
            if passes[-1] and b < passes[-1][-1] - 0.25:
                passes.append([])
            passes[-1].append(b)
        length = float(extra["LOOP_TO_BEAT"]) - float(extra["LOOP_FROM_BEAT"])
        missing = [p for p in passes[:-1] if not all(any(ms(b - d) <= 11.0 for b in p) for d in due)]
        hc.check(len(passes) >= int(6.0 * bpm / 60.0 / length) - 1 and not missing and
                 all(ms((b / 0.5 - round(b / 0.5)) * 0.5) <= 11.0 for b in beats),
                 "%s: every pass plays its notes at %s, within 11 ms (%d passes: %s)"
                 % (label, ", ".join("%g" % d for d in due), len(passes), listed))


def main():
    if not shutil.which(LUA) or not os.path.exists(hc.SCANNER):
        # tools/test.sh (so CI) sets GEMVANE_REQUIRE_TOOLS=1: there a missing host fails.
        required = os.environ.get("GEMVANE_REQUIRE_TOOLS", "0") not in ("", "0")
        print("%s: ardour is not installed (%s, %s); tools/install-deps.sh installs it%s"
              % ("FAIL" if required else "skipped", LUA, hc.SCANNER,
                 "" if required else " (GEMVANE_REQUIRE_TOOLS=1 makes this a failure)"))
        return 1 if required else SKIPPED
    so = os.path.abspath(sys.argv[1])
    fixture = os.path.abspath(sys.argv[2])
    args = dict(a.split("=", 1) for a in sys.argv[3:])
    note, every = int(args["note"]), float(args["every"])
    work, env, plugin = hc.prepare(so, "gemvane_record_check_")
    server, display = None, None
    try:
        hc.run([hc.SCANNER, "-f", plugin], dict(env, LD_LIBRARY_PATH="/usr/lib/ardour7"), 60)
        record_in_ardour(env, plugin, fixture, None, note, every, "headless")
        tempo_change_in_ardour(env, plugin, fixture, note, every)
        locate_in_ardour(env, plugin, fixture)
        loops_in_ardour(env, plugin, fixture)
        server, display = hc.start_display()
        if display:
            record_in_ardour(env, plugin, fixture, display, note, every, "with a display")
        else:
            print("skip the display half: no Xvfb")
    finally:
        if server:
            server.terminate()
            server.wait()
        if hc.failures:
            print("the sessions are kept in " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (hc.passed, len(hc.failures)))
    return 1 if hc.failures else 0


if __name__ == "__main__":
    sys.exit(main())
