#!/usr/bin/env python3
"""Runs every benchmark of the installer in one go and prints one table of figures and ratios.

usage (inside scripts/isolated.sh, which scripts/bench.sh does): run_bench.py BUILD_DIR [PART...]
PART: net, start or run (default: all three; the size row is always printed).

Rows: executable size against its 1.3 MB budget; a 256 MiB package from the same loopback server
through curl's command-line tool, the WinINet route and the capped libcurl route; the same package
from nginx with a per-connection rate limit through curl's tool (one connection) and through both
routes in pieces (up to four connections), and without the limit the routes in pieces against the
same routes on one connection (interleaved); start to visible
window of the installer against a minimal window program (median of interleaved runs); peak private
memory and UI-thread CPU of the installer while it downloads and installs a 256 MiB package; the time
from the package's last byte leaving the server to the installer package's process being created
(median of three runs) against one signature check of the same package alone.
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
SIM = os.path.join(REPO, "tests", "sim", "vendor_sim.py")
RUN = os.path.join(REPO, "tests", "wine", "run.sh")
PACKAGE_SIZE = 256 * 1024 * 1024
SIZE_BUDGET = 1300000
CURL_CAP_MIBS = 20.0
# nginx's limit_rate for the per-connection limited location, in MiB/s.
LIMIT_MIBS = 4
START_RUNS = int(os.environ.get("VELTRO_BENCH_START_RUNS", "10"))
LATENCY_RUNS = int(os.environ.get("VELTRO_BENCH_LATENCY_RUNS", "3"))

sys.path.insert(0, os.path.join(REPO, "tests", "scenarios"))
# The installer reads its test server from HKLM and installs only packages of a trusted signer.
from installer_driver import set_endpoint, sign_package, trust_test_signer, wait_listening  # noqa: E402


def log(text):
    sys.stderr.write("bench: %s\n" % text)
    sys.stderr.flush()


class Server:
    """The vendor simulator on a free loopback port, HTTP only."""

    def __init__(self, workdir, name, package_file=None):
        self.port_file = os.path.join(workdir, name + "-ports.json")
        cmd = [sys.executable, SIM, "--port-file", self.port_file, "--https-port", "-1",
               "--idle-timeout", "1800", "--package-size", str(PACKAGE_SIZE)]
        if package_file:
            cmd += ["--package-file", package_file]
        # Bytes of /pkg/Veltro9.0.exe: a download counts only when it brought all of them.
        self.size = os.path.getsize(package_file) if package_file else PACKAGE_SIZE
        self.proc = subprocess.Popen(cmd)
        deadline = time.monotonic() + 30
        while not (os.path.exists(self.port_file) and os.path.getsize(self.port_file) > 0):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the vendor simulator did not start")
            time.sleep(0.05)
        time.sleep(0.05)
        with open(self.port_file) as f:
            self.url = "http://127.0.0.1:%d" % json.load(f)["http_port"]

    def requests(self, path):
        with urllib.request.urlopen(self.url + "/__requests?path=" + path, timeout=30) as answer:
            return json.loads(answer.read().decode("utf-8"))

    def clear_requests(self):
        urllib.request.urlopen(urllib.request.Request(self.url + "/__clear", data=b"", method="POST"), timeout=30).read()

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


class Nginx:
    """nginx serving one file (the signed 256 MiB package) on a free loopback port, for when the
    simulator is the limit."""

    def __init__(self, workdir, payload):
        self.size = os.path.getsize(payload)
        root = os.path.join(workdir, "nginx")
        os.makedirs(os.path.join(root, "www", "pkg"))
        os.makedirs(os.path.join(root, "tmp"))
        # A symbolic link, not a second name of the file: the installer refuses to read a file with other
        # hard links, and the signature check alone reads the same file.
        os.symlink(payload, os.path.join(root, "www", "pkg", "Veltro9.0.exe"))
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        conf = os.path.join(root, "nginx.conf")
        tmp = os.path.join(root, "tmp")
        with open(conf, "w") as f:
            f.write("daemon off; master_process off; worker_processes 1; pid %s/nginx.pid;\n" % root)
            f.write("error_log %s/error.log; events { worker_connections 64; }\n" % root)
            f.write("http { access_log off; sendfile on; tcp_nopush on; default_type application/octet-stream;\n")
            for kind in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"):
                f.write("  %s_temp_path %s/%s;\n" % (kind, tmp, kind))
            # /limited/ serves the same file, each connection at LIMIT_MIBS (a server or CDN capping
            # each connection).
            f.write("  server { listen 127.0.0.1:%d; root %s/www;\n" % (port, root))
            f.write("    location /limited/ { alias %s/www/pkg/; limit_rate %dm; } } }\n" % (root, LIMIT_MIBS))
        self.proc = subprocess.Popen(["nginx", "-p", root, "-c", conf], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.url = "http://127.0.0.1:%d" % port
        wait_listening(self.proc, port, "nginx")

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def windows_path(path):
    """The Windows path of a file: on the prefix's C: drive when it lies there (the installer's helpers
    refuse a file whose path leads elsewhere than its final path, and Wine names such a file by C:),
    else on Z:."""
    full = os.path.abspath(path)
    prefix = os.environ.get("VELTRO_WINEPREFIX") or os.environ.get("WINEPREFIX")
    if prefix:
        drive_c = os.path.join(os.path.realpath(prefix), "drive_c") + os.sep
        if os.path.realpath(full).startswith(drive_c):
            return "C:\\" + os.path.realpath(full)[len(drive_c):].replace("/", "\\")
    return "Z:" + full.replace("/", "\\")


def figures(text):
    out = {}
    for line in text.splitlines():
        parts = line.split()
        if len(parts) == 2:
            try:
                out[parts[0]] = float(parts[1])
            except ValueError:
                pass
    return out


def wine(build, args, env=None, timeout=900):
    result = subprocess.run([RUN] + args, env=dict(os.environ, **(env or {})), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout, text=True)
    if result.returncode != 0:
        log("%s ended with %d: %s" % (os.path.basename(args[0]), result.returncode, result.stdout.strip()))
    return figures(result.stdout)


def curl_cli(url, out_path):
    """MiB/s of curl's command-line tool fetching url into a file (best of three)."""
    best = 0.0
    for _ in range(3):
        text = subprocess.run(["curl", "-s", "-o", out_path, "-w", "%{speed_download}", url],
                              stdout=subprocess.PIPE, text=True, timeout=600).stdout
        best = max(best, float(text or 0) / 1048576.0)
        os.remove(out_path)
    return best


