#!/usr/bin/env python3
"""The plug-in deliverable in our own bare host (plugin_test_host), as a studio
uses it:

  window   a restored document that remembers the host's pipeline hands the
           host the same notes headless and with a display (Xvfb), where the
           editor is also opened on a host window and closed without holding
           the host;
  state    the same state applied twice is read back byte for byte (no
           copies), and so is a state naming a file that is not there;
  unload   loaded, played and unloaded four times: the library leaves the
           process each time and keeps no memory behind (its node pools);
  tempo    a document at 80 bpm with a tempo range in a 120 bpm host, rendered
           offline as fast as the machine goes, 16 renders at once, 20 runs:
           every note-on at the host's tempo from the first note, within 1 ms
           of its frame;
  fifo     a state naming a FIFO before a document returns from effSetChunk
           at once, headless and with a display, and the document plays;
  budget   256 entries of one heavy document: the state applies within the
           documents' memory budget, without an exception reaching the host,
           and is read back whole headless and with a display;
  bounds   a state naming one document that fails to load 255 times reads it
           once and applies at once; a 200 MB document is refused before it
           is read, headless and with a display; three instances restoring
           heavy states at once each return at once (not one after another);
  restore  rendered at the pace of the clock, as a studio plays: three
           instances restoring 256 heavy entries at once, eight instances with
           one heavy document each (headless and with a display), one with
           twelve distinct heavy documents, and one with 255 distinct failing
           files before a document that plays: each effSetChunk returns within
           2 s and each instance plays within 10 s of it (what the call left
           unopened opens after it); 255 distinct 16 MB compact JSON files
           whose text breaks: each told where it breaks, the call returns at
           once and the ticked document after them plays; 255 distinct 16 MB
           share texts that decode to nothing: the call returns at once, the
           ticked document after them plays and the entries past the time
           failing files may take are not tried; 255 distinct 16 MB and 60 MB
           files of random bytes before the
           ticked document, and one document, 250 such files and two heavy
           documents, headless and with the editor open: the call within 2 s,
           the first note within 10 s of it and every document that can open
           open within 10 s more; a Latin-1 path, a 5000-byte path and 14
           ordinary entries: accepted, played, read back byte for byte;
  gone     with a display, the host destroys the editor's parent window before
           effEditClose, before effClose and before effEditOpen on another
           window: the host goes on and ends well, and its own X error
           handler sees its own errors and none of the plug-in's;
  drift    the state applied before the host tells its rate (48 kHz, the
           engine made at 44.1 kHz): after 40 s the notes are still on the
           host's beat within one block;
  cycles   with a display, 20 loads and unloads keep under 8 KB each.

With --tsan (a ThreadSanitizer build): three instances on three threads at
once, three opening documents after their calls while they render (a state
applied twice, closed before all opened), a state applied while rolling that
ticks another document (headless and with a display), and 20 loads and
unloads headless and with a display, without a report.

Every bound on a time is the plug-in's on a machine with cores to spare, plus
the time the threads it went through (and the X server) stood ready for a
core meanwhile, as the host reports it: the checks decide on what the plug-in
does whatever load the machine carries (the times themselves on an idle
machine: bench/plugin_restore_instances.py).

usage: test_host_check.py PLUGIN_TEST_HOST GEMVANE_VSTI_SO TEST_DATA_DIR [--tsan]"""
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

import host_check

failures = []
# Seconds a render at the pace of the clock rolls on past its length until the
# instance is heard (a hang guard: the checks bound when it is heard).
UNTIL_HEARD = 120
# A private X server for the runs with a display, and its process (whose waits for a core count).
display_env = {}


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def run(host, so, args, env, timeout=120, display=False, stderr=False):
    """The host's printed lines (with `stderr`, its log too), on a virtual display when asked;
    a run that does not end well adds its exit and last error lines."""
    cmd = [host, so] + args
    if display:
        env = dict(env, **display_env)
    try:
        p = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=timeout)
        if "DONE" not in p.stdout:
            return p.stdout + "\nEXIT %d\n%s" % (p.returncode, "\n".join(p.stderr.splitlines()[-8:]))
        return p.stdout + (p.stderr if stderr else "")
    except subprocess.TimeoutExpired:
        return "TIMEOUT"


