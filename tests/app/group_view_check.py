#!/usr/bin/env python3
"""Looking at a document changes nothing in it. For every example and
template (the documents under the folders GEMVANE_CHECK_DOCUMENTS names) and
for a document with a root list, odd meters and controller numbers, driven
with real X clicks and keys (xdotool) as a user would:
  - opened, every group of the group list shown, Ctrl+W closes the tab
    without a question;
  - opened again, every group shown, Ctrl+S: the file written composes the
    same MIDI as the document opened (same seed, GEMVANE_COMPOSE), and the
    made document's still holds its root lists, meters, controller numbers
    and voice name as they were.
The documents open as tabs of one running program (a second start hands each
over); the program starts again only when it ended or a question stayed open.

usage: group_view_check.py GEMVANE_APP
Screenshots of failed documents are left in the working folder."""
import base64
import glob
import io
import re
import os
import shutil
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x_session import Session, check, scenario_main, wait_until, xdo  # noqa: E402
from typed_value_check import App, press, stamp  # noqa: E402

CLOSE_TITLE = "Closing document..."
GROUP_LIST = "parametergrouplist"
COMPOSE_SECONDS = "40"
COMPOSE_SEED = "7"
# Texts no entry of their boxes stands for, and controller numbers the boxes
# show as their entries ("7" as "7 - Volume").
MADE = ('{"n":[{"F":[]},{"f":[6,292]},{"h":[5,293]},{"r":[8,294]},{"s":[7,295]},'
        '{"p":[10,120,11,0,14,"13:8",19,"C E G"]},'
        '{"vLead":[48,"98",51,"<100 B 60 1 60 1 60 1 60 1>",97,"13:8",303,"C E",292,"7",294,"10",'
        '184,"93",204,"?",298,"3",300,"200",69,"FixedPattern"]},'
        '{"vBass":[48,"D36",97,"?",303,"C",41,"lead",292,"74",69,"Rhythmic"]}]}')
MADE_TEXTS = (b'"C E G"', b'"13:8"', b'"C E"', b'"200"', b'"93"', b'"lead"')
# What the made document's cells show: the stored texts themselves.
MADE_SHOWN = {"Piece - Roots": "C E G", "Piece - Basics": "13:8", "Voice - Patterns": "13:8", "Voice - Rules": "C E"}
SCREENSHOT_GROUP = "Piece - Roots"
COMPOSER_SHARE = re.compile(rb"http://gemvane\.org/\?[A-Za-z0-9_=-]+")


def documents():
    """The documents under the folders named, and this run's share of them
    (GEMVANE_CHECK_SHARE "k/n": every n-th from the k-th, counting from 1)."""
    found = []
    for folder in os.environ.get("GEMVANE_CHECK_DOCUMENTS", "").split(os.pathsep):
        if folder:
            found += sorted(glob.glob(os.path.join(folder, "**", "*.gemvane"), recursive=True) +
                            glob.glob(os.path.join(folder, "**", "*.sylbrin"), recursive=True))
    k, n = (int(v) for v in os.environ.get("GEMVANE_CHECK_SHARE", "1/1").split("/"))
    return found, found[k - 1::n], k == 1


def share_members(data):
    """{name: bytes} of a share text ("http://HOST/?" four letters and a ZIP in
    URL-safe base64); {} for anything else."""
    if not data.startswith(b"http://") or b"?" not in data[:40]:
        return {}
    body = data[data.index(b"?") + 5:].strip()
    try:
        raw = base64.urlsafe_b64decode(body + b"=" * (-len(body) % 4))
        with zipfile.ZipFile(io.BytesIO(raw)) as z:
            return {name: z.read(name) for name in z.namelist()}
    except (ValueError, zipfile.BadZipFile):
        return {}


def composer_document(data):
    """The composer document a stored file holds: the file itself, or the
    share text inside a synth file's container; None when it holds none."""
    if not data.startswith(b"http://sylbrin.org/"):
        return data
    for member in share_members(data).values():
        found = COMPOSER_SHARE.search(member)
        if found:
            return found.group(0)
    return None


def stored_texts(data):
    """The document's own text: the composer document and, for a share text, its members."""
    document = composer_document(data) or b""
    return b"\n".join([document] + list(share_members(document).values()))


