#!/usr/bin/env python3
"""Signing a release (scripts/sign.sh) with a throw-away key made here with openssl, as PEM files and as
a password-protected PKCS#12 file, and with an RFC 3161 time stamp from a throw-away time-stamp server
on loopback (openssl ts): osslsigncode verifies the result, the signer's thumbprint in the signature is
the key's certificate's, the signature comes back off to the unsigned bytes, a key that is not the
certificate's signs nothing, and the signed installer still starts to its main window under Wine.

usage: signing_test.py BUILD_DIR   (inside scripts/isolated.sh, as ctest runs it)
"""
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tools"))
import pe_info  # noqa: E402

BUILD = os.path.abspath(sys.argv.pop(1))
EXE = os.path.join(BUILD, "bin", "veltro-installer.exe")


def run(args, env=None, check=True):
    return subprocess.run(args, env=env, check=check, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, timeout=300)


def make_key(folder, name):
    key, cert = os.path.join(folder, name + ".key"), os.path.join(folder, name + ".pem")
    run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
         "-subj", "/CN=Veltro throw-away release signer " + name])
    return cert, key


def fingerprint(cert_pem_text):
    """SHA-256 of a certificate, as openssl says it (upper case, colons), as 64 lower-case digits."""
    out = subprocess.run(["openssl", "x509", "-noout", "-fingerprint", "-sha256"], input=cert_pem_text,
                         stdout=subprocess.PIPE, text=True, check=True).stdout
    return out.strip().split("=", 1)[1].replace(":", "").lower()


