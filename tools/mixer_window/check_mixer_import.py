#!/usr/bin/env python3
"""Importing a damaged mix link keeps the open mix (real X clicks and keys,
fixture Effects.brevlin: cells with effects, 90 beats per minute, root D).

The mix is saved through Menu and Save's name entry as it is; a link to the
same mix whose Base64 archive is cut in half (as a mail program cuts a long
link) is put on the clipboard (xclip); Menu, Import, "Brevlin Data from
Clipboard": the alert "Import failed" / "Format error", its OK; Save under a
new name; the window closed. Save's name entry shows the mix's name both
times; the mix saved after the import, and the autosave written on close,
equal the one saved before (every field but the file path).

With a composer share link (LINK, a file holding one) the clipboard gets
its first half instead: the alert says "Import failed" and why, and nothing
is written into the folder where imported links go.

usage: check_mixer_import.py TOOL FIXTURE [LINK]
(run on an X display; HOME names the tool's home folder, made afresh)"""
import base64
import glob
import io
import json
import os
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_mixer_names import saved_text  # noqa: E402

USER = "quenvar/brevlin/paks/User_Content"
PREFIX = "http://brevlin.org/?bvn4"
TOOL_SECONDS = 300  # the tool bounds each of its own waits; this only ends a hung run
MENU = "xclick:59,30 waitdialog:BrevlinMenuDialog"
STEPS = " ".join([
    MENU, "xgadget:savebutton waitdialog:KxDialog_EditTextDialog awaitfocus:textedit logtext:textedit xgadget:okbutton",
    "waitdialog:BrevlinMenuDialog xgadget:importbutton waitdialog:KxDialog_ItemSelector xkey:Return waitdialog:KxDialog_Alert",
    "logtext:headingtext logtext:messagetext xgadget:okbutton waitdialog:BrevlinMenuDialog",
    "xgadget:savebutton waitdialog:KxDialog_EditTextDialog awaitfocus:textedit logtext:textedit xtype:Kept",
    "waittext:textedit:EffectsKept xgadget:okbutton",
    "waitdialog:BrevlinMenuDialog quit"])


def cut_link(text):
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("mix.brevlin", text)
    payload = base64.urlsafe_b64encode(data.getvalue()).decode().rstrip("=")
    return PREFIX + payload[:len(payload) // 2]


def without_path(text):
    """The mix's compact text without its file path (field 2 of "g")."""
    mix = json.loads(text)
    general = mix["m"][0]["g"]
    fields = {general[i]: general[i + 1] for i in range(0, len(general) - 1, 2)}
    fields.pop(2, None)
    mix["m"][0]["g"] = sorted(fields.items())
    return mix


def main():
    tool, fixture = sys.argv[1:3]
    composer = open(sys.argv[3], encoding="utf-8").read().strip() if len(sys.argv) > 3 else None
    home = os.environ["HOME"]
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(os.path.join(home, "Documents", USER))
    os.makedirs(os.path.join(home, "config"))
    with open(fixture, encoding="utf-8") as f:
        link = cut_link(f.read())
    alert = ("text headingtext=Import failed", "text messagetext=Format error")
    if composer:
        link = composer[:len(composer) // 2]
        alert = ("text headingtext=Import failed",
                 "text messagetext=The composer link does not read as a document: it is cut short or damaged.")
    # xclip keeps the clipboard in its own background process.
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=link.encode(), check=True, timeout=30)
    run = subprocess.run([tool, "--mix", fixture, "--script", STEPS], capture_output=True, text=True,
                         timeout=TOOL_SECONDS)
    print(run.stdout + run.stderr)
    failures = []
    lines = run.stdout.splitlines()
    if run.returncode != 0:
        failures.append("the tool ended with %d" % run.returncode)
    for want in alert:
        if want not in lines:
            failures.append("no alert line %r" % want)
    names = [l for l in lines if l.startswith("text textedit=")]
    if names != ["text textedit=Effects"] * 2:
        failures.append("Save's name entry showed %r, not the mix's name twice" % names)
    folder = os.path.join(home, "Documents", USER)
    before = os.path.join(folder, "Effects.brevlin")
    after = [p for p in glob.glob(os.path.join(folder, "*.brevlin")) if p != before]
    autosaves = glob.glob(os.path.join(folder, "*.autosave"))
    if not os.path.exists(before) or len(after) != 1 or len(autosaves) != 1:
        failures.append("saved files: %r" % sorted(os.listdir(folder)))
    else:
        kept = without_path(saved_text(before))
        general = dict(kept["m"][0]["g"])
        if general.get(0) != 90 or general.get(1) != "D" or len(kept["m"]) < 4:
            failures.append("the mix saved before the import is not the fixture's: %r" % kept)
        for path in after + autosaves:
            if without_path(saved_text(path)) != kept:
                failures.append("%s differs from the mix before the import:\n%s\n%s"
                                % (os.path.basename(path), saved_text(path), saved_text(before)))
    web = os.path.join(home, "Documents", "quenvar", "media", "web")
    if os.path.isdir(web) and os.listdir(web):
        failures.append("the import wrote %r" % os.listdir(web))
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
