#!/usr/bin/env python3
"""Checks the plug-in deliverable in real VST 2.x hosts from Debian: Ardour's
scanner and MusE's scanner for what a host reads of it, then Ardour's headless
Lua session (the "None (Dummy)" backend) for playing and for the saved state:

  create  a session with the plug-in on a MIDI track between the check's MIDI
          source (note 60 every 0.5 s) and a probe counting note-ons by number;
  play    the saved <chunk> replaced by a state block naming a fixture
          document to play; the transport rolled: sound after the plug-in,
          notes that are not the source's (the document's MIDI out) and, for a
          one-pitch fixture, the sound's pitch against those notes; with the
          source's notes (passed through) and with the source silent;
  reload  the played session loaded again and saved: both chunks decode to
          the state's layout, byte for byte the same;
  hostile a state naming a FIFO, a document that is not there (ticked) and
          the fixture: the session loads at once (with a display too), the
          fixture plays, and both saves list the three entries in the
          state's order, the fixture the one ticked;
  many    a state naming the fixture 256 times (more than loads within the
          plug-in's time for a state): both saves list all 256 entries.

The tools exit 0 even when a plug-in fails, so every check reads printed
lines or written files. HOME and XDG live in a scratch folder; the copied
library is dated a minute back (Ardour ignores a scan cache not newer than it).

usage: host_check.py GEMVANE_VSTI_SO FIXTURE_DOCUMENT [one-pitch] [note=N]
With "one-pitch" the fixture plays a single pitch, and the sound's measured
pitch must be the pitch of the note it sends the host (within 15 cents).
With "note=N" that note must be N (a fixture whose trigger script sets it
shows that the plug-in's scripts run inside the host's process).
With a display (Xvfb), loading the state makes the plug-in's editor window
(hidden): the play phases must show an X window named "Gemvane"."""
import base64
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app"))
from x_session import starved_seconds  # noqa: E402

SCANNER = "/usr/lib/ardour7/ardour-vst-scanner"
MAGIC = 0x21324356
UNIQUE_ID = "1363630167"
# The most a phase's bound stretches on a loaded machine, as a multiple of its own.
STRETCH_MOST = 8
# Tries Ardour has to make a session (make_session).
SETUP_TRIES = 3
LUA = "ardour7-lua"
# The X servers start_display started, by display name.
display_servers = {}
failures = []
passed = 0
pitch_note = None


def check(ok, what):
    global passed
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if ok:
        passed += 1
    else:
        failures.append(what)


def state_block(text):
    data = text.encode("utf-8")
    return struct.pack("<II", MAGIC, len(data)) + data + b"\0\0"


def decode_block(block):
    """The XML text of a state block, or None when its frame is wrong."""
    if len(block) < 10:
        return None
    magic, length = struct.unpack_from("<II", block)
    if magic != MAGIC or length + 10 != len(block) or block[8 + length] != 0:
        return None
    return block[8:8 + length].decode("utf-8")


def chunk_of(session_file):
    text = open(session_file, encoding="utf-8").read()
    m = re.search(r"<chunk[^>]*>([^<]*)</chunk>", text)
    return base64.b64decode(m.group(1)) if m else None


def start_display():
    """A private Xvfb that picks its own free display number (xvfb-run -a can
    hand two tests started at once the same number): (server, ":N") or (None, None)."""
    if not shutil.which("Xvfb"):
        return None, None
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten",
                               "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.terminate()
        server.wait()
        return None, None
    display_servers[":" + number] = server.pid
    return server, ":" + number


def windows_named(display, name):
    """How many X windows (mapped or not) on the display have the name, alone
    or followed by " - " and the window's documents."""
    try:
        out = subprocess.run(["xwininfo", "-root", "-tree", "-display", display], capture_output=True, text=True,
                             timeout=10).stdout
    except (OSError, subprocess.TimeoutExpired):
        return 0
    return len(re.findall(r'^\s+0x[0-9a-f]+ "%s(?: - [^"]*)?"' % re.escape(name), out, re.M))