TSA_CONFIG = """[ tsa ]
default_tsa = throwaway
[ throwaway ]
serial = {dir}/serial
crypto_device = builtin
signer_cert = {dir}/tsa.pem
certs = {dir}/tsa.pem
signer_key = {dir}/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


class TimeStampServer:
    """An RFC 3161 time-stamp server on loopback: each request answered by `openssl ts -reply`."""

    def __init__(self, folder):
        self.dir = os.path.join(folder, "tsa")
        os.makedirs(self.dir)
        run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", os.path.join(self.dir, "tsa.key"),
             "-out", os.path.join(self.dir, "tsa.pem"), "-days", "2", "-subj", "/CN=Veltro throw-away time stamps",
             "-addext", "extendedKeyUsage=critical,timeStamping"])
        self.cert = os.path.join(self.dir, "tsa.pem")
        with open(os.path.join(self.dir, "serial"), "w") as f:
            f.write("01\n")
        with open(os.path.join(self.dir, "tsa.cnf"), "w") as f:
            f.write(TSA_CONFIG.format(dir=self.dir))
        self.requests = 0
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                if length > 65536:
                    self.send_error(413)
                    return
                query = os.path.join(server.dir, "query.tsq")
                reply = os.path.join(server.dir, "reply.tsr")
                with open(query, "wb") as f:
                    f.write(self.rfile.read(length))
                run(["openssl", "ts", "-reply", "-config", os.path.join(server.dir, "tsa.cnf"), "-queryfile", query,
                     "-out", reply])
                with open(reply, "rb") as f:
                    data = f.read()
                server.requests += 1
                self.send_response(200)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        self.httpd = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d" % self.httpd.server_port
        self.thread = threading.Thread(target=self.httpd.serve_forever)
        self.thread.start()

    def stop(self):
        self.httpd.shutdown()
        self.thread.join()
        self.httpd.server_close()


class Signing(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Inside the build tree: Wine sees it through Z:, and it goes with the tree.
        os.makedirs(os.path.join(BUILD, "tmp"), exist_ok=True)
        cls.dir = tempfile.mkdtemp(prefix="release-signing-", dir=os.path.join(BUILD, "tmp"))
        cls.cert, cls.key = make_key(cls.dir, "a")
        with open(cls.cert) as f:
            cls.thumbprint = fingerprint(f.read())
        with open(EXE, "rb") as f:
            cls.unsigned = f.read()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def sign(self, name, **env):
        signed = os.path.join(self.dir, name)
        result = run(["bash", os.path.join(REPO, "scripts", "sign.sh"), EXE, signed],
                     env=dict(os.environ, **env), check=False)
        return signed, result

    def check_signed(self, signed, printed):
        self.assertEqual(printed.strip(), self.thumbprint)
        # osslsigncode's own verification, trusting the throw-away certificate as its root.
        verify = run(["osslsigncode", "verify", "-in", signed, "-CAfile", self.cert, "-ignore-cdp"], check=False)
        self.assertEqual(verify.returncode, 0, verify.stdout + verify.stderr)
        self.assertIn("Signature verification: ok", verify.stdout)
        self.assertIn("SHA256", verify.stdout)
        # The certificate inside the signature is the key's.
        signature = os.path.join(self.dir, os.path.basename(signed) + ".p7")
        run(["osslsigncode", "extract-signature", "-in", signed, "-out", signature])
        certs = run(["openssl", "pkcs7", "-inform", "der", "-in", signature, "-print_certs"]).stdout
        self.assertEqual(fingerprint(certs), self.thumbprint)
        with open(signed, "rb") as f:
            self.assertEqual(pe_info.unsigned(f.read()), self.unsigned)

    def test_pem_key_signs_and_the_signed_installer_starts(self):
        signed, result = self.sign("pem.exe", VELTRO_SIGN_CERT=self.cert, VELTRO_SIGN_KEY=self.key)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.check_signed(signed, result.stdout)
        # The product's own start-up: the main window shows, the log names the resource's version,
        # the run ends with 0 (the start-up tests of unit_app, pointed at the signed file).
        env = dict(os.environ, VELTRO_INSTALLER_UNDER_TEST=signed)
        start = run([os.path.join(REPO, "tests", "wine", "run.sh"), os.path.join(BUILD, "tests", "unit_app.exe"),
                     "--gtest_filter=InstallerExe.StartsLogsTheRunMarkerAndExitsWithZero:"
                     "InstallerExe.LogsTheVersionOfItsVersionResource"], env=env, check=False)
        self.assertEqual(start.returncode, 0, start.stdout[-3000:] + start.stderr[-2000:])
        self.assertIn("[  PASSED  ] 2 tests", start.stdout)

    def test_password_protected_pkcs12_signs(self):
        password = os.path.join(self.dir, "password")
        with open(password, "w") as f:
            f.write("throw-away\n")
        p12 = os.path.join(self.dir, "a.p12")
        run(["openssl", "pkcs12", "-export", "-in", self.cert, "-inkey", self.key, "-out", p12,
             "-passout", "file:" + password])
        signed, result = self.sign("p12.exe", VELTRO_SIGN_PKCS12=p12, VELTRO_SIGN_PASSWORD_FILE=password)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.check_signed(signed, result.stdout)

    def test_time_stamp_from_the_configured_server(self):
        tsa = TimeStampServer(self.dir)
        try:
            signed, result = self.sign("stamped.exe", VELTRO_SIGN_CERT=self.cert, VELTRO_SIGN_KEY=self.key,
                                       VELTRO_SIGN_TIMESTAMP_URL=tsa.url, VELTRO_SIGN_TSA_CAFILE=tsa.cert)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(tsa.requests, 1)
            self.check_signed(signed, result.stdout)
            verify = run(["osslsigncode", "verify", "-in", signed, "-CAfile", self.cert, "-TSA-CAfile", tsa.cert,
                          "-ignore-cdp"])
            self.assertIn("Timestamp Server Signature verification: ok", verify.stdout)
            # A time stamp whose server nobody trusts is no time stamp: nothing is signed.
            refused, result = self.sign("untrusted-stamp.exe", VELTRO_SIGN_CERT=self.cert, VELTRO_SIGN_KEY=self.key,
                                        VELTRO_SIGN_TIMESTAMP_URL=tsa.url)
            self.assertNotEqual(result.returncode, 0)
            self.assertFalse(os.path.exists(refused))
        finally:
            tsa.stop()

    def test_key_of_another_certificate_signs_nothing(self):
        _other_cert, other_key = make_key(self.dir, "b")
        signed, result = self.sign("mismatch.exe", VELTRO_SIGN_CERT=self.cert, VELTRO_SIGN_KEY=other_key)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("no certificate of the chain belongs to the key", result.stderr)
        self.assertFalse(os.path.exists(signed))

    def test_no_key_signs_nothing(self):
        env = {k: "" for k in ("VELTRO_SIGN_CERT", "VELTRO_SIGN_KEY", "VELTRO_SIGN_PKCS12")}
        signed, result = self.sign("none.exe", **env)
        self.assertNotEqual(result.returncode, 0)
        self.assertFalse(os.path.exists(signed))


if __name__ == "__main__":
    unittest.main()
