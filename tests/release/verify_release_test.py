#!/usr/bin/python3
"""scripts/release.sh --verify against a whole rebuild, on a release made by this tree (.ci/run runs it
on out/release after scripts/release.sh --check-reproducible, whose own verification of that release
is the matching case): a copy whose executable has one byte changed, with its SHA256SUMS and BUILDINFO
brought in line so that nothing but the rebuild can tell, fails and names the executable; the copy is
left exactly as it was.

usage: verify_release_test.py RELEASE_DIR
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tools"))
import pe_info  # noqa: E402
import release_compare  # noqa: E402

RELEASE = os.path.abspath(sys.argv.pop(1))


def sha256_of(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class VerifyAgainstARebuild(unittest.TestCase):
    def test_one_changed_byte_in_the_executable_fails_and_the_folder_is_left_alone(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = os.path.join(tmp, "release")
            shutil.copytree(RELEASE, folder)
            exe = os.path.join(folder, "veltro-installer.exe")
            with open(exe, "rb") as f:
                data = bytearray(f.read())
            pe = pe_info.Pe(bytes(data))
            name, _rva, _vsize, raw_offset, raw_size = [s for s in pe.sections if s[0] == ".rdata"][0]
            data[raw_offset + raw_size // 2] ^= 0x01
            with open(exe, "wb") as f:
                f.write(data)
            # BUILDINFO and SHA256SUMS agree with the changed file: only the rebuild can tell.
            buildinfo = os.path.join(folder, "BUILDINFO")
            with open(buildinfo, encoding="utf-8") as f:
                text = f.read()
            with open(buildinfo, "w", encoding="utf-8") as f:
                f.write(re.sub(r"^unsigned SHA-256: .*$", "unsigned SHA-256: " + sha256_of(exe), text, flags=re.M))
            sums = os.path.join(folder, "SHA256SUMS")
            with open(sums, encoding="utf-8") as f:
                lines = f.read().splitlines()
            with open(sums, "w", encoding="utf-8") as f:
                for line in lines:
                    file = line.split("  ", 1)[1]
                    f.write("%s  %s\n" % (sha256_of(os.path.join(folder, file)), file))
            self.assertEqual(release_compare.sums_faults(folder), [])
            before = release_compare.snapshot(folder)

            env = {k: v for k, v in os.environ.items() if not k.startswith("VELTRO_")}
            result = subprocess.run(["bash", os.path.join(REPO, "scripts", "release.sh"), "--verify", folder], env=env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    text=True, timeout=3600)
            output = result.stdout
            self.assertNotEqual(result.returncode, 0, output[-3000:])
            self.assertIn("== rebuild elsewhere", output)
            self.assertRegex(output, r"veltro-installer\.exe: SHA-256 [0-9a-f]{64} published, [0-9a-f]{64} rebuilt \(%s: 1 bytes\)"
                             % re.escape(name))
            self.assertIn("BUILDINFO: SHA-256", output)  # its unsigned SHA-256 line is the changed file's
            self.assertIn("is not what its commit, configuration and sources build", output)
            self.assertEqual(release_compare.snapshot(folder), before, "the published folder was changed")


if __name__ == "__main__":
    unittest.main()