def run(cmd, env, timeout, watch=None):
    """The command's printed lines (the last 40 shown). Ardour 7.3 can hang
    closing a session (see the research notes); a phase that printed what it
    was asked and then hung is reported but not failed: its checks read what
    it printed and saved. With watch=(display, name), a line "WINDOWS name N"
    is added: the most windows of that name the display had while it ran.
    The bound is `timeout` seconds on a machine with cores to spare, plus the
    time the command's threads (and its display's X server) stood ready
    for a core meanwhile, at most STRETCH_MOST times `timeout`: a loaded
    machine stretches a phase, a hang still ends."""
    most = 0
    with subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE) as child:
        reader = threading.Thread(target=lambda: setattr(child, "output", child.communicate()))
        reader.start()
        watched = [child.pid] + ([display_servers[env["DISPLAY"]]] if env.get("DISPLAY") in display_servers else [])
        started, starved = time.time(), starved_seconds(watched)
        bound = timeout
        while reader.is_alive() and time.time() - started < bound:
            if watch:
                most = max(most, windows_named(*watch))
            reader.join(0.2)
            if reader.is_alive():
                bound = min(STRETCH_MOST * timeout, timeout + starved_seconds(watched) - starved)
        timed_out = reader.is_alive()
        if timed_out:
            child.kill()
            reader.join()
        stdout, stderr = getattr(child, "output", (b"", b""))
    text = stdout.decode(errors="replace") + stderr.decode(errors="replace") + ("\nTIMEOUT" if timed_out else "")
    if watch:
        text += "\nWINDOWS %s %d" % (watch[1], most)
    noise = re.compile(r"Ignored automation data|Butler drops|direct dispatch of call slot")
    lines = [l for l in text.splitlines() if not noise.search(l)]
    print("\n".join("    | " + l for l in lines[-40:]), flush=True)
    joined = "\n".join(lines)
    if "TIMEOUT" in joined:
        print("note %s did not end within %.0f s (%d s and its waits for a core)"
              % (os.path.basename(cmd[-1]), bound, timeout), flush=True)
    return joined


def make_session(script, lua, session_file, timeout=120):
    """Ardour's create phase (`lua` names the session's folder): its output.
    Ardour 7.3 can fail making a session on a loaded machine by itself (seen:
    "Port already exists" for the plug-in track's own output port as the track
    is made, then an abort; the plug-in asks nothing of the host's ports): a
    try that did not save the session is noted and made again in a clean
    folder, at most SETUP_TRIES times, so that the checks after it decide on
    the plug-in and not on that."""
    for attempt in range(1, SETUP_TRIES + 1):
        shutil.rmtree(lua["SESSION_DIR"], ignore_errors=True)
        out = run([LUA, script], dict(lua, PHASE="create"), timeout)
        if "SAVED create" in out and os.path.exists(session_file):
            break
        print("note Ardour did not make the session in try %d of %d" % (attempt, SETUP_TRIES), flush=True)
    return out


def prepare(so, prefix):
    """A scratch folder with HOME and XDG inside (work, env, plugin): the
    check's Lua processors in Ardour's scripts folder, the library copied into
    a folder of its own and dated a minute back."""
    work = tempfile.mkdtemp(prefix=prefix)
    home = os.path.join(work, "home")
    env = dict(os.environ)
    env.update(HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_CACHE_HOME=home + "/.cache",
               XDG_DATA_HOME=home + "/.local/share", XDG_RUNTIME_DIR=home + "/run", GEMVANE_AUDIO="offline")
    env.pop("DISPLAY", None)
    scripts = os.path.join(env["XDG_CONFIG_HOME"], "ardour7", "scripts")
    for d in (scripts, env["XDG_CACHE_HOME"], env["XDG_DATA_HOME"], env["XDG_RUNTIME_DIR"], work + "/plugins"):
        os.makedirs(d, mode=0o700, exist_ok=True)
    # The plug-in's window would check the maker's site for updates: not from a test.
    os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "gemvane"), mode=0o700, exist_ok=True)
    with open(os.path.join(env["XDG_CONFIG_HOME"], "gemvane", "gemvane.dat"), "w") as prefs:
        prefs.write('<gemvane><checkforupdateatstart value="0"/></gemvane>')
    for f in ("midi_source.lua", "midi_probe.lua"):
        shutil.copy(os.path.join(HERE, f), scripts)
    plugin = os.path.join(work, "plugins", os.path.basename(so))
    shutil.copy(so, plugin)
    old = time.time() - 60
    os.utime(plugin, (old, old))
    return work, env, plugin


