#!/usr/bin/env python3
"""Starts the vendor simulator on free loopback ports, runs one command with VELTRO_SIM_PORT,
VELTRO_SIM_HTTPS_PORT, VELTRO_SIM_HTTPS_PORTS ("name=port;..." of the ports serving the certificates a
client must refuse) and VELTRO_SIM_URL set, stops the simulator and returns the command's status.

usage: run_with_sim.py [--config FILE] [--log FILE] [--timeout S] [--tls-dir DIR [--trust-with EXE]]
                       -- command args...
--tls-dir: the test certificate authority's folder (tools/make_test_ca.sh); HTTPS is served with its
certificates. --trust-with: the fixture that puts DIR/ca.der into the command's Wine prefix's machine
root store first (run through tests/wine/run.sh, which finds the prefix from the fixture's build tree),
and DIR/user_ca.der into its current user's root store, as a user without administrator rights can.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    argv = sys.argv[1:]
    if "--" not in argv:
        sys.stderr.write(__doc__)
        return 2
    split = argv.index("--")
    ap = argparse.ArgumentParser()
    ap.add_argument("--config")
    ap.add_argument("--log")
    ap.add_argument("--timeout", type=float, default=900.0)
    ap.add_argument("--package-size", type=int)
    ap.add_argument("--tls-dir")
    ap.add_argument("--trust-with")
    opts = ap.parse_args(argv[:split])
    command = argv[split + 1:]
    if not command:
        sys.stderr.write(__doc__)
        return 2

    tmp = tempfile.mkdtemp(prefix="veltro-run-")
    port_file = os.path.join(tmp, "ports.json")
    sim_cmd = [sys.executable, os.path.join(HERE, "vendor_sim.py"), "--port-file", port_file,
               "--parent-pid", str(os.getpid()), "--idle-timeout", str(opts.timeout + 60)]
    if opts.config:
        sim_cmd += ["--config", opts.config]
    if opts.log:
        sim_cmd += ["--log", opts.log]
    if opts.package_size:
        sim_cmd += ["--package-size", str(opts.package_size)]
    if opts.tls_dir:
        sim_cmd += ["--tls-dir", opts.tls_dir]
    if opts.tls_dir and opts.trust_with:
        run = os.path.join(os.path.dirname(os.path.dirname(HERE)), "tests", "wine", "run.sh")
        for der, store in (("ca.der", ["machine"]), ("user_ca.der", [])):
            code = subprocess.run([run, opts.trust_with, "Z:" + os.path.join(os.path.abspath(opts.tls_dir), der).replace("/", "\\")]
                                  + store, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=120).returncode
            if code != 0:
                sys.stderr.write("run_with_sim: could not trust %s (exit %d)\n" % (der, code))
                return 3
    sim = subprocess.Popen(sim_cmd)
    try:
        deadline = time.monotonic() + 60
        while not os.path.exists(port_file):
            if sim.poll() is not None or time.monotonic() > deadline:
                sys.stderr.write("run_with_sim: simulator did not start\n")
                return 3
            time.sleep(0.05)
        with open(port_file) as f:
            ports = json.load(f)
        env = dict(os.environ)
        env["VELTRO_SIM_PORT"] = str(ports["http_port"])
        env["VELTRO_SIM_HTTPS_PORT"] = str(ports["https_port"])
        env["VELTRO_SIM_HTTPS_PORTS"] = ";".join("%s=%d" % item for item in sorted(ports.get("https_ports", {}).items()))
        env["VELTRO_SIM_URL"] = "http://127.0.0.1:%d" % ports["http_port"]
        try:
            return subprocess.run(command, env=env, timeout=opts.timeout).returncode
        except subprocess.TimeoutExpired:
            sys.stderr.write("run_with_sim: command timed out\n")
            return 124
    finally:
        try:
            if sim.poll() is None:
                req = urllib.request.Request("http://127.0.0.1:%d/__shutdown" % json.load(open(port_file))["http_port"],
                                             data=b"{}", method="POST")
                urllib.request.urlopen(req, timeout=5).read()
        except Exception:  # the simulator may already be gone; terminate below
            pass
        try:
            sim.wait(timeout=10)
        except subprocess.TimeoutExpired:
            sim.terminate()
            try:
                sim.wait(timeout=5)
            except subprocess.TimeoutExpired:
                sim.kill()
                sim.wait()
        for name in os.listdir(tmp):
            os.remove(os.path.join(tmp, name))
        os.rmdir(tmp)


if __name__ == "__main__":
    sys.exit(main())