def curl_cli_seconds(url, out_path):
    """Seconds curl's command-line tool takes to fetch url into a file over one connection (once)."""
    text = subprocess.run(["curl", "-s", "-o", out_path, "-w", "%{time_total} %{size_download}", url],
                          stdout=subprocess.PIPE, text=True, timeout=1800).stdout.split()
    os.remove(out_path)
    return float(text[0]) if text else 0.0, int(float(text[1])) if len(text) > 1 else 0


def pieces_rows(build, tests, work, web):
    """Rows of the routes in pieces on nginx: with a per-connection limit against curl's tool on one
    connection, and without it against the same route on one connection (interleaved, best of each)."""
    rows = []
    bench = os.path.join(tests, "bench_net.exe")
    limited = web.url + "/limited/Veltro9.0.exe"
    log("nginx with %d MiB/s per connection: curl's tool (one connection), then both routes in pieces" % LIMIT_MIBS)
    curl_s, curl_bytes = curl_cli_seconds(limited, os.path.join(work, "curl-limited.bin"))
    rows.append(("curl command line, nginx %d MiB/s/conn" % LIMIT_MIBS, "%.1f s" % curl_s,
                 "%.1f MiB/s" % (curl_bytes / 1048576.0 / curl_s if curl_s else 0.0), None, ""))
    peak = 0.0
    for name, mode in (("WinINet", "wininet-pieces"), ("libcurl", "libcurl-pieces")):
        key = mode.replace("-", "_")
        r = wine(build, [bench, "--once", limited, mode], timeout=1800)
        ok = r.get(key + "_bytes") == web.size
        s = r.get(key + "_seconds", 0.0) if ok else 0.0
        peak = max(peak, r.get(key + "_peak_private_mb", 0.0))
        rows.append(("%s in pieces, nginx %d MiB/s/conn" % (name, LIMIT_MIBS),
                     "%.1f s, %d conn" % (s, r.get(key + "_connections", 0)), "curl CLI %.1f s" % curl_s,
                     s / curl_s if curl_s and ok else 0.0, "<= 0.30"))
    url = web.url + "/pkg/Veltro9.0.exe"
    log("nginx without a limit: each route on one connection and in pieces, interleaved")
    best = {}
    for name, one, pieces, rounds in (("WinINet", "wininet", "wininet-pieces", 3),
                                      ("libcurl", "libcurl", "libcurl-pieces", 1)):
        for _ in range(rounds):
            for mode in (one, pieces):
                key = mode.replace("-", "_")
                r = wine(build, [bench, "--once", url, mode])
                mibs = r.get(key + "_mibs", 0.0) if r.get(key + "_bytes") == web.size else 0.0
                best[mode] = max(best.get(mode, 0.0), mibs)
                if mode == pieces:
                    peak = max(peak, r.get(key + "_peak_private_mb", 0.0))
        rows.append(("%s in pieces, nginx" % name, "%.1f MiB/s" % best[pieces], "one conn. %.1f MiB/s" % best[one],
                     best[pieces] / best[one] if best[one] else 0.0, ">= 0.95"))
    rows.append(("peak private memory, download in pieces", "%.1f MB" % peak, "budget 40 MB", peak / 40.0, "<= 1.00"))
    return rows


