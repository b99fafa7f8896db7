#!/usr/bin/env python3
"""scripts/release.sh --verify refuses, before it builds anything, what cannot be the rebuild of the
folder it was given, and says why: a commit this clone lacks, a folder that disagrees with its own
SHA256SUMS, secrets the release was built with but not given (or other ones), a published configuration
that holds a secret, a source package version the configured suites no longer offer. The folder is
never touched. (A whole rebuild that matches runs in CI: scripts/release.sh --check-reproducible ends
with one.)

usage: verify_test.py SOURCE_DIR
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.abspath(sys.argv.pop(1))
sys.path.insert(0, os.path.join(SOURCE, "tools"))
import release_compare  # noqa: E402

SECRETS = 'set(VELTRO_GA4_SECRET_KR "abcdefghijklmnopqrstuv" CACHE STRING "")\n'


def git(*args):
    return subprocess.run(["git", "-C", SOURCE] + list(args), stdout=subprocess.PIPE, text=True, check=True).stdout.strip()


def stamp(piece):
    with open(os.path.join(SOURCE, ".cache", piece, "debian-source"), encoding="utf-8") as f:
        return f.read().split()


class VerifyRefusals(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        commit = git("rev-parse", "HEAD")
        self.fields = {
            "version": git("show", commit + ":VERSION"),
            "commit": commit,
            "SOURCE_DATE_EPOCH": git("log", "-1", "--format=%ct", commit),
            "unsigned SHA-256": "0" * 64,
            "signature": "UNSIGNED: no key given",
            "secrets": "none",
        }
        self.sources = [stamp(piece) for piece in ("curl", "lzma", "pugixml")]
        with open(os.path.join(SOURCE, "cmake", "release-example.cmake"), encoding="utf-8") as f:
            self.config = f.read()

    def tearDown(self):
        self.tmp.cleanup()

    def folder(self, name, **changes):
        """A published folder of this commit (its executable a stand-in: nothing here is built)."""
        folder = os.path.join(self.tmp.name, name)
        os.makedirs(folder)
        fields = dict(self.fields, **{k: v for k, v in changes.items() if k not in ("config", "sources")})
        files = {
            "veltro-installer.exe": b"MZ stand-in",
            "release-config.cmake": changes.get("config", self.config).encode(),
            "BUILDINFO": ("".join("%s: %s\n" % kv for kv in fields.items()) +
                          "".join("source: %s %s sha256:%s\n" % tuple(s) for s in changes.get("sources", self.sources))).encode(),
        }
        for name_, data in files.items():
            with open(os.path.join(folder, name_), "wb") as f:
                f.write(data)
        with open(os.path.join(folder, "SHA256SUMS"), "w") as f:
            f.write("".join("%s  %s\n" % (hashlib.sha256(d).hexdigest(), n) for n, d in sorted(files.items())))
        return folder

    def verify(self, folder, secrets=None):
        env = {k: v for k, v in os.environ.items() if not k.startswith("VELTRO_")}
        if secrets is not None:
            path = os.path.join(self.tmp.name, "secrets.cmake")
            with open(path, "w") as f:
                f.write(secrets)
            env["VELTRO_RELEASE_SECRETS"] = path
        before = release_compare.snapshot(folder)
        result = subprocess.run(["bash", os.path.join(SOURCE, "scripts", "release.sh"), "--verify", folder], env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                timeout=300)
        self.assertEqual(release_compare.snapshot(folder), before, "the published folder was changed")
        self.assertNotIn("== rebuild elsewhere", result.stdout)
        return result.returncode, " ".join(result.stdout.split())

    def test_refusals_name_the_reason_and_leave_the_folder_alone(self):
        curl = self.sources[0]
        gone = ["curl", curl[1].rsplit("u", 1)[0] + "u0" if "deb12u" in curl[1] else curl[1] + "~gone", curl[2]]
        kept = "2 " + "ab" * 32
        cases = [
            ("a commit this clone lacks", self.folder("a", commit="f" * 40), None, "commit " + "f" * 40 + " is not in this clone"),
            ("a published configuration holding a secret", self.folder("b", config=self.config + SECRETS), None,
             "VELTRO_GA4_SECRET_KR, a secret"),
            ("secrets not given", self.folder("c", secrets="2 values kept by the vendor (VELTRO_RELEASE_SECRETS), digest SHA-256 " + "ab" * 32),
             None, "set VELTRO_RELEASE_SECRETS"),
            ("other secrets given", self.folder("d", secrets="1 values kept by the vendor, digest SHA-256 " + kept.split()[1]),
             SECRETS, "holds other secrets"),
            ("a source no longer offered", self.folder("e", sources=[gone] + self.sources[1:]), None,
             "curl %s can no longer be fetched" % gone[1]),
        ]
        for case, folder, secrets, named in cases:
            with self.subTest(case=case):
                code, output = self.verify(folder, secrets)
                self.assertNotEqual(code, 0, output[-2000:])
                self.assertIn(named, output)
        # A published file changed after its sums were written.
        folder = self.folder("f")
        with open(os.path.join(folder, "release-config.cmake"), "a") as f:
            f.write("# changed\n")
        code, output = self.verify(folder)
        self.assertNotEqual(code, 0)
        self.assertIn("release-config.cmake: SHA-256", output)
        self.assertIn("does not match its own SHA256SUMS", output)


if __name__ == "__main__":
    unittest.main()