def timed(out, name):
    """(ms, ms waiting for a core) of each NAME line and the NAME_WAIT_MS line after it."""
    return [(float(ms), float(wait)) for ms, wait in
            re.findall(r"^%s ([0-9.]+)\n%s_WAIT_MS (-?[0-9.]+)$" % (name, name.replace("_MS", "")), out, re.M)]


def within(times, bound):
    """Each time within the bound plus what its threads waited for a core (none: False)."""
    return bool(times) and all(ms < bound + wait for ms, wait in times)


def shown(times):
    return ", ".join("%.0f (%.0f waiting)" % t for t in times) or "none"


def onsets(out):
    return [int(m.group(1)) for m in re.finditer(r"^NOTE_ON (\d+) \d+$", out, re.M)]


def heavy_document(text):
    """A document of a few kilobytes that costs megabytes once loaded: the
    one-pitch fixture with 200 more (empty) voices."""
    voice = re.search(r'\{"vTone":\[[^\]]*\]\}', text).group(0)
    return text.replace(voice, voice + "," + ",".join('{"v%d":[]}' % i for i in range(200)))


def first_heard(out, instances):
    """Each instance's first note or sound, in ms after its effSetChunk returned (None: nothing)."""
    first = {}
    for ms, i in re.findall(r"^NOTE_MS (\d+) \d+ (\d+)$", out, re.M) + re.findall(r"^AUDIO_MS (\d+) (\d+)$", out, re.M):
        first[int(i)] = min(first.get(int(i), 1 << 40), int(ms))
    return [first.get(i) for i in range(instances)]


def heard_within(out, instances, bound):
    """(each instance heard within the bound plus what waited for a core until then, the figures)."""
    waits = {int(i): float(w) for w, i in re.findall(r"^HEARD_WAIT_MS (-?[0-9.]+) (\d+)$", out, re.M)}
    first = first_heard(out, instances)
    ok = all(f is not None and i in waits and f < bound + waits[i] for i, f in enumerate(first))
    return ok, ", ".join("%s (%s waiting)" % (f, "%.0f" % waits[i] if i in waits else None)
                         for i, f in enumerate(first))


def tsan_main(host, so, data):
    scratch = tempfile.mkdtemp(prefix="gemvane_host_tsan_")
    try:
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": scratch,
               "XDG_CONFIG_HOME": os.path.join(scratch, ".config"), "GEMVANE_AUDIO": "null",
               "TSAN_OPTIONS": os.environ.get("TSAN_OPTIONS", "")}
        one_pitch = os.path.join(data, "one_pitch.json")

        def clean(args, what, display=False, timeout=900):
            cmd = [host, so] + args
            if display:
                cmd = [shutil.which("xvfb-run"), "-a", "-s", "-screen 0 1280x800x24"] + cmd
            try:
                p = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=timeout)
                out, err, code = p.stdout, p.stderr, p.returncode
            except subprocess.TimeoutExpired:
                out, err, code = "", "TIMEOUT", -1
            reports = err.count("WARNING: ThreadSanitizer")
            check(code == 0 and reports == 0 and "TIMEOUT" not in err,
                  "%s: %d ThreadSanitizer reports (exit %d)" % (what, reports, code))
            if reports or code:
                # The report itself, not the libraries' chatter before it.
                lines = err.splitlines()
                first = next((i for i, l in enumerate(lines) if "ThreadSanitizer" in l), max(0, len(lines) - 60))
                print("\n".join("    | " + l for l in lines[first:first + 80]))
            return out

        # A rhythmic voice draws from the composer's generator at every note.
        rhythmic = os.path.join(data, "..", "..", "..", "resources", "archives", "gemvane_seed", "quenvar", "brevlin",
                                "paks", "KX_Gemvane_Seed", "rhythmic.gemvane")
        out = clean(["--seconds", "8", "--instances", "3", rhythmic], "three instances on three threads")
        check(out.count("DONE") == 3, "the three instances play their documents to the end")
        # Documents that open after the host's call while the instances render, a second state
        # set meanwhile, and instances closed before all opened.
        heavy = os.path.join(scratch, "heavy.json")
        with open(heavy, "w", encoding="utf-8") as f:
            f.write(heavy_document(open(one_pitch, encoding="utf-8").read()))
        out = clean(["--realtime", "--seconds", "4", "--apply", "2", "--instances", "3"] + [heavy] * 12,
                    "three instances opening documents after their calls")
        check(out.count("DONE") == 3, "the three instances end")
        # A state applied while the transport runs that ticks another document: its start is built on the
        # message thread while the audio thread plays the first, which the message thread then stops.
        other = os.path.join(scratch, "other_key.json")
        with open(other, "w", encoding="utf-8") as f:
            f.write(open(one_pitch, encoding="utf-8").read().replace('19,"A"', '19,"C"'))
        switch = ["--realtime", "--seconds", "4", "--apply-at", "1.3", "--then", one_pitch, "--then", other,
                  "--then-play", "1", one_pitch]
        for display in [False, True] if shutil.which("xvfb-run") else [False]:
            what = "a state applied while rolling that ticks another document" + (", with a display" if display else "")
            out = clean(switch + (["--editor"] if display else []), what, display)
            check(re.search(r"^APPLIED \d+ 1 ", out, re.M) is not None and "DONE" in out and
                  re.search(r"^NOTE_ON \d+ 60$", out, re.M) is not None, what + ": the new document plays")
        out = clean(["--seconds", "0.2", "--loads", "20", one_pitch], "20 loads and unloads headless")
        check(len(re.findall(r"^UNLOADED \d+ 1 ", out, re.M)) == 20, "the library left the process 20 times")
        if shutil.which("xvfb-run"):
            out = clean(["--seconds", "0.2", "--loads", "20", "--editor", one_pitch],
                        "20 loads and unloads with a display", True)
            check(len(re.findall(r"^UNLOADED \d+ 1 ", out, re.M)) == 20,
                  "the library left the process 20 times with a display")
        else:
            print("skip the display half: no xvfb-run")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d failures" % len(failures))
    return 1 if failures else 0


