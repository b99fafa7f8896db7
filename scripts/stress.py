#!/usr/bin/env python3
"""Helper of scripts/stress.sh.

  stress.py pass BUILD_DIR OUT_PREFIX [CTEST_ARGS...]   (inside scripts/isolated.sh)
      Runs ctest -j2 once. A watchdog notes which tests run; one that outlives its hang limit gets a
      snapshot in OUT_PREFIX-hang-<test>.txt (our processes, who holds its output pipe, Wine
      backtraces of every process) and is then ended, so a hang costs minutes, not the ctest timeout.
      VELTRO_STRESS_HANG_SECONDS overrides the hang limit of every test.
      Writes OUT_PREFIX.tsv (test, result, seconds) and OUT_PREFIX.log (ctest's output).
  stress.py summary OUT_DIR
      Prints runs, failures and min/median/max seconds per test; exit status 1 if any run failed.
"""
import glob
import json
import os
import re
import signal
import statistics
import subprocess
import sys
import threading
import time

HANG_FRACTION = 0.4  # of the test's ctest TIMEOUT
DEFAULT_TIMEOUT = 1500.0  # ctest's own default

START_RE = re.compile(r"^\s*Start\s+\d+: (\S+)\s*$")
END_RE = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (\S+) \.*\s*(.*?)\s+([\d.]+) sec\s*$")


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def cmdline(pid):
    return read("/proc/%d/cmdline" % pid).replace(b"\0", b" ").decode("utf-8", "replace").strip()


def our_pids():
    """Every process in this network namespace (the isolated run), but not this script."""
    mine = os.readlink("/proc/self/ns/net")
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            if os.readlink("/proc/%s/ns/net" % entry) == mine:
                pids.append(int(entry))
        except OSError:
            pass
    return pids


def parent(pid):
    stat = read("/proc/%d/stat" % pid).decode("utf-8", "replace")
    try:
        return int(stat.rsplit(")", 1)[1].split()[1])
    except (IndexError, ValueError):
        return 0


def descendants(root, pids):
    tree = {p: parent(p) for p in pids}
    found, frontier = set(), {root}
    while frontier:
        frontier = {p for p, pp in tree.items() if pp in frontier and p not in found}
        found |= frontier
    return found


def pipes_of(pid):
    """{fd: inode} of the pipes process pid has open."""
    out = {}
    try:
        for fd in os.listdir("/proc/%d/fd" % pid):
            try:
                link = os.readlink("/proc/%d/fd/%s" % (pid, fd))
            except OSError:
                continue
            if link.startswith("pipe:["):
                out[int(fd)] = link[6:-1]
    except OSError:
        pass
    return out


def holders(inodes, pids, exclude):
    found = {}
    for p in pids:
        if p in exclude:
            continue
        for fd, inode in pipes_of(p).items():
            if inode in inodes:
                found.setdefault(p, []).append(fd)
    return found


def running_wine_prefixes(build):
    prefixes = {os.environ.get("VELTRO_WINEPREFIX", os.path.join(build, "wineprefix")),
                os.path.join(build, "scenario-wineprefix")}
    live = set()
    for p in our_pids():
        if "wineserver" not in cmdline(p):
            continue
        for var in read("/proc/%d/environ" % p).split(b"\0"):
            if var.startswith(b"WINEPREFIX=") and var[11:].decode() in prefixes:
                live.add(var[11:].decode())
    return sorted(live)


