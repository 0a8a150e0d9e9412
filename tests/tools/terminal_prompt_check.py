#!/usr/bin/env python3
"""Drives `orvanta extract` on a terminal (a pseudo-terminal) when a volume is
missing: the disk prompt and the wrong-disk message with the package's own
texts, OK once the volume is back, Cancel, and Ctrl-C at the prompt.

usage: terminal_prompt_check.py ORVANTA WORK_DIR
"""

import os
import pty
import random
import fcntl
import select
import shutil
import signal
import struct
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pkgref  # noqa: E402

failures = []

# Large enough that its decode takes well over the time a signal needs.
BIG_SIZE = 8 << 20


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what)


class Session:
    """orvanta with stdin, stdout and stderr on a pseudo-terminal."""

    def __init__(self, argv, columns=None):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            if columns:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
            os.execv(argv[0], argv)
        self.seen = b""

    def wait_for(self, text, timeout=60):
        deadline = time.monotonic() + timeout
        while text.encode() not in self.seen:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.fd], [], [], max(left, 0))
            if not ready:
                return False
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                return False
            if not chunk:
                return False
            self.seen += chunk
        # Later waits look only at what comes after this point.
        self.seen = self.seen[self.seen.index(text.encode()) + len(text):]
        return True

    def send(self, text):
        os.write(self.fd, text.encode())

    def finish(self, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.2)
            if ready:
                try:
                    chunk = os.read(self.fd, 4096)
                    self.seen += chunk
                    if chunk:
                        continue
                except OSError:
                    pass
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                os.close(self.fd)
                return os.waitstatus_to_exitcode(status)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        return None


def make_package(orvanta, work):
    src = os.path.join(work, "src")
    os.makedirs(src)
    data = bytes((i * 131 + (i >> 5)) & 0xFF for i in range(40000))
    with open(os.path.join(src, "DATA.BIN"), "wb") as f:
        f.write(data)
    with open(os.path.join(src, "package.toml"), "w") as f:
        f.write('name = "Prompt"\nvolumeSize = 2048\n'
                '[texts]\ndiskPrompt = "Disk please #"\nwrongDisk = "Still not there."\n'
                'ok = "Go"\ncancel = "Stop"\n'
                '[[files]]\nsource = "DATA.BIN"\n')
    with open(os.path.join(work, "stub.bin"), "wb") as f:
        f.write(pkgref.minimal_pe())
    pkg = os.path.join(work, "pkg")
    done = subprocess.run([orvanta, "pack", os.path.join(src, "package.toml"), "-o", pkg,
                           "--stub", os.path.join(work, "stub.bin")], capture_output=True)
    check(done.returncode == 0, "pack: %s" % done.stderr)
    check(os.path.exists(os.path.join(pkg, "DISK3.CMP")), "at least three volumes")
    return pkg, data