def padded_package(build, path):
    """The stand-in installer padded to the package size (the padding is overlay data of the PE)."""
    with open(os.path.join(build, "tests", "fixtures", "fake_installer.exe"), "rb") as f:
        data = f.read()
    block = bytes((i * 7) & 0xFF for i in range(251)) * 4096
    with open(path, "wb") as f:
        f.write(data)
        left = PACKAGE_SIZE - len(data)
        while left > 0:
            f.write(block[:left])
            left -= min(left, len(block))
    return path


def fresh_install(prefix, env):
    """Forgets an earlier run's install: its registry key and folder (with the package kept there)."""
    subprocess.run(["wine", "reg", "delete", "HKCU\\Software\\Morvek", "/f"], env=env, timeout=60,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.rmtree(os.path.join(prefix, "drive_c", "Veltro"), ignore_errors=True)


def last_byte_to_start(server, stamp):
    """Seconds from the last byte of the package leaving the server to the creation of the installer
    process, or None when either is missing."""
    finished = [r["finished"] for r in server.requests("/pkg/Veltro9.0.exe") if "finished" in r]
    try:
        with open(stamp) as f:
            started = [float(line) for line in f if line.strip()]
    except (OSError, ValueError):
        started = []
    if not finished or not started:
        log("no last-byte or installer-start time (%d, %d)" % (len(finished), len(started)))
        return None
    return started[-1] - max(finished)


def main():
    build = os.path.abspath(sys.argv[1])
    parts = set(sys.argv[2:]) or {"net", "start", "run"}
    prefix = os.environ.get("VELTRO_WINEPREFIX") or os.path.join(build, "wineprefix")
    tests = os.path.join(build, "tests")
    exe = os.path.join(build, "bin", "veltro-installer.exe")
    rows = []
    work = tempfile.mkdtemp(prefix="veltro-bench-", dir=os.path.join(prefix, "drive_c"))
    servers = []
    try:
        size = os.path.getsize(exe)
        rows.append(("executable size", "%.2f MB" % (size / 1e6), "budget %.2f MB" % (SIZE_BUDGET / 1e6),
                     size / SIZE_BUDGET, "<= 1.00"))

        sim = Server(work, "sim")
        servers.append(sim)
        if parts & {"net", "run"}:
            package = sign_package(build, padded_package(build, os.path.join(work, "package.exe")))
        run_dir = os.path.join(work, "run")
        os.makedirs(run_dir)
        installer = os.path.join(run_dir, "veltro9_en_1234_x.exe")
        shutil.copy(exe, installer)
        if "net" in parts:
            web = Nginx(work, package) if shutil.which("nginx") else None
            if web:
                servers.append(web)
            sources = [("simulator", sim)] + ([("nginx", web)] if web else [])
            # Each server serves curl's tool and the WinINet route in turn, best of three each: on a
            # shared machine a single run says more about the neighbours than about the code.
            measured = []
            for where, source in sources:
                url = source.url + "/pkg/Veltro9.0.exe"
                log("throughput from the %s: curl's command-line tool and the WinINet route, 256 MiB each" % where)
                curl_mibs = curl_cli(url, os.path.join(work, "curl-cli.bin"))
                runs = [wine(build, [os.path.join(tests, "bench_net.exe"), "--once", url, "wininet"])
                        for _ in range(3)]
                win_mibs = max(r.get("wininet_mibs", 0.0) if r.get("wininet_bytes") == source.size else 0.0
                               for r in runs)
                measured.append((where, source, curl_mibs, win_mibs))
            # The Python simulator is the limit when the WinINet route gets the same bytes clearly faster
            # from nginx (the simulator's own CPU time competes with the client's on two cores): the
            # goal is then judged there. Both servers' rows are printed either way.
            chosen = measured[0]
            if len(measured) > 1 and measured[1][3] > measured[0][3] * 1.1:
                chosen = measured[1]
            for entry in measured:
                where, _, curl_mibs, win_mibs = entry
                rows.append(("curl command line, " + where, "%.0f MiB/s" % curl_mibs, "", None, ""))
                rows.append(("WinINet route, " + where, "%.0f MiB/s" % win_mibs, "curl CLI %.0f MiB/s" % curl_mibs,
                             win_mibs / curl_mibs if curl_mibs else 0.0, ">= 0.80" if entry is chosen else ""))
            where, source = chosen[0], chosen[1]
            log("throughput from the %s: the capped libcurl route, 256 MiB" % where)
            net = wine(build, [os.path.join(tests, "bench_net.exe"), "--once", source.url + "/pkg/Veltro9.0.exe",
                               "libcurl"])
            lib_mibs = net.get("libcurl_mibs", 0.0) if net.get("libcurl_bytes") == source.size else 0.0
            rows.append(("libcurl route (capped), " + where, "%.1f MiB/s" % lib_mibs,
                         "cap %.0f MiB/s" % CURL_CAP_MIBS, lib_mibs / CURL_CAP_MIBS, ">= 0.95"))
            if web:
                rows.extend(pieces_rows(build, tests, work, web))
                web.stop()
                servers.remove(web)

        if "start" in parts:
            log("start to visible window, %d interleaved runs each" % START_RUNS)
            minimal = os.path.join(tests, "minimal_window.exe")
            floor = os.path.join(tests, "system_floor_window.exe")
            set_endpoint(prefix, sim.url)
            start = wine(build, [os.path.join(tests, "start_probe.exe"), "start", str(START_RUNS),
                                 windows_path(minimal), windows_path(installer), windows_path(floor)])
            a, b, c = (start.get("start_%s_ms" % k, 0.0) for k in "abc")
            rows.append(("start to window, minimal program", "%.0f ms" % a, "", None, ""))
            rows.append(("start to window, installer", "%.0f ms" % b, "minimal %.0f ms" % a, b / a if a else 0.0,
                         "<= 1.30"))
            # The same imports, manifest, COM and Winsock start-up with nothing of ours: what no code of
            # the installer can take away.
            rows.append(("start to window, system floor", "%.0f ms" % c, "minimal %.0f ms" % a,
                         c / a if a else 0.0, ""))
            rows.append(("start to window, installer over floor", "%.0f ms" % (b - c), "floor %.0f ms" % c,
                         b / c if c else 0.0, ""))
        sim.stop()
        servers.remove(sim)

        if "run" in parts:
            log("installer run with a 256 MiB package: memory and UI-thread CPU")
            full = Server(work, "full", package_file=package)
            servers.append(full)
            env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")
            fresh_install(prefix, env)
            trust_test_signer(build, prefix)
            set_endpoint(prefix, full.url)
            # The stand-in package notes when it was created; the simulator notes when the package's last
            # byte left it: the time between is what the installer spends after the download.
            stamp = os.path.join(work, "installer-started.txt")
            run_env = {"VELTRO_FAKE_INSTALL": "stamp=" + windows_path(stamp)}
            latencies = []
            for i in range(LATENCY_RUNS):
                if i:
                    log("installer run %d of %d: last byte to installer start" % (i + 1, LATENCY_RUNS))
                    fresh_install(prefix, env)
                full.clear_requests()
                dl = wine(build, [os.path.join(tests, "start_probe.exe"), "download", windows_path(installer), "300"],
                          env=run_env)
                if i == 0:
                    first = dl
                latency = last_byte_to_start(full, stamp)
                if latency is not None:
                    latencies.append(latency)
            dl = first
            rows.append(("peak private memory, 256 MiB install", "%.1f MB" % dl.get("peak_private_mb", 0.0),
                         "budget 40 MB", dl.get("peak_private_mb", 0.0) / 40.0, "<= 1.00"))
            rows.append(("UI thread CPU, Return to exit", "%.2f %%" % dl.get("ui_cpu_percent", 0.0),
                         "budget 5 %% over %.1f s" % (dl.get("run_ms", 0.0) / 1000.0),
                         dl.get("ui_cpu_percent", 0.0) / 5.0, "<= 1.00"))
            if dl.get("exit_code", 1) != 0:
                log("the installer run ended with code %s" % dl.get("exit_code"))
            log("one signature check of the same package alone, median of 3")
            thumbprint = open(os.path.join(build, "test-signer", "signer.sha256")).read().strip()
            check = wine(build, [os.path.join(tests, "bench_authenticode.exe"), windows_path(package), thumbprint, "3"])
            floor_ms = check.get("check_ms_median", 0.0)
            log("last byte to installer start, each run: %s s" % ", ".join("%.2f" % t for t in latencies))
            latency_ms = sorted(latencies)[len(latencies) // 2] * 1000.0 if latencies else 0.0
            rows.append(("signature check alone, 256 MiB", "%.0f ms" % floor_ms, "", None, ""))
            rows.append(("last byte to installer start, 256 MiB", "%.0f ms" % latency_ms,
                         "signature check %.0f ms" % floor_ms, latency_ms / floor_ms if floor_ms else 0.0,
                         "<= 1.20"))
    finally:
        set_endpoint(prefix, None)
        for s in servers:
            s.stop()
        shutil.rmtree(work, ignore_errors=True)

    print("%-38s %14s  %-26s %7s  %s" % ("measure", "figure", "reference", "ratio", "goal"))
    print("-" * 98)
    for name, figure, ref, ratio, goal in rows:
        print("%-38s %14s  %-26s %7s  %s" % (name, figure, ref, "" if ratio is None else "%.2f" % ratio, goal))
    return 0


if __name__ == "__main__":
    sys.exit(main())
