#!/usr/bin/env python3
"""The embedded archives' writer (tools/archive_7z.py): the same staged files give the same bytes
whatever their times, modes and creation order, and the folder they are staged in.

usage: archive_test.py SEVENZIP
"""
import os
import subprocess
import sys
import tempfile
import time
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tools"))
import archive_7z  # noqa: E402

SEVENZIP = sys.argv.pop(1) if len(sys.argv) > 1 else "7zz"
FILES = {"layout.xml": b"<Window/>\n" * 50, "common/btn.png": bytes(range(256)) * 8,
         "language/de.xml": "<StringBundle>Schließen</StringBundle>".encode(), "z.tsv": b"a\tb\n"}


def stage(root, order, mtime, file_mode, dir_mode):
    for name in order:
        path = os.path.join(root, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(FILES[name])
        os.chmod(path, file_mode)
        os.utime(path, (mtime, mtime))
    for dirpath, dirs, _files in os.walk(root):
        for d in dirs:
            os.chmod(os.path.join(dirpath, d), dir_mode)
    return root


def listing(archive):
    out = subprocess.run([SEVENZIP, "l", "-slt", archive], check=True, stdout=subprocess.PIPE, text=True).stdout
    entries, current = [], None
    for line in out.split("----------", 1)[1].splitlines():
        if line.startswith("Path = "):
            current = {"path": line[7:]}
            entries.append(current)
        elif current is not None and " = " in line:
            key, value = line.split(" = ", 1)
            current[key] = value
    return entries


class ArchiveWriter(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def pack(self, folder, **kwargs):
        out = os.path.join(self.root, folder + ".7z")
        archive_7z.pack(SEVENZIP, os.path.join(self.root, folder), out, **kwargs)
        with open(out, "rb") as f:
            return f.read()

    def test_same_files_give_the_same_bytes(self):
        # Two builds: other folders (of other lengths), order of writing, times, umask.
        stage(os.path.join(self.root, "a"), sorted(FILES), 1_000_000_000, 0o644, 0o755)
        stage(os.path.join(self.root, "second-build"), sorted(FILES, reverse=True), time.time(), 0o600, 0o700)
        stage(os.path.join(self.root, "third"), sorted(FILES), 1_700_000_000, 0o664, 0o775)
        first = self.pack("a")
        self.assertEqual(first, self.pack("second-build"))
        self.assertEqual(first, self.pack("third"))

    def test_archive_holds_the_files_without_times(self):
        stage(os.path.join(self.root, "a"), sorted(FILES), time.time(), 0o600, 0o700)
        self.pack("a")
        entries = listing(os.path.join(self.root, "a.7z"))
        files = {e["path"]: e for e in entries if not e.get("Attributes", "").startswith("D")}
        self.assertEqual(sorted(files), sorted(FILES))
        for entry in entries:
            self.assertEqual(entry.get("Modified", ""), "", entry)
            self.assertFalse(entry.get("Created") or entry.get("Accessed"), entry)
        self.assertTrue(all("-rw-r--r--" in e["Attributes"] for e in files.values()), files)

    def test_named_files_only(self):
        # A scratch file left in the stage by a failed step stays out when the caller names its files.
        stage(os.path.join(self.root, "a"), sorted(FILES), time.time(), 0o644, 0o755)
        with open(os.path.join(self.root, "a", "merge.tmp.ttf"), "wb") as f:
            f.write(b"scratch")
        self.pack("a", names=["z.tsv", "layout.xml"])
        self.assertEqual(sorted(e["path"] for e in listing(os.path.join(self.root, "a.7z"))), ["layout.xml", "z.tsv"])

    def test_blocks_are_solid_blocks_of_their_own_and_reproducible(self):
        stage(os.path.join(self.root, "a"), sorted(FILES), 1_000_000_000, 0o644, 0o755)
        stage(os.path.join(self.root, "b"), sorted(FILES, reverse=True), time.time(), 0o600, 0o700)
        blocks = [["z.tsv", "layout.xml"], ["language/de.xml", "common/btn.png"]]
        first = self.pack("a", blocks=blocks)
        self.assertEqual(first, self.pack("b", blocks=blocks))
        entries = {e["path"]: e.get("Block") for e in listing(os.path.join(self.root, "a.7z"))}
        self.assertEqual(entries["z.tsv"], entries["layout.xml"])
        self.assertEqual(entries["language/de.xml"], entries["common/btn.png"])
        self.assertNotEqual(entries["z.tsv"], entries["common/btn.png"])

    def test_a_link_in_the_stage_is_refused(self):
        stage(os.path.join(self.root, "a"), sorted(FILES), time.time(), 0o644, 0o755)
        os.symlink("/etc/passwd", os.path.join(self.root, "a", "common", "passwd"))
        with self.assertRaises(ValueError):
            self.pack("a")
        self.assertFalse(os.path.exists(os.path.join(self.root, "a.7z")))


if __name__ == "__main__":
    unittest.main()
