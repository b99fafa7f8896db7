"""Drives the real installer executable under Wine as a user would, against the vendor simulator.

Used by the end-to-end scenarios and by scripts/demo.sh. Expects to run inside scripts/isolated.sh
(loopback-only network namespace, DISPLAY set, the build tree's Wine prefix ready).
"""
import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
SIM = os.path.join(REPO, "tests", "sim", "vendor_sim.py")
PACKAGE_MIN = 12 * 1024 * 1024  # the installer refuses packages under 10 MiB


def installer_exe(build):
    """The executable the runs start: the build tree's installer, or the file named by
    VELTRO_INSTALLER_UNDER_TEST (scripts/release.sh: a release build, tested with this tree's fixtures)."""
    return os.environ.get("VELTRO_INSTALLER_UNDER_TEST") or os.path.join(build, "bin", "veltro-installer.exe")


def make_demo_package(fake_installer, out_path):
    """The stand-in installer padded past the size limit (the padding is overlay data of the PE)."""
    with open(fake_installer, "rb") as f:
        data = f.read()
    pad = max(0, PACKAGE_MIN - len(data))
    with open(out_path, "wb") as f:
        f.write(data)
        f.write(bytes((i * 7) & 0xFF for i in range(251)) * (pad // 251 + 1))
    return out_path


def signer_dir(build):
    """The build tree's test signer (tools/make_test_signer.sh), trusted by a -DVELTRO_TEST_SIGNER=ON build."""
    return os.path.join(build, "test-signer")


def sign_package(build, path):
    """Signs `path` in place with the build tree's test signer, padding included (it is part of the hash)."""
    d = signer_dir(build)
    signed = path + ".signed"
    subprocess.run(["osslsigncode", "sign", "-certs", os.path.join(d, "cert.pem"), "-key", os.path.join(d, "key.pem"),
                    "-h", "sha256", "-n", "Veltro test package", "-in", path, "-out", signed],
                   check=True, stdout=subprocess.DEVNULL)
    os.replace(signed, path)
    return path


def test_ca_dir(build):
    """The build tree's throw-away certificate authority and the certificates it issued
    (tools/make_test_ca.sh, made when the build is configured)."""
    return os.path.join(build, "test-ca")


def trust_test_ca(build, prefix):
    """Puts the test certificate authority into the prefix's machine root store, where an administrator
    installs a root the whole machine trusts (a company's inspecting proxy's, say)."""
    trust_der(build, prefix, os.path.join(test_ca_dir(build), "ca.der"), machine=True)


def trust_der(build, prefix, der_path, machine=False):
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")
    tool = os.path.join(build, "tests", "fixtures", "trust_signer.exe")
    code = subprocess.run(["wine", tool, der_path] + (["machine"] if machine else []), env=env, timeout=60,
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    if code != 0:
        raise RuntimeError("could not trust %s in %s (exit %d)" % (der_path, prefix, code))


def trust_test_signer(build, prefix):
    """Puts the test signer into the prefix's ROOT store, as an administrator would trust a real one."""
    trust_der(build, prefix, os.path.join(signer_dir(build), "signer.der"))


def not_a_fixed_drive(prefix):
    """Wine's Z: is the host's root, on the same file system as C: (the prefix): the two tie on free
    space, and the installer's pick of the fixed drive with most free space then flips between them
    with the other writes on the machine, installing to the host's /Veltro about one run in three.
    Z: as a network drive is out of that choice. Mount manager reads the drive types when it starts,
    so the prefix's server is restarted once after the change. The value goes to the 64-bit view, the
    one mount manager reads (a plain `wine reg add` writes the 32-bit one, which changes nothing)."""
    marker = os.path.join(prefix, ".veltro-z-network-64")
    if os.path.exists(marker):
        return
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")
    subprocess.run(["wine", "reg", "add", "HKLM\\Software\\Wine\\Drives", "/v", "z:", "/d", "network", "/f",
                    "/reg:64"],
                   env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True, timeout=120)
    subprocess.run([os.path.join(REPO, "tests", "wine", "stop.sh"), prefix])
    subprocess.run([os.path.join(REPO, "tests", "wine", "prefix.sh"), prefix], check=True)
    open(marker, "w").close()


class Sim:
    """The vendor simulator on free loopback ports, recording every request."""

    def __init__(self, workdir, package_file=None, config=None, timeout=900, https=False, port=0, public_base=None,
                 tls_dir=None):
        self.port_file = os.path.join(workdir, "sim-ports.json")
        if os.path.exists(self.port_file):
            os.remove(self.port_file)
        self.log = os.path.join(workdir, "sim-requests.jsonl")
        cmd = ["python3", SIM, "--port-file", self.port_file, "--log", self.log, "--port", str(port),
               "--idle-timeout", str(timeout), "--https-port", "0" if https else "-1"]
        if tls_dir:
            cmd += ["--tls-dir", tls_dir]
        if public_base:
            cmd += ["--public-base", public_base]
        if package_file:
            cmd += ["--package-file", package_file]
        if config:
            cfg = os.path.join(workdir, "sim-config.json")
            with open(cfg, "w") as f:
                json.dump(config, f)
            cmd += ["--config", cfg]
        self.proc = subprocess.Popen(cmd)
        deadline = time.monotonic() + 30
        while not (os.path.exists(self.port_file) and os.path.getsize(self.port_file) > 0):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the vendor simulator did not start")
            time.sleep(0.05)
        time.sleep(0.05)
        with open(self.port_file) as f:
            ports = json.load(f)
        self.port = ports["http_port"]
        self.url = "http://127.0.0.1:%d" % self.port
        # With `https` and `tls_dir`: the same service over TLS, under the test certificate authority's
        # certificate (and, on ports of their own, the certificates a client must refuse).
        self.https_url = "https://127.0.0.1:%d" % ports["https_port"] if ports.get("https_port") else None
        self.https_ports = ports.get("https_ports", {})
        if https and not self.https_url:
            raise RuntimeError("the vendor simulator has no HTTPS port (no tls_dir?)")

    def requests(self):
        with urllib.request.urlopen(self.url + "/__requests", timeout=10) as r:
            return json.loads(r.read().decode("utf-8"))

    def configure(self, knobs):
        req = urllib.request.Request(self.url + "/__config", data=json.dumps(knobs).encode(), method="POST")
        urllib.request.urlopen(req, timeout=10).read()

    def stop(self):
        stop_process(self.proc)


def stop_process(proc):
    """Ends a helper this driver started (terminate, then kill), by its own handle."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(10)


def wait_listening(proc, port, name, timeout=10):
    """Waits until the server `proc` just started takes connections on the loopback `port`; raises
    when it ends first or is not there within `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            if proc.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("%s did not start" % name)
            time.sleep(0.05)


def free_port(host="127.0.0.1"):
    """A port nothing listens on at `host` now."""
    with socket.socket() as probe:
        probe.bind((host, 0))
        return probe.getsockname()[1]


class ForwardProxy:
    """tinyproxy on a free loopback port, forwarding every request to `upstream` ("host:port", the
    simulator, which answers requests in a proxy's form). Each forwarded request carries
    "Via: 1.1 <NAME> ...", so the simulator's record shows what came through the proxy."""

    NAME = "veltro-test-proxy"

    def __init__(self, workdir, upstream):
        self.port = free_port()
        self.dir = os.path.join(workdir, "proxy")
        os.makedirs(self.dir, exist_ok=True)
        conf = os.path.join(self.dir, "tinyproxy.conf")
        with open(conf, "w") as f:
            f.write("Port %d\nListen 127.0.0.1\nTimeout 120\nMaxClients 64\nAllow 127.0.0.1\n" % self.port)
            f.write("LogLevel Info\nLogFile \"%s/tinyproxy.log\"\nPidFile \"%s/tinyproxy.pid\"\n" % (self.dir, self.dir))
            f.write("ViaProxyName \"%s\"\nUpstream http %s\n" % (self.NAME, upstream))
        self.proc = subprocess.Popen(["tinyproxy", "-d", "-c", conf], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.address = "127.0.0.1:%d" % self.port
        wait_listening(self.proc, self.port, "tinyproxy")

    def stop(self):
        stop_process(self.proc)


class Nginx:
    """nginx over TLS on a loopback port, serving `www` with the certificate the test certificate
    authority issued (tls_dir/good.pem). Every request is logged with its User-Agent and status;
    `refuse_agent` (a regular expression) answers matching agents with 503."""

    def __init__(self, workdir, www, port, tls_dir, refuse_agent=None):
        self.root = os.path.join(workdir, "nginx")
        tmp = os.path.join(self.root, "tmp")
        os.makedirs(tmp, exist_ok=True)
        self.access_log = os.path.join(self.root, "access.log")
        conf = os.path.join(self.root, "nginx.conf")
        with open(conf, "w") as f:
            f.write("daemon off; master_process off; worker_processes 1; pid %s/nginx.pid;\n" % self.root)
            f.write("error_log %s/error.log; events { worker_connections 64; }\n" % self.root)
            f.write("http { default_type application/octet-stream;\n")
            f.write("  log_format veltro '$uri\\t$status\\t$http_user_agent';\n")
            f.write("  access_log %s veltro;\n" % self.access_log)
            for kind in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"):
                f.write("  %s_temp_path %s/%s;\n" % (kind, tmp, kind))
            f.write("  server { listen 127.0.0.1:%d ssl; root %s;\n" % (port, www))
            f.write("    ssl_certificate %s/good.pem; ssl_certificate_key %s/good.key;\n" % (tls_dir, tls_dir))
            if refuse_agent:
                f.write("    if ($http_user_agent ~ \"%s\") { return 503; }\n" % refuse_agent)
            # The event and GA4 posts: taken and answered, as the collection services do.
            f.write("    location /collection/ { return 200 '{\"code\":0}'; }\n")
            f.write("    location /mp/ { return 204; }\n")
            f.write("  } }\n")
        self.proc = subprocess.Popen(["nginx", "-p", self.root, "-c", conf], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        wait_listening(self.proc, port, "nginx")

    def served(self, path):
        """(status, User-Agent) of each request of `path` answered with 200 or 206."""
        try:
            with open(self.access_log, encoding="utf-8", errors="replace") as f:
                rows = [line.rstrip("\n").split("\t") for line in f]
        except FileNotFoundError:
            return []
        return [(r[1], r[2] if len(r) > 2 else "") for r in rows if len(r) >= 2 and r[0] == path and
                r[1] in ("200", "206")]

    def stop(self):
        stop_process(self.proc)


INTERNET_SETTINGS = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"


def connection_settings(proxy, bypass):
    """The binary "DefaultConnectionSettings" of a fixed proxy (what WinHTTP reads): a header
    (0x46, a counter, flags 3 = direct | proxy), the proxy and bypass strings with their lengths, no
    script address, then room for the fields the system adds."""
    def text(value):
        data = value.encode("ascii")
        return struct.pack("<I", len(data)) + data
    return struct.pack("<III", 0x46, 0, 3) + text(proxy) + text(bypass) + text("") + bytes(32)


def set_user_proxy(prefix, proxy, bypass):
    """The user's Internet settings name a fixed proxy: the values WinINet reads and the binary form
    WinHTTP reads, as the system's Internet options write both. None clears them."""
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")

    def reg(*args):
        subprocess.run(["wine", "reg"] + list(args), env=env, timeout=60, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if proxy is None:
        for name in ("ProxyEnable", "ProxyServer", "ProxyOverride"):
            subprocess.run(["wine", "reg", "delete", INTERNET_SETTINGS, "/v", name, "/f"], env=env, timeout=60,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wine", "reg", "delete", INTERNET_SETTINGS + "\\Connections", "/v",
                        "DefaultConnectionSettings", "/f"], env=env, timeout=60, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return
    reg("add", INTERNET_SETTINGS, "/v", "ProxyEnable", "/t", "REG_DWORD", "/d", "1", "/f")
    reg("add", INTERNET_SETTINGS, "/v", "ProxyServer", "/t", "REG_SZ", "/d", proxy, "/f")
    reg("add", INTERNET_SETTINGS, "/v", "ProxyOverride", "/t", "REG_SZ", "/d", bypass, "/f")
    reg("add", INTERNET_SETTINGS + "\\Connections", "/v", "DefaultConnectionSettings", "/t", "REG_BINARY",
        "/d", connection_settings(proxy, bypass).hex(), "/f")


ENDPOINT_KEY = "HKLM\\SOFTWARE\\Morvek\\VeltroDev"


def set_endpoint(prefix, endpoint):
    """Writes (or, for None, removes) the administrator's endpoint override in the prefix's registry,
    exactly as the README's "reg add" does. No pipes: a Wine service started here would hold them."""
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")
    if endpoint:
        cmd = ["wine", "reg", "add", ENDPOINT_KEY, "/v", "Endpoint", "/t", "REG_SZ", "/d", endpoint, "/f", "/reg:64"]
    else:
        cmd = ["wine", "reg", "delete", ENDPOINT_KEY, "/v", "Endpoint", "/f", "/reg:64"]
    code = subprocess.run(cmd, env=env, timeout=60, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode
    if endpoint and code != 0:
        raise RuntimeError("could not write the endpoint override (reg add: %d)" % code)


class Installer:
    """One run of the installer exe under Wine, renamed to carry its identity. `endpoint` goes into the
    prefix's registry override (None: no override)."""

    # Every run not yet discarded: its copy of the executable lives in a folder of the prefix.
    _live = []

    @classmethod
    def discard_all(cls):
        """Ends every run started so far and removes the folders their copies ran from."""
        for run in cls._live:
            run.kill()
            shutil.rmtree(run.dir, ignore_errors=True)
        cls._live = []

    def __init__(self, build, exe_name, endpoint, args=(), extra_env=None, beside=None, write_endpoint=True):
        """`write_endpoint` False leaves the prefix's override as an earlier run wrote it (a start that
        must follow another at once)."""
        self.build = build
        self.prefix = os.environ.get("VELTRO_WINEPREFIX") or os.path.join(build, "wineprefix")
        if write_endpoint:
            set_endpoint(self.prefix, endpoint)
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d")
        self.env.update(extra_env or {})
        self.dir = tempfile.mkdtemp(prefix="veltro-run-", dir=os.path.join(self.prefix, "drive_c"))
        Installer._live.append(self)
        self.exe = os.path.join(self.dir, exe_name)
        shutil.copy(installer_exe(build), self.exe)
        # Files placed beside the executable before it starts ({relative path: bytes}), as a user's
        # Downloads folder may hold them.
        for rel, data in (beside or {}).items():
            path = os.path.join(self.dir, *rel.split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        self.proc = subprocess.Popen(["wine", self.exe] + list(args), env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = None

    @property
    def appdata(self):
        return os.path.join(self.prefix, "drive_c", "users", os.environ.get("USER", "root"), "AppData", "Roaming")

    @property
    def log_path(self):
        return os.path.join(self.appdata, "vtdownloader_en", "downloader.log")

    def wait_window(self, title, timeout=60, own=False):
        """`own`: only a window of this process (by the X window's process id), when another run's
        window of the same title may still be on the screen."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            # Wine maps a window to X only while it is shown, so a match by name is a visible window.
            which = ["--all", "--pid", str(self.proc.pid)] if own else []
            out = xdotool("search", *which, "--name", "^%s$" % title).split()
            if out:
                self.window = out[-1]
                return self.window
            if self.proc.poll() is not None:
                raise RuntimeError("the installer ended before showing its window")
            time.sleep(0.2)
        raise RuntimeError("no window titled %r" % title)

    def key(self, *keys):
        xdotool("windowactivate", self.window)
        xdotool("windowfocus", self.window)
        time.sleep(0.3)
        for k in keys:
            xdotool("key", k)
            time.sleep(0.15)

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        # Only this process: the prefix's persistent wineserver stays up for the next run.
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(10)

    def log_since(self, offset):
        try:
            with open(self.log_path, "rb") as f:
                f.seek(offset)
                return f.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return ""


def xdotool(*args):
    """One xdotool call, bounded in time (some of its queries can block without a window manager)."""
    try:
        return subprocess.run(["xdotool"] + list(args), capture_output=True, text=True, timeout=10).stdout
    except subprocess.TimeoutExpired:
        return ""


def screenshot(path):
    subprocess.run(["import", "-window", "root", path], capture_output=True)


def log_size(installer_or_prefix_appdata):
    try:
        return os.path.getsize(installer_or_prefix_appdata)
    except OSError:
        return 0


def wait_for(predicate, timeout, step=0.2):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()
