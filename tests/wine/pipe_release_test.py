#!/usr/bin/env python3
"""A Windows program's output pipe closes when the program ends, even while the desktop stays busy.

usage: pipe_release_test.py BUILD_DIR   (inside scripts/isolated.sh; ctest runs it there)

ctest waits for the end of a test's output pipe, not only for its process. If a test is the first
program to need the desktop, Wine starts explorer.exe from it, and explorer keeps the test's stderr
for as long as any other program uses the desktop: the test "hangs" after passing. The harness
prevents that by starting the desktop (tests/wine/prefix.sh, desktop anchor). This test plays the
bad order in a prefix of its own: program B (stdout and stderr on our pipe) asks for the desktop
window first, program A joins the desktop and stays, B ends; the pipe must then reach its end.
"""
import os
import select
import signal
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RUN = os.path.join(REPO, "tests", "wine", "run.sh")
WAIT = 60.0  # bound on every wait; the pipe normally ends at once


def wait_for(path, proc):
    deadline = time.monotonic() + WAIT
    while not os.path.exists(path):
        if proc.poll() is not None or time.monotonic() > deadline:
            raise RuntimeError("%s did not report the desktop (status %s)" % (path, proc.poll()))
        time.sleep(0.1)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def main():
    build = os.path.abspath(sys.argv[1])
    anchor = os.path.join(build, "tests", "fixtures", "desktop_anchor.exe")
    prefix = os.path.join(build, "harness-wineprefix")
    env = dict(os.environ, VELTRO_WINEPREFIX=prefix)
    env.setdefault("VELTRO_DESKTOP_ANCHOR", anchor)
    work = os.path.join(build, "harness-pipe-test")
    os.makedirs(work, exist_ok=True)
    ready_b, ready_a = os.path.join(work, "b-ready"), os.path.join(work, "a-ready")
    for p in (ready_b, ready_a):
        if os.path.exists(p):
            os.remove(p)
    subprocess.run([os.path.join(REPO, "tests", "wine", "prefix.sh"), prefix], env=env, check=True)
    read_end, write_end = os.pipe()
    b = a = None
    try:
        b = subprocess.Popen([RUN, anchor, windows_path(ready_b)], env=env, stdin=subprocess.DEVNULL,
                             stdout=write_end, stderr=write_end)
        os.close(write_end)
        wait_for(ready_b, b)
        a = subprocess.Popen([RUN, anchor, windows_path(ready_a)], env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(ready_a, a)
        b.send_signal(signal.SIGKILL)
        b.wait(WAIT)
        deadline = time.monotonic() + WAIT
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                print("FAILED: the pipe of a program that ended is still held %.0f s later "
                      "(a desktop explorer.exe inherited it)" % WAIT)
                return 1
            if select.select([read_end], [], [], left)[0] and not os.read(read_end, 4096):
                break
        print("PASSED: the pipe ended with the program while another program kept the desktop busy")
        return 0
    finally:
        for proc in (b, a):
            if proc and proc.poll() is None:
                proc.kill()
                proc.wait(WAIT)
        subprocess.run([os.path.join(REPO, "tests", "wine", "stop.sh"), prefix])
        os.close(read_end)


if __name__ == "__main__":
    sys.exit(main())
