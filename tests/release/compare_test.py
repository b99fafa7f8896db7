#!/usr/bin/env python3
"""The comparison behind scripts/release.sh --verify (tools/release_compare.py): a rebuild that matches
the published folder passes; one changed byte in any file fails and names that file; a file only one
side has fails; a signed executable is compared by its unsigned bytes; a folder that disagrees with its
own SHA256SUMS is named; a snapshot shows any change to a folder.

usage: compare_test.py INSTALLER_EXE
"""
import os
import shutil
import struct
import sys
import tempfile
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tools"))
import pe_info  # noqa: E402
import release_compare  # noqa: E402

EXE = sys.argv.pop(1)
FILES = ["veltro-installer.exe", "THIRD-PARTY-NOTICES.txt", "bom.cdx.json", "size-report.txt",
         "release-config.cmake", "BUILDINFO"]


def signed(data):
    """`data` with a certificate table appended, as a signer writes it."""
    pe = pe_info.Pe(data)
    table = b"\x10\x00\x00\x00\x00\x02\x02\x00" + b"\x5a" * 8
    out = bytearray(data + table)
    struct.pack_into("<II", out, pe.directories_offset + 8 * pe_info.DIR_SECURITY, len(data), len(table))
    struct.pack_into("<I", out, pe.checksum_offset, pe_info.pe_checksum(bytes(out), pe.checksum_offset))
    return bytes(out)


class Compare(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        with open(EXE, "rb") as f:
            self.exe = f.read()
        self.published = self.release("published")

    def tearDown(self):
        self.tmp.cleanup()

    def release(self, name, exe=None):
        folder = os.path.join(self.tmp.name, name)
        os.makedirs(folder)
        for file in FILES:
            with open(os.path.join(folder, file), "wb") as f:
                f.write(exe or self.exe if file == FILES[0] else ("%s of the release\n" % file).encode() * 40)
        sums = "".join("%s  %s\n" % (release_compare.sha256(open(os.path.join(folder, n), "rb").read()), n)
                       for n in FILES)
        with open(os.path.join(folder, "SHA256SUMS"), "w") as f:
            f.write(sums)
        return folder

    def rebuilt(self):
        folder = os.path.join(self.tmp.name, "rebuilt")
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(self.published, folder)
        return folder

    def test_a_matching_rebuild_passes_and_one_changed_byte_fails(self):
        self.assertEqual(release_compare.compare(self.published, self.rebuilt()), [])
        for name in FILES + ["SHA256SUMS"]:
            with self.subTest(file=name):
                rebuilt = self.rebuilt()
                path = os.path.join(rebuilt, name)
                with open(path, "r+b") as f:
                    at = os.path.getsize(path) // 2
                    f.seek(at)
                    byte = f.read(1)
                    f.seek(at)
                    f.write(bytes([byte[0] ^ 0x01]))
                faults = release_compare.compare(self.published, rebuilt)
                self.assertEqual(len(faults), 1, faults)
                self.assertTrue(faults[0].startswith(name + ": SHA-256"), faults)
                if name == FILES[0]:
                    self.assertIn(".", faults[0].split("rebuilt", 1)[1])  # which section differs

    def test_a_file_only_one_side_has_fails(self):
        rebuilt = self.rebuilt()
        os.remove(os.path.join(rebuilt, "size-report.txt"))
        with open(os.path.join(rebuilt, "extra.txt"), "w") as f:
            f.write("x")
        self.assertEqual(release_compare.compare(self.published, rebuilt),
                         ["extra.txt: made by the rebuild, but not published",
                          "size-report.txt: published, but the rebuild has no such file"])

    def test_a_signed_executable_is_compared_by_its_unsigned_bytes(self):
        published = self.release("signed", exe=signed(self.exe))
        rebuilt = self.release("unsigned")
        faults = release_compare.compare(published, rebuilt)
        self.assertEqual([f.split(":")[0] for f in faults], ["SHA256SUMS"])  # the sums name the signed file
        changed = bytearray(self.exe)
        changed[len(changed) // 3] ^= 0x01
        other = self.release("other", exe=bytes(changed))
        self.assertIn("veltro-installer.exe", [f.split(":")[0] for f in release_compare.compare(published, other)])

    def test_a_folder_that_disagrees_with_its_sums_is_named(self):
        self.assertEqual(release_compare.sums_faults(self.published), [])
        with open(os.path.join(self.published, "BUILDINFO"), "ab") as f:
            f.write(b"commit: another\n")
        with open(os.path.join(self.published, "notes.txt"), "w") as f:
            f.write("unlisted")
        faults = release_compare.sums_faults(self.published)
        self.assertEqual(len(faults), 2, faults)
        self.assertTrue(faults[0].startswith("notes.txt: not listed"))
        self.assertTrue(faults[1].startswith("BUILDINFO: SHA-256"))

    def test_a_snapshot_shows_any_change(self):
        before = release_compare.snapshot(self.published)
        self.assertEqual(release_compare.snapshot(self.published), before)
        path = os.path.join(self.published, "BUILDINFO")
        status = os.stat(path)
        os.utime(path, ns=(status.st_atime_ns, status.st_mtime_ns + 1000))  # touched, same bytes
        self.assertNotEqual(release_compare.snapshot(self.published), before)


if __name__ == "__main__":
    unittest.main()