def put_state(session_file, fixture):
    """Puts a state block naming the fixture document, ticked to play, into the
    plug-in's <lxvst> node of a saved session, as a host stores it (or the
    entries of a list of (path, play) pairs): the block, None when the session
    has no such node."""
    entries = fixture if isinstance(fixture, list) else [(fixture, "1")]
    text = '<gemvanePluginSettings pluginVersion="1">%s</gemvanePluginSettings>' % "".join(
        '<file path="%s" play="%s"/>' % (path, play) for path, play in entries)
    block = state_block(text)
    chunk = base64.b64encode(block).decode()
    xml = open(session_file, encoding="utf-8").read()
    xml, count = re.subn(r"<lxvst([^>]*?)/>", r'<lxvst\1><chunk program="0">%s</chunk></lxvst>' % chunk, xml, 1)
    if count == 0:
        xml, count = re.subn(r"<chunk([^>]*)>[^<]*</chunk>", r"<chunk\1>%s</chunk>" % chunk, xml, 1)
    open(session_file, "w", encoding="utf-8").write(xml)
    return block if count == 1 else None


def main(display):
    so = os.path.abspath(sys.argv[1])
    fixture = os.path.abspath(sys.argv[2])
    global pitch_note
    pitch_note = True if "one-pitch" in sys.argv[3:] else None
    notes_wanted = [int(a[5:]) for a in sys.argv[3:] if a.startswith("note=")]
    work, env, plugin = prepare(so, "gemvane_host_check_")

    # What Ardour's scanner reads (no display).
    run([SCANNER, "-f", plugin], dict(env, LD_LIBRARY_PATH="/usr/lib/ardour7"), 60)
    caches = [os.path.join(env["XDG_CACHE_HOME"], "ardour7", "vst", f)
              for f in os.listdir(os.path.join(env["XDG_CACHE_HOME"], "ardour7", "vst"))] \
        if os.path.isdir(os.path.join(env["XDG_CACHE_HOME"], "ardour7", "vst")) else []
    info = None
    for c in caches:
        node = ET.parse(c).getroot().find("VST2Info")
        if node is not None:
            info = node.attrib
    check(info is not None, "ardour-vst-scanner writes a VST2Info record")
    want = dict(id=UNIQUE_ID, name="gemvane VSTi", creator="quenvar Limited", category="Instrument", n_inputs="2",
                n_outputs="2", n_midi_inputs="1", n_midi_outputs="1", is_instrument="1", can_process_replace="1",
                has_editor="1")
    for key, value in want.items():
        check(info is not None and info.get(key) == value,
              "ardour-vst-scanner %s=%s (got %s)" % (key, value, info.get(key) if info else None))

    # What MusE's scanner reads (its output file must exist first).
    muse = os.path.join(work, "muse.xml")
    open(muse, "w").close()
    run(["muse_plugin_scan", "-t", "16", "-f", plugin, "-o", muse, "-p"], env, 60)
    node = None
    try:
        node = ET.parse(muse).getroot().find("plugin")
    except ET.ParseError:
        pass
    check(node is not None, "muse_plugin_scan writes a plugin record")
    for key, value in dict(uniqueID=UNIQUE_ID, maker="quenvar Limited", apiVersionMajor="2400",
                           pluginVersionMajor="1", pluginVersionMinor="256", pluginFlags="3", inports="2",
                           outports="2", ctlInports="1", vstPluginFlags="59").items():
        got = node.findtext(key) if node is not None else None
        check(got == value, "muse_plugin_scan %s %s (got %s)" % (key, value, got))

    # Ardour's Lua session, one process per phase.
    session = os.path.join(work, "session")
    lua = dict(env, LXVST_PATH=os.path.dirname(plugin), VST_SO=plugin, SESSION_DIR=session, HOSTS_DIR=HERE)
    script = os.path.join(HERE, "session.lua")
    check_file = os.path.join(session, "check.ardour")
    out = make_session(script, lua, check_file, 60)
    check('INFO name="gemvane VSTi" creator="quenvar Limited" category="Instrument" unique_id=%s audio_in=2 '
          'audio_out=2 midi_in=1 midi_out=1 is_instrument=true' % UNIQUE_ID in out,
          "Ardour lists and instantiates the plug-in")
    check("SAVED create" in out, "the new session is saved")
    if not os.path.exists(check_file):
        check(False, "session file written")
        return
    check(put_state(check_file, fixture) is not None, "the state block is put into the saved session")

    # Loading a state brings the plug-in's window: these phases have a display.
    shown = dict(lua)
    if display:
        shown["DISPLAY"] = display
    for notes in ("0", "1"):
        out = run(["ardour7-lua", script], dict(shown, PHASE="play", SEND_NOTES=notes), 60,
                  (display, "Gemvane") if display else None)
        label = "with the source's notes" if notes == "1" else "with the source silent"
        check("SAVED play" in out, "the session loads and plays " + label)
        if display:
            m = re.search(r"WINDOWS Gemvane (\d+)", out)
            check(m is not None and int(m.group(1)) >= 1 and "no editor window" not in out,
                  "the plug-in's editor window is made in the host %s (%s)" % (label, m and m.group(0)))
        peaks = [float(v) for v in re.findall(r"AUDIO_PEAK ch\d (-?[0-9.]+) dBFS", out)]
        check(len(peaks) == 2 and max(peaks) > -40.0, "sound after the plug-in %s (peaks %s dBFS)" % (label, peaks))
        m = re.search(r"NOTES_AFTER_PLUGIN ?(.*)", out)
        heard = [int(n) for n in m.group(1).split()] if m else []
        check(any(n != 60 for n in heard), "notes other than the source's after the plug-in %s (%s)" % (label, heard))
        if notes == "1":
            check(60 in heard, "the source's notes pass through the plug-in")
        # The fixture plays one pitch: the sound's pitch is the pitch of the notes it sends.
        document = [n for n in heard if n != 60 or notes == "0"]
        for n in notes_wanted:
            check(document == [n], "the document plays note %d %s (%s)" % (n, label, document))
        m = re.search(r"AUDIO_PITCH ([0-9.]+) Hz", out)
        if pitch_note is not None and m and len(document) == 1:
            want = 440.0 * 2 ** ((document[0] - 69) / 12.0)
            got = float(m.group(1))
            check(abs(1200 * math.log2(got / want)) < 15,
                  "the sound is at the pitch of note %d, %.1f Hz %s (measured %.1f Hz)" % (document[0], want, label, got))
        elif pitch_note is not None:
            check(False, "one document note and a measured pitch %s (notes %s, %s)" % (label, heard, m and m.group(0)))

    out = run(["ardour7-lua", script], dict(shown, PHASE="reload", WAIT_SECONDS="2"), 60)
    check("SAVED reload" in out, "the played session loads again and is saved")
    played = chunk_of(os.path.join(session, "played.ardour")) if os.path.exists(os.path.join(session, "played.ardour")) else None
    resaved = chunk_of(os.path.join(session, "resaved.ardour")) if os.path.exists(os.path.join(session, "resaved.ardour")) else None
    for name, block in (("played", played), ("resaved", resaved)):
        decoded = decode_block(block) if block else None
        check(decoded is not None, "the %s session's chunk is a state block" % name)
        root = ET.fromstring(decoded) if decoded else None
        files = root.findall("file") if root is not None else []
        check(root is not None and root.tag == "gemvanePluginSettings" and root.get("pluginVersion") == "1" and
              [(f.get("path"), f.get("play")) for f in files] == [(fixture, "1")],
              "the %s chunk lists the fixture document, ticked (%s)" % (name, decoded))
    check(played is not None and played == resaved, "the chunk round-trips byte for byte")

    # A hostile project: a FIFO (a blocking open would freeze the host for ever), a
    # missing document ticked to play, then the fixture.
    fifo = os.path.join(work, "song.fifo")
    os.mkfifo(fifo)
    missing = os.path.join(work, "unmounted", "gone.gemvane")
    entries = [(fifo, "0"), (missing, "1"), (fixture, "0")]
    check(put_state(check_file, entries) is not None, "a state naming a FIFO and a missing document is put in")
    label = "with a FIFO and a missing document"
    out = run(["ardour7-lua", script], dict(shown, PHASE="play", SEND_NOTES="0"), 90,
              (display, "Gemvane") if display else None)
    check("SAVED play" in out, "the session loads and plays " + label)
    if display:
        m = re.search(r"WINDOWS Gemvane (\d+)", out)
        check(m is not None and int(m.group(1)) >= 1, "the editor window is made %s (%s)" % (label, m and m.group(0)))
    peaks = [float(v) for v in re.findall(r"AUDIO_PEAK ch\d (-?[0-9.]+) dBFS", out)]
    check(len(peaks) == 2 and max(peaks) > -40.0, "the fixture sounds %s (peaks %s dBFS)" % (label, peaks))
    m = re.search(r"NOTES_AFTER_PLUGIN ?(.*)", out)
    check(m is not None and m.group(1).strip() != "", "the fixture's notes reach the host %s" % label)
    out = run(["ardour7-lua", script], dict(shown, PHASE="reload", WAIT_SECONDS="2"), 90)
    check("SAVED reload" in out, "the session %s loads again and is saved" % label)
    for name in ("played", "resaved"):
        path = os.path.join(session, name + ".ardour")
        block = chunk_of(path) if os.path.exists(path) else None
        decoded = decode_block(block) if block else None
        root = ET.fromstring(decoded) if decoded else None
        got = [(f.get("path"), f.get("play")) for f in root.findall("file")] if root is not None else None
        check(got == [(fifo, "0"), (missing, "1"), (fixture, "0")],
              "the %s chunk keeps the three entries in order, the missing one still ticked while the fixture plays "
              "in its stead (%s)" % (name, got))

    # A project naming the fixture 256 times: what does not load within the plug-in's time and
    # memory for a state is kept, so the saved project lists every entry, as headless.
    entries = [(fixture, "1")] + [(fixture, "0")] * 255
    check(put_state(check_file, entries) is not None, "a state naming the fixture 256 times is put in")
    out = run(["ardour7-lua", script], dict(shown, PHASE="play", SEND_NOTES="0"), 180)
    check("SAVED play" in out, "the session naming the fixture 256 times loads, plays and is saved")
    out = run(["ardour7-lua", script], dict(shown, PHASE="reload", WAIT_SECONDS="2"), 180)
    check("SAVED reload" in out, "that session loads again and is saved")
    for name in ("played", "resaved"):
        path = os.path.join(session, name + ".ardour")
        block = chunk_of(path) if os.path.exists(path) else None
        decoded = decode_block(block) if block else None
        root = ET.fromstring(decoded) if decoded else None
        got = [(f.get("path"), f.get("play")) for f in root.findall("file")] if root is not None else []
        check(got == entries, "the %s chunk keeps the 256 entries (%d, %d ticked)"
              % (name, len(got), sum(1 for _, play in got if play == "1")))
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    server, display = start_display()
    try:
        main(display)
    finally:
        if server:
            server.terminate()
            server.wait()
    print("%d passed, %d failed" % (passed, len(failures)))
    sys.exit(1 if failures else 0)
