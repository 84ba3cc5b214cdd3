"""The window programs started without a usable display: each says so on
stderr and ends with a non-zero status, never by a signal (a crash) nor by
running on with no window.

Usage: no_display_check.py PROGRAM [PROGRAM...]

The displays: DISPLAY unset, one with no server (a number no server holds),
and a server that refuses the program (it asks for a cookie the program's
XAUTHORITY does not hold)."""
import os
import subprocess
import sys
import tempfile

# Ends a hung run only: a program without a display ends at once.
HANG_SECONDS = 120


def free_display_number():
    """A display number with neither a socket nor a lock file."""
    for number in range(600, 1000):
        if not any(os.path.exists(p % number) for p in ("/tmp/.X11-unix/X%d", "/tmp/.X%d-lock")):
            return number
    raise RuntimeError("no free display number")


def refusing_server(folder):
    """An Xvfb that lets in only holders of a cookie nobody is given; its
    process and display name."""
    auth = os.path.join(folder, "server.auth")
    open(auth, "w").close()
    subprocess.run(["xauth", "-q", "-f", auth, "add", ":0", ".", os.urandom(16).hex()], check=True)
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-auth", auth, "-nolisten", "tcp"],
                              pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        server.wait()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number


def run(program, display, folder):
    """The program's status and stderr with DISPLAY set to display (None: unset)."""
    home = tempfile.mkdtemp(dir=folder)
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700)
    empty_auth = os.path.join(home, "empty.auth")
    open(empty_auth, "w").close()
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "XDG_DOCUMENTS_DIR")}
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_RUNTIME_DIR=runtime,
               XAUTHORITY=empty_auth, GEMVANE_AUDIO="null")
    if display is not None:
        env["DISPLAY"] = display
    try:
        done = subprocess.run([program], env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=HANG_SECONDS)
    except subprocess.TimeoutExpired:
        return None, "(still running after %d s)" % HANG_SECONDS
    return done.returncode, done.stderr


def main():
    programs = sys.argv[1:]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        server, refused = refusing_server(folder)
        try:
            cases = [("unset", None, "DISPLAY is not set"),
                     ("no server", ":%d" % free_display_number(), None),
                     ("refused", refused, None)]
            for program in programs:
                name = os.path.basename(program)
                for what, display, words in cases:
                    code, err = run(program, display, folder)
                    said = words or '"%s"' % display
                    ok = code is not None and code > 0 and said in err
                    print("%s %s, DISPLAY %s: status %s, stderr %r" % ("ok  " if ok else "FAIL", name, what, code,
                                                                        err[-300:]))
                    if not ok:
                        failures.append((name, what))
        finally:
            server.terminate()
            server.wait()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
