#!/usr/bin/env python3
"""Local stand-in for the vendor services: player-files, customer, channel and open-id documents,
installer and game packages, event collection and GA4. Loopback only (binds 127.0.0.1).

Every request (method, path, query, headers, body) is recorded; GET /__requests returns them.
Per-path behaviour ("knobs") is set at start with --config FILE or at run time with POST /__config.
The server ends by itself after --idle-timeout seconds without a request, when its parent process
ends, or on POST /__shutdown. See README.md for the knobs.
"""
import argparse
import base64
import hashlib
import http.server
import json
import os
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

DEFAULT_PACKAGE_SIZE = 12 * 1024 * 1024  # above the 10 MiB the installer requires
DEFAULT_GAME_SIZE = 256 * 1024
MAX_DELAY = 3600.0
MAX_REDIRECTS = 50
MAX_BODY = 16 * 1024 * 1024
DEFAULT_STALL_HOLD = 300.0
CONTROL_PREFIX = "/__"
CONTENT_KNOBS = ("size", "seed", "body", "json", "body_b64", "content_type", "rate")

PACKAGE_FILES = {"daz": "Veltro3.0.exe", "daz4": "Veltro4.0.exe", "daz64": "Veltro64.exe", "daz9": "Veltro9.0.exe"}
PACKAGE_PREFIXES = ("/download/package/", "/pkg/", "/spare/", "/games/")


def pattern_bytes(size, seed):
    """Deterministic package content: byte i is (i % 251 + seed) % 256.
    The period 251 makes an offset error visible anywhere in the file."""
    period = bytes(((j + seed) % 256) for j in range(251))
    reps = size // 251 + 1
    return (period * reps)[:size]