def nothing_written(folder):
    return not os.path.exists(folder) or not os.listdir(folder)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    orvanta, work = argv[1:]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    pkg, data = make_package(orvanta, work)
    setup = os.path.join(pkg, "SETUP.EXE")
    disk2 = os.path.join(pkg, "DISK2.CMP")
    away = os.path.join(work, "DISK2.CMP.away")

    # OK while the volume is still missing, then OK once it is back.
    os.rename(disk2, away)
    out = os.path.join(work, "ok")
    s = Session([orvanta, "extract", setup, "-d", out])
    check(s.wait_for("DISK2.CMP is not there (looked in %s/)" % pkg),
          "the prompt names the missing volume and where it looked")
    check(s.wait_for("Disk please #2 [Go/Stop] "), "disk prompt with the package's texts")
    s.send("go\n")
    check(s.wait_for("Still not there. [Go] "), "wrong-disk message")
    s.send("\n")
    check(s.wait_for("Disk please #2 [Go/Stop] "), "prompt again")
    os.rename(away, disk2)
    s.send("1\n")
    status = s.finish()
    check(status == 0, "extract after the volume came back: status %s %r" % (status, s.seen))
    got = open(os.path.join(out, "DATA.BIN"), "rb").read() if os.path.exists(
        os.path.join(out, "DATA.BIN")) else None
    check(got == data, "extracted byte for byte")
    check(not [n for n in os.listdir(out) if n.endswith(".$$$")], "staging file removed")

    # Cancel at the prompt, and Ctrl-C at the prompt.
    for what, answer in (("cancel", lambda s: s.send("Stop\n")),
                         ("interrupt", lambda s: os.kill(s.pid, signal.SIGINT))):
        os.rename(disk2, away)
        out = os.path.join(work, what)
        s = Session([orvanta, "extract", setup, "-d", out])
        check(s.wait_for("Disk please #2 [Go/Stop] "), "%s: disk prompt" % what)
        answer(s)
        status = s.finish()
        os.rename(away, disk2)
        check(status == 3, "%s: status %s %r" % (what, status, s.seen))
        check(not os.path.exists(out), "%s: the folder extract made is removed again" % what)
        expected = b"interrupted" if what == "interrupt" else b"cancelled at"
        check(expected in s.seen, "%s: message %r" % (what, s.seen))

    # Ctrl-C while test decodes a large package: once the bar is on the
    # terminal, the signal ends the check with one line and status 3.
    big_src = os.path.join(work, "big")
    os.makedirs(big_src)
    with open(os.path.join(big_src, "BIG.BIN"), "wb") as f:
        f.write(random.Random(9).randbytes(BIG_SIZE))
    with open(os.path.join(big_src, "package.toml"), "w") as f:
        f.write('name = "Big"\n[[files]]\nsource = "BIG.BIN"\n')
    big = os.path.join(work, "bigpkg")
    done = subprocess.run([orvanta, "pack", "-q", os.path.join(big_src, "package.toml"), "-o",
                           big, "--stub", os.path.join(work, "stub.bin")], capture_output=True)
    check(done.returncode == 0, "pack the large package: %s" % done.stderr)
    s = Session([orvanta, "test", os.path.join(big, "SETUP.EXE")])
    check(s.wait_for("checking ["), "test shows a bar labelled checking on a terminal")
    os.kill(s.pid, signal.SIGINT)
    status = s.finish()
    check(status == 3, "test interrupted: status %s %r" % (status, s.seen))
    lines = [line for line in s.seen.replace(b"\r", b"\n").split(b"\n")
             if line.strip() and not line.rstrip().endswith(b"%")]  # bars, or what is left of one
    check(len(lines) == 1 and b"interrupted" in lines[0] and lines[0].startswith(b"orvanta: "),
          "test interrupted: one line %r" % lines)

    # The bars name their phase and fit the terminal: a package without a
    # record is checked, then extracted; one with a record is extracted at
    # once, its volumes proven by their hashes.
    for record, phases in ((False, [b"checking [", b"extracting ["]), (True, [b"extracting ["])):
        folder = os.path.join(work, "bars-%s" % record)
        done = subprocess.run([orvanta, "pack", "-q", os.path.join(big_src, "package.toml"), "-o",
                               folder, "--stub", os.path.join(work, "stub.bin")] +
                              ([] if record else ["--no-integrity"]), capture_output=True)
        check(done.returncode == 0, "pack for the bars: %s" % done.stderr)
        for columns in (50, 132):
            out = os.path.join(work, "bars-out-%s-%d" % (record, columns))
            s = Session([orvanta, "extract", os.path.join(folder, "SETUP.EXE"), "-d", out],
                        columns)
            status = s.finish(timeout=240)
            check(status == 0, "extract with bars: status %s" % status)
            drawn = [line for line in s.seen.replace(b"\r", b"\n").split(b"\n") if b"[" in line]
            seen = []
            for line in drawn:
                phase = line[:line.index(b"[") + 1]
                if phase not in seen:
                    seen.append(phase)
                check(len(line) == columns - 1,
                      "a bar %d wide on a terminal of %d: %r" % (len(line), columns, line))
            check(seen == phases, "record %s: phases %r, expected %r" % (record, seen, phases))
            shutil.rmtree(out, ignore_errors=True)

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