def compose(tool, path, work, name):
    """The MIDI file the composer tool makes of the composer document the
    stored file holds; None when it holds none or the tool fails."""
    with open(path, "rb") as fh:
        document = composer_document(fh.read())
    if document is None:
        return None
    source, out = os.path.join(work, name + ".gemvane"), os.path.join(work, name + ".mid")
    with open(source, "wb") as fh:
        fh.write(document)
    done = subprocess.run([tool, "--seconds", COMPOSE_SECONDS, "--seed", COMPOSE_SEED, "--out", out, source],
                          capture_output=True, timeout=300)
    if done.returncode != 0 or not os.path.exists(out):
        print("     the composer tool failed: %s" % done.stderr.decode(errors="replace").strip()[-300:])
        return None
    with open(out, "rb") as fh:
        return fh.read()


class Viewer(App):
    def open(self, path, first):
        """The document as the active tab: the program started on it, or a second start hands it over."""
        if first:
            if not self.start(path):
                return False
        else:
            try:
                code, _ = self.run_second(path, timeout=180)
            except subprocess.TimeoutExpired:
                code = "no end"
            if code != 0:
                print("     the second start ended with %s" % code)
        name = os.path.basename(path)
        stem = os.path.splitext(name)[0]
        report = self.report_until(lambda r: self.tab_of(r, stem) is not None and r.rows(GROUP_LIST), 60)
        return self.tab_of(report, stem) is not None and bool(report.rows(GROUP_LIST))

    def tab_of(self, report, stem):
        return next((t for t, _ in self.tabs(report) if t.startswith(stem)), None)

    def chosen(self, text, seconds):
        """The report once it shows the item chosen, else None (polled often: 33 items a pass)."""
        last = [None]

        def look():
            last[0] = self.report()
            return any(t == text and sel for _, _, t, sel, _ in last[0].rows(GROUP_LIST))
        return last[0] if wait_until(look, seconds, self, step=0.04) else None

    def show_every_group(self, expected):
        """Each item of the group list chosen with a click, in turn: (items,
        those not shown). expected: {item: a text a cell of it shows}."""
        rows = [(t, c) for _, _, t, _, c in self.report().rows(GROUP_LIST)]
        missed = []
        for text, where in rows:
            # The report is written on the message thread after the messages
            # the choice posted: the new cells' own have been handled by then.
            report = None
            for _ in range(3):  # once more when a loaded display lost the click
                xdo("mousemove", str(where[0]), str(where[1]), "mousedown", "1", "mouseup", "1")
                report = self.chosen(text, 5)
                if report:
                    break
            if report is None:
                missed.append(text)
            elif text in expected:
                want = expected[text]
                report = self.report_until(lambda r: any(want in (t, v) for _, t, v, _ in r.ui()), 10)
                texts = [v or t for r, t, v, _ in report.ui() if r in ("combo", "editor")]
                check(want in texts, "%s shows %r as stored (%r)" % (text, want, texts))
                if text == SCREENSHOT_GROUP:
                    self.shot_png("group_view_roots.png", report)
        return [t for t, _ in rows], missed

    @staticmethod
    def shot_png(name, report):
        """An xwd of the main window (its box from the report), as a PNG."""
        box = next((tuple(int(v) for v in f[2].split(",")) for f in report.lines
                    if f[0] == "window" and len(f) == 3), None)
        Session.shot().write_png(name, None if box is None else (box[0], box[1], box[0] + box[2], box[1] + box[3]))

    def close_tab(self, stem):
        """Ctrl+W: 'closed', 'asked' (the question stays open) or 'open'."""
        for _ in range(2):  # once more when a loaded display lost the keys
            press("ctrl+w")
            report = self.report_until(lambda r: any(t == CLOSE_TITLE for t, _ in r.alerts()) or
                                       self.tab_of(r, stem) is None, 20)
            if any(t == CLOSE_TITLE for t, _ in report.alerts()):
                return "asked"
            if self.tab_of(report, stem) is None:
                return "closed"
        return "open"

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.proc = None


def shot(name):
    Session.shot().write_png(name + ".png")