def main():
    host, so, data = (os.path.abspath(a) for a in sys.argv[1:4])
    if "--tsan" in sys.argv[4:]:
        return tsan_main(host, so, data)
    scratch = tempfile.mkdtemp(prefix="gemvane_host_")
    server = None
    try:
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": scratch,
               "XDG_CONFIG_HOME": os.path.join(scratch, ".config"), "GEMVANE_AUDIO": "null"}
        one_pitch = os.path.join(data, "one_pitch.json")

        # A restored document: the same notes headless and with a display.
        headless = run(host, so, ["--seconds", "4.5", one_pitch], env)
        counted = len(onsets(headless))
        check("DONE" in headless and counted == 3, "headless: the document's notes reach the host (%d)" % counted)
        xvfb = shutil.which("xvfb-run")
        server, number = host_check.start_display() if xvfb else (None, None)
        if number:
            display_env.update(DISPLAY=number, GEMVANE_WAIT_PIDS=str(server.pid))
        else:
            xvfb = None
        if xvfb:
            on_display = run(host, so, ["--seconds", "4.5", "--editor", one_pitch], env, 180, display=True)
            closed = timed(on_display, "EDIT_CLOSE_MS")
            check("DONE" in on_display and len(onsets(on_display)) == counted,
                  "with a display the same notes reach the host (%d)" % len(onsets(on_display)))
            check(within(closed, 250.0),
                  "closing the editor leaves the host's thread at once (%s ms)" % shown(closed))
        else:
            print("skip the display half: no xvfb-run")

        # States: applied twice, and naming a missing file.
        twice = run(host, so, ["--seconds", "0", "--apply", "2", one_pitch], env)
        check(re.findall(r"^CHUNK_SET (-?\d+)$", twice, re.M) == ["1", "1"] and "CHUNK_SAME 1" in twice,
              "a state applied twice comes back byte for byte")
        missing = run(host, so, ["--seconds", "0", os.path.join(scratch, "unmounted", "song.gemvane")], env)
        check("CHUNK_SAME 1" in missing, "a state naming a missing file comes back byte for byte")

        # Loaded, played and unloaded again and again (a host rescanning or reopening projects): the
        # library leaves the process and gives back what it took. One arena, so that the heap figure
        # counts the plug-in's threads too; a load used to leave its node pools behind (0.45 MB).
        unloads = run(host, so, ["--seconds", "1", "--loads", "4", one_pitch], dict(env, MALLOC_ARENA_MAX="1"))
        heap = [(int(g), int(b)) for g, b in re.findall(r"^UNLOADED \d+ (\d) (\d+)$", unloads, re.M)]
        growth = (heap[3][1] - heap[1][1]) / 2 if len(heap) == 4 else None
        check(len(heap) == 4 and all(gone for gone, _ in heap) and growth < 64 * 1024,
              "each unload leaves the process and gives back its memory (%s bytes a load kept; %s)"
              % (growth, [b for _, b in heap]))

        # The host's tempo from the first note, renders at once.
        text = open(one_pitch, encoding="utf-8").read()
        assert '"p":[10,120,' in text
        eighty = os.path.join(scratch, "eighty.json")
        with open(eighty, "w", encoding="utf-8") as f:
            f.write(text.replace('"p":[10,120,', '"p":[10,80,11,30,', 1))
        rate = 44100
        # Rendered faster than real time, the host says so, as a bounce does: the render then has the
        # document from its first block. A host that does not say so is played as a real-time one,
        # which never waits: on a busy machine its document opened seconds after a 6.5 s render had
        # ended (no note at all), and the check measured the load, not the tempo.
        args = ["--rate", str(rate), "--block", "512", "--bpm", "120", "--seconds", "6.5", "--offline", eighty]
        with concurrent.futures.ThreadPoolExecutor(max_workers=16) as pool:
            outs = list(pool.map(lambda _: run(host, so, args, env, 300), range(20)))
        good = 0
        for out in outs:
            o = onsets(out)
            ok = "DONE" in out and len(o) == 4 and o[0] <= rate // 1000 and all(
                abs((o[i] - o[0]) - 2 * rate * i) <= rate // 1000 for i in range(1, 4))
            good += ok
            if not ok:
                print("  onsets %s %s" % (o, "" if "DONE" in out else out[-600:]))
        check(good == 20, "80 bpm in a 120 bpm host: notes 2 s apart from the first, within 1 ms (%d of 20 runs)" % good)

        # The state before the rate: the engine runs at 44.1 kHz, the host at 48 kHz.
        rate, block = 48000, 512
        out = run(host, so, ["--rate", str(rate), "--block", str(block), "--bpm", "120", "--seconds", "40.5",
                             "--state-first", eighty], env, 300)
        o = onsets(out)
        late = max((abs((o[i] - o[0]) - 2 * rate * i) for i in range(1, len(o))), default=None)
        check("DONE" in out and len(o) == 21 and late is not None and late < block,
              "state before the rate, 40 s at 48 kHz: the last note %s frames off the host's beat (%d notes)"
              % (late, len(o)))

        # A FIFO before the document: headless and with a display, effSetChunk returns at once.
        fifo = os.path.join(scratch, "song.fifo")
        os.mkfifo(fifo)
        for on in ([False, True] if xvfb else [False]):
            out = run(host, so, ["--seconds", "4.5", fifo, one_pitch], env, 180, display=on)
            calls = timed(out, "CHUNK_MS")
            label = "with a display" if on else "headless"
            check("CHUNK_SET 1" in out and within(calls, 5000.0),
                  "%s a state naming a FIFO returns from effSetChunk at once (%s ms)" % (label, shown(calls)))
            check("DONE" in out and len(onsets(out)) == counted,
                  "%s the document after the FIFO plays (%d notes)" % (label, len(onsets(out))))

        # 256 entries of a heavy document: within the budget, no exception into the host.
        heavy = os.path.join(scratch, "heavy.json")
        with open(heavy, "w", encoding="utf-8") as f:
            f.write(heavy_document(open(one_pitch, encoding="utf-8").read()))
        one = run(host, so, ["--seconds", "0", heavy], env, 300)
        cost = re.search(r"^CHUNK_HEAP (-?\d+)$", one, re.M)
        many = run(host, so, ["--seconds", "0.5"] + [heavy] * 256, env, 600)
        grown = re.search(r"^CHUNK_HEAP (-?\d+)$", many, re.M)
        budget = 384 << 20
        check(cost is not None and int(cost.group(1)) > 16 << 20,
              "the heavy document (%d bytes) costs megabytes loaded (%s bytes)"
              % (os.path.getsize(heavy), cost and cost.group(1)))
        check("DONE" in many and "CHUNK_SET 1" in many and grown is not None and int(grown.group(1)) < budget,
              "256 entries of it stay under the budget of %d MB (%s bytes)" % (budget >> 20, grown and grown.group(1)))
        check("CHUNK_SAME 1" in many, "headless the state is read back with its 256 entries")
        if xvfb:
            out = run(host, so, ["--seconds", "0", "--editor"] + [heavy] * 256, env, 600, display=True)
            check("CHUNK_SAME 1" in out, "with a display the state is read back with its 256 entries")

        # What a state may cost the host's thread, whatever it names. Before: every entry of a
        # document that failed was read and parsed again, and instances restored one after another.
        failing = os.path.join(scratch, "failing.json")
        with open(failing, "w", encoding="utf-8") as f:
            f.write('{"n":[{"F":[3,10,4,"' + "a" * (16 << 20))  # a string that never closes
        for on in ([False, True] if xvfb else [False]):
            label = "with a display" if on else "headless"
            # Entries the call leaves open after it: the host plays on while they do.
            p = run(host, so, ["--realtime", "--seconds", "4"] + (["--editor"] if on else []) + [failing] * 255,
                    env, 600, display=on, stderr=True)
            calls = timed(p, "CHUNK_MS")
            reads = len(re.findall(r"cannot open \S*failing\.json \((?:over|it starts as a document)[^)]*\); kept", p))
            again = p.count("it did not open earlier in this state")
            check("CHUNK_SAME 1" in p and reads == 1 and again == 254,
                  "%s a document that fails 255 times is read once, every entry kept (%d reads, %d skipped)"
                  % (label, reads, again))
            check(within(calls, 30000.0), "%s that state applies at once (%s ms)" % (label, shown(calls)))
        large = os.path.join(scratch, "large.json")
        with open(large, "wb") as f:
            f.truncate(200 << 20)  # sparse: only a read would cost memory
        for on in ([False, True] if xvfb else [False]):
            label = "with a display" if on else "headless"
            p = run(host, so, ["--seconds", "0"] + (["--editor"] if on else []) + [large], env, 300, display=on,
                    stderr=True)
            peak = re.search(r"^CHUNK_PEAK (\d+)$", p, re.M)
            check("larger than a document the plug-in reads" in p and peak is not None and int(peak.group(1)) < 150 << 20,
                  "%s a 200 MB document is refused before it is read (peak %s bytes)" % (label, peak and peak.group(1)))
        p = run(host, so, ["--seconds", "0", "--instances", "3"] + [heavy] * 256, env, 600)
        calls = timed(p, "CHUNK_MS")
        check(len(calls) == 3 and within(calls, 8000.0) and p.count("CHUNK_SAME 1") == 3,
              "three instances restoring 256 heavy entries at once each return at once (%s ms)" % shown(calls))

        # Under load, rendered at the pace of the clock: what a host call leaves unopened opens
        # after it, and each instance plays. Before: entries past one second were only logged.
        def restored(args, instances, what, display=False, seconds=12):
            p = run(host, so, ["--realtime", "--seconds", str(seconds), "--until-heard", str(UNTIL_HEARD),
                               "--instances", str(instances)] + args, env, 600, display=display, stderr=True)
            calls = timed(p, "CHUNK_MS")
            heard, figures = heard_within(p, instances, 10000)
            check(len(calls) == instances and within(calls, 2000.0),
                  "%s: each effSetChunk returns within 2 s (%s ms)" % (what, shown(calls)))
            check(heard, "%s: each instance plays within 10 s of it (%s ms)" % (what, figures))
            return p

        restored([heavy] * 256, 3, "three instances restoring 256 heavy entries at once")
        for on in ([False, True] if xvfb else [False]):
            restored([heavy], 8, "eight instances with one heavy document each " +
                     ("with a display" if on else "headless"), on)
        twelve = []
        for i in range(12):
            twelve.append(os.path.join(scratch, "heavy%02d.json" % i))
            shutil.copyfile(heavy, twelve[-1])
        p = restored(twelve, 1, "twelve distinct heavy documents", seconds=25)
        check("state has 12 of its 12 documents open" in p, "the twelve heavy documents all open while it plays")
        # Distinct names of one failing file: each is read.
        damaged = os.path.join(scratch, "damaged.json")
        with open(damaged, "w", encoding="utf-8") as f:
            f.write('{"n":[{"F":[3,')
        failing_names = []
        for i in range(255):
            failing_names.append(os.path.join(scratch, "damaged%03d.json" % i))
            os.link(damaged, failing_names[-1])
        # The document ticked, as a studio saves it: the state comes back as it was.
        p = restored(failing_names + [one_pitch] + ["--apply", "2", "--play", "255"], 1,
                     "255 distinct failing files before a document, the state applied twice")
        check("CHUNK_SAME 1" in p, "that state is read back byte for byte")
        large_names = []
        for i in range(255):
            large_names.append(os.path.join(scratch, "failing%03d.json" % i))
            os.link(failing, large_names[-1])
        # A compact JSON text is read only as far as it reads: each of these is told where its
        # string passes the longest value a document holds, so every entry is tried at once.
        p = run(host, so, ["--realtime", "--seconds", "4", "--until-heard", str(UNTIL_HEARD), "--play", "255"] +
                large_names + [one_pitch], env, 600, stderr=True)
        calls = timed(p, "CHUNK_MS")
        told = len(re.findall(r"cannot open \S*failing\d+\.json \(it starts as a document", p))
        check("DONE" in p and "CHUNK_SAME 1" in p and within(calls, 2000.0) and told == 255,
              "255 distinct 16 MB compact JSON files whose text breaks: the call returns at once (%s ms), each "
              "told damaged (%d)" % (shown(calls), told))
        heard, figures = heard_within(p, 1, 10000)
        check(heard, "the document they come before, ticked, plays within 10 s (%s ms)" % figures)
        share = os.path.join(scratch, "failing_share.gemvane")
        with open(share, "w", encoding="utf-8") as f:
            f.write("http://gemvane.org/?gmv2" + "A" * (16 << 20))  # decodes to zeros: no document
        share_names = []
        for i in range(255):
            share_names.append(os.path.join(scratch, "failing%03d.gemvane" % i))
            os.link(share, share_names[-1])
        # Files in another stored form are read and parsed whole to be told: past the time they may
        # take the later entries are not tried, but the document the state ticks opened first.
        p = run(host, so, ["--realtime", "--seconds", "10", "--until-heard", str(UNTIL_HEARD), "--log-ms",
                           "--until-logged", "took the time a state gives them", "--play", "255"] +
                share_names + [one_pitch], env, 600, stderr=True)
        calls = timed(p, "CHUNK_MS")
        untried = p.count("the files before it that did not open took the time a state gives them")
        check("DONE" in p and "CHUNK_SAME 1" in p and within(calls, 2000.0) and untried > 0,
              "255 distinct 16 MB share texts that decode to nothing: the call returns at once (%s ms), later "
              "entries are not tried (%d)" % (shown(calls), untried))
        heard, figures = heard_within(p, 1, 10000)
        check(heard, "the document they come before, ticked, plays within 10 s (%s ms)" % figures)

        # Files of random bytes of a recording's size before the document the state ticks: each is
        # told by its first bytes, so the ticked document plays and every other that can open
        # opens. Before: the ticked document was never tried (0 notes in 60 s), 2 s in the call.
        def opened_in(p, opened, listed, what):
            heard = first_heard(p, 1)[0]
            m = re.search(r"^LOG_WAIT_MS (-?\d+)\nLOG_MS (-?\d+) gemvane: the plug-in's state has (\d+) of its (\d+) "
                          r"documents open", p, re.M)
            check(heard is not None and m is not None and (int(m.group(3)), int(m.group(4))) == (opened, listed)
                  and int(m.group(2)) < heard + 10000 + int(m.group(1)),
                  "%s: %s of its %d documents open within 10 s of the first note (%s ms after the call began, %s "
                  "waiting for a core)" % (what, m and m.group(3), listed, m and m.group(2), m and m.group(1)))

        noise_names = {}
        for size in (16, 60):
            noise = os.path.join(scratch, "noise%d.bin" % size)
            with open(noise, "wb") as f:
                for _ in range(size):
                    f.write(os.urandom(1 << 20))
            noise_names[size] = []
            for i in range(255):
                noise_names[size].append(os.path.join(scratch, "noise%d_%03d.gemvane" % (size, i)))
                os.link(noise, noise_names[size][-1])
            for on in ([False, True] if xvfb else [False]):
                what = "255 distinct %d MB random files before the ticked document %s" % (
                    size, "with a display" if on else "headless")
                p = restored(noise_names[size] + [one_pitch, "--play", "255", "--log-ms"] +
                             (["--editor"] if on else []), 1, what, on)
                opened_in(p, 1, 256, what)
                check("CHUNK_SAME 1" in p, "%s: the state is read back byte for byte" % what)
        heavy2 = os.path.join(scratch, "heavy2.json")
        shutil.copyfile(heavy, heavy2)
        for on in ([False, True] if xvfb else [False]):
            what = "one document, 250 random 16 MB files and two heavy documents %s" % (
                "with a display" if on else "headless")
            p = restored([one_pitch] + noise_names[16][:250] + [heavy, heavy2, "--log-ms"] +
                         (["--editor"] if on else []), 1, what, on)
            opened_in(p, 3, 253, what)
        for names in noise_names.values():
            for name in names:
                os.remove(name)

        # Paths of any bytes: a Latin-1 name (a document that exists), a 5000-byte path, 14 ordinary entries.
        latin1 = os.path.join(scratch, os.fsdecode(b"caf\xe9.json"))
        shutil.copyfile(one_pitch, latin1)
        longest = "/" + "p" * 4999
        for on in ([False, True] if xvfb else [False]):
            label = "with a display" if on else "headless"
            # Ticked, the document that opens first: headless the Latin-1 name opens, a window opens names
            # of text only (it says why the other did not open).
            p = run(host, so, ["--seconds", "4.5", "--play", "2" if on else "0", latin1, longest] +
                    [one_pitch] * 14, env, 300, display=on)
            check("CHUNK_SET 1" in p and "CHUNK_SAME 1" in p,
                  "%s a state with a Latin-1 path and a 5000-byte path is accepted and read back byte for byte" % label)
            check(len(onsets(p)) == counted, "%s its documents play (%d notes)" % (label, len(onsets(p))))

        # The host's window goes first.
        if xvfb:
            for when in ("edit-close", "close", "edit-open"):
                p = subprocess.run([xvfb, "-a", "-s", "-screen 0 1280x800x24", host, so, "--seconds", "0.5",
                                    "--parent-gone", when, one_pitch], env=env, capture_output=True, text=True,
                                   timeout=180)
                check(p.returncode == 0 and "DONE" in p.stdout and "PARENT_GONE" in p.stdout,
                      "the parent window destroyed before %s: the host ends well (exit %d%s)"
                      % (when, p.returncode, "; " + p.stderr.strip().splitlines()[-1] if p.returncode else ""))
                seen = re.search(r"^HOST_X_ERRORS (\d+)$", p.stdout, re.M)
                check(seen is not None and seen.group(1) == "1",
                      "the host's X handler sees its own error and none of the plug-in's (%s)" % (seen and seen.group(1)))

        # With a display, loaded and unloaded 20 times: ALSA's configuration and the rest given back.
        if xvfb:
            p = subprocess.run([xvfb, "-a", "-s", "-screen 0 1280x800x24", host, so, "--seconds", "0.2", "--loads",
                                "20", "--editor", one_pitch], env=dict(env, MALLOC_ARENA_MAX="1"),
                               capture_output=True, text=True, timeout=600)
            heap = [int(b) for b in re.findall(r"^UNLOADED \d+ 1 (\d+)$", p.stdout, re.M)]
            growth = (heap[19] - heap[4]) / 15 if len(heap) == 20 else None
            check(growth is not None and growth < 8 * 1024,
                  "with a display each load and unload keeps under 8 KB (%s bytes; %s)" % (growth, heap))
    finally:
        if server:
            server.terminate()
            server.wait()
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
