#!/usr/bin/env python3
"""Rows beside the host table (test_host_table.py) for the blocks where the
plug-in ends what sounded and starts anew in one call: a resume after a
suspend, a state applied while the transport runs (the ticked document
restarts) and a finite piece's automatic restart at its end. Each row is
rendered offline in our bare host through the VST 2.x ABI and read as the host
table reads its rows, with one figure more:

  cut      notes ended at the instant they start (a note-on followed by its
           note-off or an all-notes-off of its channel at the same frame).

Blocks of 480, 500, 960 and 1000 frames at 48 kHz put a sixteenth of the
documents on the first frame of the block after 3.0 s, where a resume or a
state's restart starts; 1024 and 512 do not, so they show the other case.

Every row: no note cut, none unended; the other figures no worse than the
ones kept in host_ends_expected.txt beside this file (fewer note-ons beyond a
small tolerance, more missed, a longer silence, any held note). A row missing
from the expected figures, or expected and no longer run, fails.

usage: test_host_ends.py PLUGIN_TEST_HOST GEMVANE_VSTI_SO TEST_DATA_DIR [--update] [--report] [--only TEXT]
--update writes the figures as the expected ones; --report prints the rows
and their checks without failing (for a build before)."""
import concurrent.futures
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_host_table as table  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
EXPECTED = os.path.join(HERE, "host_ends_expected.txt")
# A piece this long (seconds) ends and restarts within a row.
FINITE_SECONDS = 4
DOCS = ["sixteenths", "one a bar"]


def rows():
    out = []
    for block in (480, 500, 960, 1000, 1024):
        out.append(table.Row("resume at 3.0 s, blocks of %d" % block,
                             ["--suspend", "3.0:48000:%d" % block], block=block, docs=DOCS))
        out.append(table.Row("a state applied at 3.0 s, blocks of %d" % block,
                             ["--apply-at", "3.0"], block=block, docs=DOCS))
    for block in (512, 1024):
        out.append(table.Row("a %d s piece restarting, blocks of %d" % (FINITE_SECONDS, block), [], block=block,
                             seconds=17.0, docs=DOCS))
    return out


def cut_notes(out):
    """Notes whose end the host got at the instant of their start."""
    return sum(1 for on, _, _, _, off in table.notes_of(table.parse(out)) if off is not None and off - on < 1e-9)


def main():
    args = sys.argv[1:]
    update, report = "--update" in args, "--report" in args
    only = args[args.index("--only") + 1] if "--only" in args else None
    host, so, data = (os.path.abspath(a) for a in [a for a in args if not a.startswith("--")][:3])
    scratch = tempfile.mkdtemp(prefix="gemvane_host_ends_")
    failures, lines = [], []
    try:
        env = table.host_env(scratch)
        text = open(os.path.join(data, "one_pitch.json"), encoding="utf-8").read()
        assert '"<100 B 240 1>"' in text and "15,600," in text
        paths = {}
        for finite in (False, True):
            for doc in DOCS:
                body = text.replace('"<100 B 240 1>"', '"%s"' % table.DOCUMENTS[doc][0])
                if finite:
                    body = body.replace("15,600,", "15,%d," % FINITE_SECONDS)
                paths[(finite, doc)] = os.path.join(scratch, "%s%s.json" % ("finite_" if finite else "",
                                                                          doc.replace(" ", "_")))
                with open(paths[(finite, doc)], "w", encoding="utf-8") as f:
                    f.write(body)
        rows_run = [r for r in rows() if not only or only in r.name]
        expected = table.read_expected(EXPECTED)
        workers = max(2, min(8, (os.cpu_count() or 4) // 2))
        jobs, steady = {}, {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
            for r in rows_run:
                finite = "piece restarting" in r.name
                for doc in r.docs:
                    path = paths[(finite, doc)]
                    base = ["--rate", str(r.rate), "--block", str(r.block), "--bpm", "%g" % r.bpm,
                            "--seconds", "%g" % r.seconds, "--tail", "0.2", "--trace"]
                    jobs[table.key(r, doc)] = pool.submit(table.run, host, so, base + r.args + [path], env)
                    # The same document in a steady host, for the notes' lengths and the silences.
                    sk = (finite, doc, r.seconds)
                    if sk not in steady:
                        steady[sk] = pool.submit(table.run, host, so, ["--rate", "48000", "--block", "512", "--bpm",
                                                                       "%g" % r.bpm, "--seconds", "%g" % r.seconds,
                                                                       "--tail", "0.2", "--trace", path], env)
            for r in rows_run:
                finite = "piece restarting" in r.name
                for doc in r.docs:
                    k = table.key(r, doc)
                    out, ref_out = jobs[k].result(), steady[(finite, doc, r.seconds)].result()
                    if out is None or ref_out is None:
                        failures.append(k)
                        print("FAIL %s: the host did not finish" % k, flush=True)
                        continue
                    f = table.figures(r, doc, out, table.reference_of(ref_out, r.bpm))
                    f["cut"] = cut_notes(out)
                    line = "%s cut=%d" % (table.line(r, doc, f), f["cut"])
                    lines.append(line)
                    problems = []
                    if f["cut"]:
                        problems.append("%d notes ended at the instant they start" % f["cut"])
                    if f["unended"]:
                        problems.append("%d notes never ended" % f["unended"])
                    e = expected.get(k)
                    if e is None and not update:
                        problems.append("no expected figures")
                    elif e is not None and not update:
                        if f["ons"] < e["ons"] - max(1, 0.03 * e["ons"]):
                            problems.append("%d note-ons, %d expected" % (f["ons"], e["ons"]))
                        if f["missed"] > e["missed"]:
                            problems.append("%d missed, %d expected" % (f["missed"], e["missed"]))
                        if f["silence"] > e["silence"] + 1000.0 * r.block / r.rate + 1:
                            problems.append("silence %d ms, %d expected" % (f["silence"], e["silence"]))
                        if f["held"] > e["held"]:
                            problems.append("%d held, %d expected" % (f["held"], e["held"]))
                    print("%s %s%s" % ("FAIL" if problems else "ok  ", line,
                                       "" if not problems else ": " + "; ".join(problems)), flush=True)
                    if problems:
                        failures.append(k)
        if not only and not update:
            run_keys = {table.key(r, d) for r in rows_run for d in r.docs}
            for k in sorted(set(expected) - run_keys):
                failures.append(k)
                print("FAIL %s: expected and not run" % k, flush=True)
        if update and not only:
            table.write_expected(lines, EXPECTED, "test_host_ends.py")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d rows, %d failures" % (sum(len(r.docs) for r in rows_run), len(failures)))
    return 0 if report or not failures else 1


if __name__ == "__main__":
    sys.exit(main())