def written_file(folder, before):
    """A file of the folder that is new or changed since `before` ({path: stamp}), or None."""
    for path in sorted(glob.glob(os.path.join(folder, "*"))):
        if stamp(path) != before.get(path):
            return path
    return None


def scenario_documents(app, work):
    tool = os.environ.get("GEMVANE_COMPOSE", "")
    every, originals, with_made = documents()
    check(tool and os.path.exists(tool), "the composer tool is given (%r)" % tool)
    check(len(every) >= 8, "the examples and templates are found (%d)" % len(every))
    home = os.path.join(work, "home")
    made = os.path.join(work, "made.gemvane")
    with open(made, "w") as fh:
        fh.write(MADE)
    started = time.time()
    s = Viewer(app, home)
    first = True
    failed = []
    for n, original in enumerate(originals + ([made] if with_made else [])):
        name = os.path.basename(original)
        stem = os.path.splitext(name)[0]
        folder = os.path.join(home, "Documents", "d%02d" % n)
        os.makedirs(folder)
        path = os.path.join(folder, name)
        shutil.copyfile(original, path)
        reference = compose(tool, path, work, "reference") if tool else None
        ok = reference is not None
        if not ok:
            print("     %s: the composer tool composes nothing of it" % name)
        # Opened, looked at, closed: no question.
        if not s.open(path, first):
            check(False, "%s opens in a tab of its own" % name)
            s.stop()
            first = True
            failed.append(name)
            continue
        first = False
        items, missed = s.show_every_group(MADE_SHOWN if original == made else {})
        ok = ok and len(items) == 33 and not missed
        if len(items) != 33 or missed:
            print("     %s: %d groups, not shown: %r" % (name, len(items), missed))
        closed = s.close_tab(stem)
        if closed != "closed":
            shot("group_view_%02d_close" % n)
            print("     %s: Ctrl+W after looking: %s" % (name, closed))
            ok = False
            s.stop()
            first = True
        # Opened again, looked at, saved: the same music, the texts kept.
        before = {p: stamp(p) for p in glob.glob(os.path.join(folder, "*"))}
        if not s.open(path, first):
            check(False, "%s opens again" % name)
            s.stop()
            first = True
            failed.append(name)
            continue
        first = False
        items, missed = s.show_every_group(MADE_SHOWN if original == made else {})
        ok = ok and not missed
        for _ in range(2):  # once more when a loaded display lost the keys
            press("ctrl+s")
            written = wait_until(lambda: written_file(folder, before), 20, s)
            if written:
                break
        if written and os.path.basename(written) != name:
            # The message that names the file written.
            told = s.report_until(lambda r: any(t.startswith("Saved as") for t, _ in r.alerts()), 15)
            if any(t.startswith("Saved as") for t, _ in told.alerts()):
                press("Return")
                s.no_alert()
        if not written:
            print("     %s: Ctrl+S wrote nothing" % name)
            ok = False
        else:
            again = compose(tool, written, work, "again") if tool else None
            if again != reference:
                print("     %s: %s composes other music (%s bytes, first %s)" % (
                    name, os.path.basename(written), None if again is None else len(again),
                    None if reference is None else len(reference)))
                ok = False
            if original == made:
                with open(written, "rb") as fh:
                    text = stored_texts(fh.read())
                kept = [t.decode() for t in MADE_TEXTS if t in text]
                check(len(kept) == len(MADE_TEXTS), "the saved file holds the texts as they were (%r)" % kept)
        closed = s.close_tab(stem)
        if closed != "closed":
            print("     %s: Ctrl+W after the save: %s" % (name, closed))
            ok = False
            s.stop()
            first = True
        if not ok:
            failed.append(name)
        print("     %-50s %s" % (name, "ok" if ok else "FAILED"))
    s.stop()
    count = len(originals) + with_made
    print("     %d documents in %.0f s" % (count, time.time() - started))
    check(not failed, "every document looked at closes without a question and saves the same music (%d of %d failed: %r)"
          % (len(failed), count, failed))


SCENARIOS = {"documents": scenario_documents}


def main():
    return scenario_main(__doc__, SCENARIOS, "gemvane_groups_", "====")


if __name__ == "__main__":
    sys.exit(main())