class Pass:
    def __init__(self, build, out_prefix, ctest_args):
        self.build = build
        self.out_prefix = out_prefix
        self.ctest_args = ctest_args
        self.limits = self.hang_limits()
        self.started = {}  # test -> monotonic start
        self.results = []  # (test, result, seconds)
        self.ended = {}  # test the watchdog ended -> when
        self.lock = threading.Lock()
        self.done = threading.Event()

    def hang_limits(self):
        shown = subprocess.run(["ctest", "--show-only=json-v1"] + self.ctest_args, cwd=self.build,
                               capture_output=True, text=True, check=True).stdout
        limits = {}
        self.tokens = {}
        for t in json.loads(shown)["tests"]:
            timeout = DEFAULT_TIMEOUT
            for prop in t.get("properties", []):
                if prop["name"] == "TIMEOUT":
                    timeout = float(prop["value"])
            limits[t["name"]] = float(os.environ.get("VELTRO_STRESS_HANG_SECONDS", HANG_FRACTION * timeout))
            # What the test's processes show in their command lines: its programs and scripts.
            self.tokens[t["name"]] = [os.path.basename(a) for a in t.get("command", [])
                                      if a.endswith((".exe", ".py")) and os.path.basename(a) != "run.sh"]
        return limits

    def run(self):
        cmd = ["ctest", "-j2", "--output-on-failure"] + self.ctest_args
        log = open(self.out_prefix + ".log", "w")
        self.ctest = subprocess.Popen(cmd, cwd=self.build, stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, text=True, errors="replace")
        watchdog = threading.Thread(target=self.watch, daemon=True)
        watchdog.start()
        for line in self.ctest.stdout:
            log.write(line)
            log.flush()
            sys.stdout.write(line)
            sys.stdout.flush()
            m = START_RE.match(line)
            if m:
                with self.lock:
                    self.started[m.group(1)] = time.monotonic()
                continue
            m = END_RE.match(line)
            if m:
                name, result, seconds = m.group(1), m.group(2).strip("* "), float(m.group(3))
                with self.lock:
                    self.started.pop(name, None)
                    if name in self.ended:
                        result = "Hang (ended by stress.py; see %s-hang-%s.txt)" % (self.out_prefix, name)
                    self.results.append((name, result, seconds))
        self.ctest.wait()
        self.done.set()
        log.close()
        with open(self.out_prefix + ".tsv", "w") as f:
            for name, result, seconds in self.results:
                f.write("%s\t%s\t%.2f\n" % (name, result, seconds))
        return self.ctest.returncode

    def watch(self):
        while not self.done.wait(2.0):
            now = time.monotonic()
            with self.lock:
                late = [n for n, t0 in self.started.items()
                        if n not in self.ended and now - t0 > self.limits.get(n, DEFAULT_TIMEOUT)]
                stuck = [n for n, t1 in self.ended.items() if n in self.started and now - t1 > 30 and t1 > 0]
            for name in late:
                self.snapshot_and_end(name, now - self.started.get(name, now))
            for name in stuck:
                self.end_with_server(name)

    def test_processes(self, name, pids):
        """The ctest child running test name, if it is still there, and everything below it."""
        tokens = self.tokens.get(name) or [name]
        for child in pids:
            if parent(child) == self.ctest.pid and any(tok in cmdline(child) for tok in tokens):
                return child, descendants(child, pids) | {child}
        return None, set()

    def snapshot_and_end(self, name, age):
        path = "%s-hang-%s.txt" % (self.out_prefix, name)
        pids = our_pids()
        child, tree = self.test_processes(name, pids)
        ctest_pipes = set(pipes_of(self.ctest.pid).values())
        # The test's own pipes: those of its process if it is alive; otherwise every ctest pipe that
        # no other live test process writes to.
        if child:
            mine = set(pipes_of(child).values()) & ctest_pipes
        else:
            others = set()
            for p in pids:
                if parent(p) == self.ctest.pid:
                    others |= set(pipes_of(p).values())
            mine = ctest_pipes - others
        held = holders(mine, pids, exclude={self.ctest.pid})
        with open(path, "w") as f:
            f.write("%s still running after %.0f s (limit %.0f s)\n" % (name, age, self.limits.get(name, 0)))
            f.write("test process: %s\n\n" % (child or "gone"))
            f.write("== processes of this run\n")
            ps = subprocess.run(["ps", "-o", "pid,ppid,pgid,sid,etimes,stat,wchan:30,args", "--forest", "-p",
                                 ",".join(str(p) for p in pids)], capture_output=True, text=True)
            f.write(ps.stdout + "\n")
            f.write("== processes holding the test's output pipe %s\n" % sorted(mine))
            for p, fds in sorted(held.items()):
                f.write("%d (parent %d) fds %s: %s\n" % (p, parent(p), fds, cmdline(p)))
            for prefix in running_wine_prefixes(self.build):
                f.write("\n== Wine processes and backtraces in %s\n" % prefix)
                env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")
                for command in ("info proc", "bt all"):
                    try:
                        r = subprocess.run(["winedbg", "--command", command], env=env, stdin=subprocess.DEVNULL,
                                           capture_output=True, text=True, errors="replace", timeout=120)
                        f.write(r.stdout + r.stderr)
                    except subprocess.TimeoutExpired:
                        f.write("(winedbg %r did not finish in 120 s)\n" % command)
        with self.lock:
            self.ended[name] = time.monotonic()
        # Not the wineserver, which may hold a dup of the pipe for a handle some process still has:
        # ending it would end the other test too. It goes only if the test is still there 30 s later.
        victims = tree | {p for p in held if "wineserver" not in cmdline(p)}
        for p in victims:
            try:
                os.kill(p, signal.SIGKILL)
            except OSError:
                pass
        print("stress.py: %s hung; snapshot in %s; ended %d processes" % (name, path, len(victims)), flush=True)

    def end_with_server(self, name):
        with self.lock:
            self.ended[name] = 0  # once
        pids = our_pids()
        held = holders(set(pipes_of(self.ctest.pid).values()), pids, exclude={self.ctest.pid})
        for p in held:
            try:
                os.kill(p, signal.SIGKILL)
            except OSError:
                pass
        print("stress.py: %s still held 30 s later; ended every holder of ctest's pipes: %s"
              % (name, sorted(held)), flush=True)


def summary(out_dir):
    runs = {}
    passes = sorted(glob.glob(os.path.join(out_dir, "pass-*.tsv")))
    for tsv in passes:
        with open(tsv) as f:
            for line in f:
                name, result, seconds = line.rstrip("\n").split("\t")
                runs.setdefault(name, []).append((result, float(seconds), os.path.basename(tsv)[:-4]))
    if not runs:
        print("no results in %s" % out_dir)
        return 1
    width = max(len(n) for n in runs)
    print("\n%d passes, results in %s" % (len(passes), out_dir))
    print("%-*s %5s %6s %9s %9s %9s" % (width, "test", "runs", "failed", "min s", "median s", "max s"))
    failed_any = False
    for name in sorted(runs):
        r = runs[name]
        times = [s for _, s, _ in r]
        failures = [(res, where) for res, _, where in r if res != "Passed"]
        failed_any |= bool(failures)
        print("%-*s %5d %6d %9.2f %9.2f %9.2f" % (width, name, len(r), len(failures), min(times),
                                                  statistics.median(times), max(times)))
        for res, where in failures:
            print("%-*s   %s: %s" % (width, "", where, res))
    # A pass that reported fewer tests than the others was cut short.
    most = max(len(r) for r in runs.values())
    for name, r in runs.items():
        if len(r) < len(passes) and len(r) < most:
            failed_any = True
            print("%s reported in only %d of %d passes" % (name, len(r), len(passes)))
    return 1 if failed_any else 0


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "pass":
        return Pass(os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3]), sys.argv[4:]).run()
    if len(sys.argv) == 3 and sys.argv[1] == "summary":
        return summary(sys.argv[2])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