def pattern_slice(offset, size, seed):
    """Bytes offset .. offset + size - 1 of the pattern above."""
    period = bytes(((j + seed) % 256) for j in range(251))
    turn = offset % 251
    period = period[turn:] + period[:turn]
    return (period * (size // 251 + 1))[:size]


class PatternView:
    """Generated content too large to hold in memory (packages of several GiB): made per slice.
    A slice of at most MATERIALISE bytes is real bytes; a larger one is another view."""

    MATERIALISE = 16 * 1024 * 1024

    def __init__(self, size, seed, offset=0):
        self.size, self.seed, self.offset = size, seed, offset

    def __len__(self):
        return self.size

    def __getitem__(self, key):
        start, stop, _ = key.indices(self.size)
        n = max(0, stop - start)
        if n <= self.MATERIALISE:
            return pattern_slice(self.offset + start, n, self.seed)
        return PatternView(n, self.seed, self.offset + start)


class State:
    def __init__(self, args):
        self.lock = threading.Lock()
        self.args = args
        self.knobs = {}  # path -> dict
        self.counts = {}  # path -> number of requests served under knobs
        self.requests = []
        self.last_activity = time.monotonic()
        self.stop = threading.Event()
        self.http_port = 0
        self.https_port = 0
        self.https_ports = {}  # certificate name -> port, besides the main ("good") one
        self.tls_contexts = {}
        # What a proxy's tunnels (CONNECT) are answered with: the n-th tunnel the n-th name, later ones
        # the last.
        self.connect_certificates = ["good"]
        self.tunnels = 0
        self.servers = []  # every listening server, for the shutdown
        self.content_cache = {}
        self.package_bytes = None
        self.log_file = open(args.log, "a", encoding="utf-8") if args.log else None

    def content(self, size, seed):
        if size > PatternView.MATERIALISE:
            return PatternView(size, seed)
        key = (size, seed)
        with self.lock:
            data = self.content_cache.get(key)
        if data is None:
            data = pattern_bytes(size, seed)
            with self.lock:
                if len(self.content_cache) > 16:
                    self.content_cache.clear()
                self.content_cache[key] = data
        return data

    def md5(self, size, seed):
        key = ("md5", size, seed)
        with self.lock:
            digest = self.content_cache.get(key)
        if digest is None:
            data, h = self.content(size, seed), hashlib.md5()
            for pos in range(0, len(data), PatternView.MATERIALISE):
                h.update(data[pos:pos + PatternView.MATERIALISE])
            digest = h.hexdigest()
            with self.lock:
                self.content_cache[key] = digest
        return digest

    def record(self, entry):
        with self.lock:
            self.requests.append(entry)
            if len(self.requests) > 10000:
                del self.requests[:1000]
            if self.log_file:
                self.log_file.write(json.dumps(entry) + "\n")
                self.log_file.flush()

    def knobs_for(self, path):
        """The knobs that apply to this request, counting it against a "times" limit."""
        with self.lock:
            k = self.knobs.get(path)
            if not k:
                return {}
            n = self.counts.get(path, 0)
            self.counts[path] = n + 1
            sequence = k.get("sequence")
            if sequence is not None:
                # The n-th request gets the n-th set of faults; later ones only the content.
                chosen = {key: v for key, v in k.items() if key in CONTENT_KNOBS}
                if n < len(sequence):
                    chosen.update(sequence[n] or {})
                return chosen
            times = k.get("times")
            if times is not None and n >= int(times):
                # Past its "times", a path keeps its content but loses its faults.
                return {key: v for key, v in k.items() if key in CONTENT_KNOBS}
            return dict(k)

    def base_url(self, secure=None):
        # The address the documents name when the simulator is reached under another one (through
        # a proxy that maps it).
        if self.args.public_base:
            return self.args.public_base.rstrip("/")
        # Addresses in documents follow the scheme of the request being answered, so that a client
        # talking HTTPS is sent on over HTTPS.
        if secure is None:
            secure = getattr(REQUEST_SCHEME, "secure", False)
        if secure and self.https_port:
            return "https://127.0.0.1:%d" % self.https_port
        return "http://127.0.0.1:%d" % self.http_port


def default_package_size(state, path):
    if path.startswith("/games/"):
        return DEFAULT_GAME_SIZE
    return state.args.package_size


def installer_package(state):
    """The bytes served as an installer package: the --package-file (read once), else the pattern."""
    if state.args.package_file:
        with state.lock:
            if state.package_bytes is None:
                with open(state.args.package_file, "rb") as f:
                    state.package_bytes = f.read()
            return state.package_bytes
    return state.content(state.args.package_size, 0)


# The scheme of the request the current handler thread answers.
REQUEST_SCHEME = threading.local()
# The proxy tunnel (CONNECT target) the current handler thread answers inside, if any.
TUNNEL = threading.local()


def player_files_doc(state):
    base = state.base_url()
    if state.args.package_file:
        md5 = hashlib.md5(installer_package(state)).hexdigest()
    else:
        md5 = state.md5(state.args.package_size, 0)
    doc = {}
    for block, name in PACKAGE_FILES.items():
        doc[block] = {"ver": "9.9.%d" % len(block), "url": base + "/pkg/" + name,
                      "url_spare": base + "/spare/" + name, "md5": md5}
    doc["homeurl"] = {"en": base + "/home/en", "kr": base + "/home/kr", "tw": base + "/home/tw"}
    return doc


def openid_doc(state):
    base = state.base_url()
    return {"launch_h": base + "/games/launch_h.jpg", "launch_V": base + "/games/launch_v.jpg", "title": "Veltro", "runapp": "com.example.game",
            "qqlink": "", "shortcutname": "Example Game", "shortcuturl": base + "/games/icon.png",
            "heapsize": "512", "ad": 1, "cleanmodel": 0, "runappstore": 1, "root": False,
            "result": [{"app_download_url": base + "/games/example.apk", "app_package_name": "com.example.game",
                        "gamename": "Example Game", "game_slt_url": "", "resolution": "1280x720",
                        "gameid": "1001", "app_icon": base + "/games/icon.png", "app_obb": "",
                        "from_appstore": "0", "xapk": "0"}]}


def default_document(state, method, path):
    """(status, content type, body bytes) of the built-in answer, or None for a package path."""
    if path == "/player_files/en/corvane":
        return 200, "application/json", json.dumps(player_files_doc(state)).encode()
    if path == "/player_files/en/corvaneex":
        doc = {"en": {"installError": "Install failed, contact support.", "customerLink": state.base_url() + "/support/en"},
               "kr": {"installError": "설치 실패", "customerLink": state.base_url() + "/support/kr"}}
        return 200, "application/json", json.dumps(doc, ensure_ascii=False).encode("utf-8")
    if path == "/check/machine/channel":
        return 200, "application/json", b'{"code":200,"data":7}'
    if path.startswith("/player_files/openidconfig/") and path.endswith(".data"):
        return 200, "application/json", json.dumps(openid_doc(state)).encode()
    if path == "/collection/biz/upload":
        return 200, "application/json", b'{"code":0,"msg":"ok"}'
    if path == "/mp/collect":
        return 204, "text/plain", b""
    if path.startswith(PACKAGE_PREFIXES):
        return None
    if path in ("/", "/other/protocol.html") or path.startswith(("/home/", "/support/")):
        return 200, "text/html", b"<html><body>Veltro simulator page</body></html>"
    return 404, "text/html", b"<html><body>404 Not Found</body></html>"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VeltroSim/1.0"
    sys_version = ""

    def log_message(self, fmt, *args):
        if self.server.state.args.verbose:
            sys.stderr.write("sim: " + (fmt % args) + "\n")

    # -- helpers -------------------------------------------------------------------------------
    def read_body(self):
        length = self.headers.get("Content-Length")
        if length is None:
            return b""
        try:
            n = max(0, min(int(length), MAX_BODY))
        except ValueError:
            return b""
        return self.rfile.read(n)

    def send_simple(self, status, ctype, body, extra=None):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        if body and self.command != "HEAD":
            self.wfile.write(body)
        self.close_connection = True

    def wait(self, seconds):
        """Sleeps, but ends early when the server stops. Returns False when stopping."""
        return not self.server.state.stop.wait(max(0.0, min(float(seconds), MAX_DELAY)))

    # -- control endpoints ---------------------------------------------------------------------
    def control(self, method, path, query, body):
        st = self.server.state
        if path == "/__health":
            return self.send_simple(200, "application/json", json.dumps(
                {"ok": True, "http_port": st.http_port, "https_port": st.https_port}).encode())
        if path == "/__requests" and method == "GET":
            want = query.get("path", [None])[0]
            with st.lock:
                items = [dict(r) for r in st.requests if want is None or r["path"] == want]
            return self.send_simple(200, "application/json", json.dumps(items).encode())
        if path == "/__clear" and method == "POST":
            with st.lock:
                st.requests.clear()
            return self.send_simple(200, "application/json", b'{"ok":true}')
        if path == "/__config" and method == "POST":
            try:
                cfg = json.loads(body.decode("utf-8") or "{}")
                apply_config(st, cfg)
            except (ValueError, TypeError, AttributeError) as e:
                return self.send_simple(400, "application/json", json.dumps({"error": str(e)}).encode())
            return self.send_simple(200, "application/json", b'{"ok":true}')
        if path == "/__https_port" and method == "POST":
            # A new port serving the certificate named: a server no client has met before.
            try:
                name = json.loads(body.decode("utf-8") or "{}").get("certificate", "good")
            except (ValueError, AttributeError):
                name = None
            ctx = st.tls_contexts.get(name)
            if ctx is None:
                return self.send_simple(400, "application/json", b'{"error":"no such certificate"}')
            server = Server(("127.0.0.1", 0), st, ctx)
            with st.lock:
                st.servers.append(server)
            threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()
            return self.send_simple(200, "application/json", json.dumps({"port": server.server_address[1]}).encode())
        if path == "/__shutdown" and method == "POST":
            self.send_simple(200, "application/json", b'{"ok":true}')
            st.stop.set()
            return None
        return self.send_simple(404, "application/json", b'{"error":"unknown control"}')

    # -- vendor paths --------------------------------------------------------------------------
    def handle_any(self):
        st = self.server.state
        st.last_activity = time.monotonic()
        parsed = urllib.parse.urlsplit(self.path)
        path = parsed.path
        query = urllib.parse.parse_qs(parsed.query)
        body = self.read_body()
        if path.startswith(CONTROL_PREFIX):
            return self.control(self.command, path, query, body)

        REQUEST_SCHEME.secure = isinstance(self.connection, ssl.SSLSocket)
        self.entry = {"time": time.time(), "method": self.command, "path": path, "query": parsed.query,
                      "secure": REQUEST_SCHEME.secure, "tunnel": getattr(TUNNEL, "target", None),
                      "headers": {k.lower(): v for k, v in self.headers.items()},
                      "body": body.decode("utf-8", "replace")}
        st.record(self.entry)
        knobs = st.knobs_for(path)

        hop = int(query.get("__hop", ["0"])[0] or 0)
        redirects = min(int(knobs.get("redirects", 0)), MAX_REDIRECTS)
        if hop < redirects:
            q = dict(query)
            q["__hop"] = [str(hop + 1)]
            location = path + "?" + urllib.parse.urlencode(q, doseq=True)
            return self.send_simple(302, "text/html", b"<html>moved</html>", {"Location": location})

        if knobs.get("redirect_to"):
            return self.send_simple(302, "text/html", b"<html>moved</html>", {"Location": knobs["redirect_to"]})

        if "delay" in knobs and not self.wait(knobs["delay"]):
            return None

        if knobs.get("status"):
            status = int(knobs["status"])
            text = knobs.get("body", "<html><body>%d error page</body></html>" % status)
            return self.send_simple(status, "text/html", text.encode("utf-8"))
        if knobs.get("html"):
            return self.send_simple(200, "text/html", b"<!DOCTYPE html><html><body>Not JSON</body></html>")

        if knobs.get("endless"):
            return self.send_endless(knobs["endless"].encode("utf-8"))
        if "json" in knobs:
            data, ctype = json.dumps(knobs["json"], ensure_ascii=False).encode("utf-8"), "application/json"
        elif "body" in knobs:
            data, ctype = knobs["body"].encode("utf-8"), knobs.get("content_type", "application/json")
        elif "body_b64" in knobs:
            data, ctype = base64.b64decode(knobs["body_b64"]), knobs.get("content_type", "application/octet-stream")
        else:
            doc = None if ("size" in knobs or "seed" in knobs) else default_document(st, self.command, path)
            if doc is not None:
                status, ctype, data = doc
                if status != 200:
                    return self.send_simple(status, ctype, data)
            elif st.args.package_file and not path.startswith("/games/") and "size" not in knobs:
                data, ctype = installer_package(st), "application/octet-stream"
            else:
                size = int(knobs.get("size", default_package_size(st, path)))
                data, ctype = st.content(size, int(knobs.get("seed", 0))), "application/octet-stream"
        return self.send_payload(data, ctype, knobs)

    def send_endless(self, pattern):
        """200 without a length, then `pattern` over and over until the client or the server stops."""
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        if self.command == "HEAD":
            return None
        block = pattern * max(1, 65536 // len(pattern))
        try:
            while not self.server.state.stop.is_set():
                self.wfile.write(block)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass
        return None

    def send_payload(self, data, ctype, knobs):
        total = len(data)
        start = 0
        status = 200
        rng = self.headers.get("Range")
        extra = {"Accept-Ranges": "bytes"}
        # Validators of the document: a strong ETag from its content (or the "etag" knob) and a fixed date.
        etag = knobs.get("etag") or '"%x-%s"' % (len(data), hashlib.md5(bytes(data[:1048576])).hexdigest()[:16])
        modified = knobs.get("last_modified", "Sat, 12 Dec 2026 10:00:00 GMT")
        if etag != "none":
            extra["ETag"] = etag
        if modified != "none":
            extra["Last-Modified"] = modified
        if_range = self.headers.get("If-Range")
        if knobs.get("if_range") == "ignore":
            if_range = None  # a faulty server: answers the range whatever the document is now
        if rng and if_range is not None and (if_range.strip().startswith("W/") or
                                             if_range.strip() not in (extra.get("ETag"), extra.get("Last-Modified"))):
            rng = None  # the document changed since the client's part (a weak ETag never matches): send it whole
        if rng and knobs.get("range_start_shift"):
            # A faulty server: the range answered starts elsewhere than asked.
            first, _, rest = rng.strip()[6:].partition("-")
            rng = "bytes=%d-%s" % (max(0, int(first or 0) + int(knobs["range_start_shift"])), rest)
        if rng and knobs.get("range", "honour") != "ignore":
            range_text = rng.strip()
            if range_text.startswith("bytes=") and "," not in range_text:
                first, _, last = range_text[6:].partition("-")
                try:
                    if first:
                        start = int(first)
                        end = int(last) if last else total - 1
                    else:  # suffix range
                        start = max(0, total - int(last))
                        end = total - 1
                except ValueError:
                    start, end = 0, total - 1
                if start >= total:
                    return self.send_simple(416, "text/html", b"<html>416</html>",
                                            {"Content-Range": "bytes */%d" % total})
                end = min(end, total - 1)
                data = data[start:end + 1]
                status = 206
                extra["Content-Range"] = "bytes %d-%d/%d" % (start, end, total)
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        if knobs.get("claimed_length"):
            # A lying server: a length of its choosing, then only the real bytes and the end.
            self.send_header("Content-Length", str(knobs["claimed_length"]))
        elif not knobs.get("no_length"):
            self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        for k, v in extra.items():
            self.send_header(k, v)
        self.end_headers()
        self.close_connection = True
        if self.command == "HEAD":
            return None
        limit = len(data)
        if knobs.get("drop_after") is not None:
            limit = max(0, min(limit, int(knobs["drop_after"])))
        stall = knobs.get("stall_after")
        if knobs.get("stall_from") is not None and status == 206 and start >= int(knobs["stall_from"]):
            stall = 0  # a range from this offset on: headers only, then silence
        if stall is not None:
            limit = max(0, min(limit, int(stall)))
        rate = float(knobs.get("rate", 0) or 0)
        chunk = 65536 if rate <= 0 else max(1, int(rate / 20))
        pos = 0
        pause_at = knobs.get("pause_after")
        try:
            while pos < limit and not self.server.state.stop.is_set():
                if pause_at is not None and pos >= int(pause_at):
                    self.wfile.flush()
                    pause_at = None
                    if not self.wait(knobs.get("pause_for", 0)):
                        break
                n = min(chunk, limit - pos)
                if pause_at is not None:
                    n = min(n, max(1, int(pause_at) - pos))
                self.wfile.write(data[pos:pos + n])
                pos += n
                if rate > 0 and not self.wait(n / rate):
                    break
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            return None
        if pos == len(data):
            # When the last byte of a whole answer left the server (the bench's "last byte").
            with self.server.state.lock:
                self.entry["finished"] = time.time()
        if stall is not None and limit < len(data):
            # A server gone silent: the connection stays open and nothing more comes.
            with self.server.state.lock:
                self.entry["stalled_at"] = time.time()
            self.wait(knobs.get("stall_hold", DEFAULT_STALL_HOLD))
        if limit < len(data):
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        return None

    def do_GET(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()

    def do_HEAD(self):
        self.handle_any()

    def do_PUT(self):
        self.handle_any()

    def do_CONNECT(self):
        """A proxy's tunnel, answered by the simulator itself over TLS with the certificate that
        "connect_certificate" names: the far end of a forwarding proxy ("good"), or a proxy that re-signs
        the traffic with a certificate of its own ("self_signed", "untrusted", ...). A list names one per
        tunnel, in order (the last for the rest): a proxy that forwards some tunnels and re-signs others."""
        st = self.server.state
        st.last_activity = time.monotonic()
        st.record({"time": time.time(), "method": "CONNECT", "path": self.path, "query": "", "secure": False,
                   "tunnel": None, "headers": {k.lower(): v for k, v in self.headers.items()}, "body": ""})
        with st.lock:
            name = st.connect_certificates[min(st.tunnels, len(st.connect_certificates) - 1)]
            st.tunnels += 1
        ctx = st.tls_contexts.get(name)
        if ctx is None:
            return self.send_simple(502, "text/html", b"<html>no TLS certificates (--tls-dir)</html>")
        self.send_response(200, "Connection established")
        self.end_headers()
        self.wfile.flush()
        self.close_connection = True
        try:
            tls = ctx.wrap_socket(self.connection, server_side=True)
        except (ssl.SSLError, OSError):
            return None  # the client refused the certificate
        TUNNEL.target = self.path
        try:
            Handler(tls, self.client_address, self.server)
        except (ssl.SSLError, OSError):
            pass
        finally:
            TUNNEL.target = None
        return None


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, addr, state, ssl_context=None):
        self.state = state
        self.ssl_context = ssl_context
        super().__init__(addr, Handler)

    def finish_request(self, request, client_address):
        request.settimeout(60)
        if self.ssl_context is not None:
            try:
                request = self.ssl_context.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
        super().finish_request(request, client_address)


def apply_config(state, cfg):
    with state.lock:
        if cfg.get("reset"):
            state.knobs.clear()
            state.counts.clear()
            state.requests.clear()
        for path, knobs in (cfg.get("paths") or {}).items():
            if knobs is None:
                state.knobs.pop(path, None)
            else:
                state.knobs[path] = dict(knobs)
            state.counts.pop(path, None)
        if cfg.get("reset"):
            state.connect_certificates = ["good"]
            state.tunnels = 0
        if "connect_certificate" in cfg:
            names = cfg["connect_certificate"]
            state.connect_certificates = [str(n) for n in names] if isinstance(names, list) and names else [str(names)]
            state.tunnels = 0
        if "package_size" in cfg:
            state.args.package_size = int(cfg["package_size"])


# The certificates a --tls-dir holds (tools/make_test_ca.sh): the main HTTPS port serves "good"; one more
# port each serves the others, for tests of what a client must refuse.
TLS_CERTIFICATES = ("good", "wrong_name", "expired", "untrusted", "self_signed", "user_root", "constrained")


def make_ssl_context(tls_dir, name):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(os.path.join(tls_dir, name + ".pem"), os.path.join(tls_dir, name + ".key"))
    return ctx


def parent_alive(pid):
    if pid <= 1:
        return True
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False
    except PermissionError:
        return True


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--port", type=int, default=0, help="HTTP port (0: a free one)")
    ap.add_argument("--https-port", type=int, default=0, help="HTTPS port (0: a free one, -1: no HTTPS)")
    ap.add_argument("--tls-dir", help="the test certificate authority's folder (tools/make_test_ca.sh); "
                                      "without it there is no HTTPS")
    ap.add_argument("--port-file", help="write {http_port, https_port, pid} as JSON here once listening")
    ap.add_argument("--config", help="JSON file with knobs, same form as POST /__config")
    ap.add_argument("--log", help="append every request as one JSON line to this file")
    ap.add_argument("--package-size", type=int, default=DEFAULT_PACKAGE_SIZE)
    ap.add_argument("--package-file", help="serve this file's bytes as every installer package (demo)")
    ap.add_argument("--public-base", help="base URL the documents name instead of the simulator's own")
    ap.add_argument("--idle-timeout", type=float, default=600.0, help="end after this many idle seconds")
    ap.add_argument("--parent-pid", type=int, default=os.getppid(), help="end when this process ends")
    ap.add_argument("--verbose", action="store_true")
    args = ap.parse_args()

    state = State(args)
    if args.config:
        with open(args.config, encoding="utf-8") as f:
            apply_config(state, json.load(f))

    servers = state.servers
    http_server = Server(("127.0.0.1", args.port), state)
    state.http_port = http_server.server_address[1]
    servers.append(http_server)
    if args.tls_dir and args.https_port >= 0:
        state.tls_contexts = {name: make_ssl_context(args.tls_dir, name) for name in TLS_CERTIFICATES}
        https_server = Server(("127.0.0.1", args.https_port), state, state.tls_contexts["good"])
        state.https_port = https_server.server_address[1]
        servers.append(https_server)
        for name in TLS_CERTIFICATES[1:]:
            extra = Server(("127.0.0.1", 0), state, state.tls_contexts[name])
            state.https_ports[name] = extra.server_address[1]
            servers.append(extra)

    threads = [threading.Thread(target=s.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True) for s in servers]
    for t in threads:
        t.start()
    info = {"http_port": state.http_port, "https_port": state.https_port, "https_ports": state.https_ports,
            "pid": os.getpid()}
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            json.dump(info, f)
        os.replace(tmp, args.port_file)
    sys.stderr.write("sim: listening %s\n" % json.dumps(info))
    sys.stderr.flush()

    # Watchdog: bounded by the idle timeout, the parent's life and the stop event.
    while not state.stop.wait(0.5):
        if time.monotonic() - state.last_activity > args.idle_timeout:
            sys.stderr.write("sim: idle timeout\n")
            break
        if not parent_alive(args.parent_pid):
            sys.stderr.write("sim: parent gone\n")
            break
    state.stop.set()
    with state.lock:
        servers = list(state.servers)
    for s in servers:
        s.shutdown()
        s.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
