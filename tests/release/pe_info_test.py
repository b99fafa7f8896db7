#!/usr/bin/env python3
"""The PE reader of the release checks (tools/pe_info.py) on this tree's installer: it agrees with the
linker's header checksum and with the VERSION file (version resource and manifest), finds the
hardening flags set and names each one missing, takes a signature back off, and meets a damaged file
with an error instead of a wrong answer.

usage: pe_info_test.py INSTALLER_EXE VERSION_FILE
"""
import os
import struct
import sys
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tools"))
import pe_info  # noqa: E402

EXE, VERSION_FILE = sys.argv.pop(1), sys.argv.pop(1)


class PeInfo(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(EXE, "rb") as f:
            cls.data = f.read()
        with open(VERSION_FILE, encoding="utf-8") as f:
            cls.version = f.read().strip()

    def test_checksum_is_the_linkers(self):
        facts = pe_info.facts(self.data)
        self.assertNotEqual(facts["checksum"], 0)
        self.assertEqual(facts["computed_checksum"], facts["checksum"])
        changed = bytearray(self.data)
        changed[len(changed) // 2] ^= 0x01
        self.assertNotEqual(pe_info.Pe(bytes(changed)).computed_checksum(), facts["checksum"])

    def test_version_resource_is_the_version_file(self):
        version = pe_info.facts(self.data)["version"]
        self.assertEqual(version["file"], self.version)
        self.assertEqual(version["product"], self.version)
        self.assertEqual(version["strings"]["FileVersion"], self.version)
        self.assertEqual(version["strings"]["ProductVersion"], self.version)

    def test_the_manifest_carries_the_same_version(self):
        self.assertEqual(pe_info.facts(self.data)["manifest_version"], self.version)
        self.assertEqual(pe_info.Pe(self.data).manifest_version(), self.version)

    def test_hardening_flags(self):
        hardening = pe_info.facts(self.data)["hardening"]
        self.assertEqual(pe_info.hardening_faults(hardening), [])
        self.assertTrue(hardening["load_config"] or not hardening["control_flow_guard"])
        pe = pe_info.Pe(self.data)
        flags_offset = pe.optional + 70

        def with_flags(clear=0, file_flags=0, section=None):
            data = bytearray(self.data)
            struct.pack_into("<H", data, flags_offset, pe.dll_characteristics & ~clear)
            struct.pack_into("<H", data, pe.pe + 22, pe.characteristics | file_flags)
            if section:
                index = [s[0] for s in pe.sections].index(section)
                entry = pe.optional + struct.unpack_from("<H", self.data, pe.pe + 20)[0] + 40 * index
                struct.pack_into("<I", data, entry + 36, struct.unpack_from("<I", data, entry + 36)[0] | pe_info.SCN_MEM_WRITE)
            return pe_info.hardening_faults(pe_info.facts(bytes(data))["hardening"])

        cases = [
            (dict(clear=pe_info.DLL_DYNAMIC_BASE), "DYNAMIC_BASE"),
            (dict(file_flags=pe_info.FILE_RELOCS_STRIPPED), "without relocations"),
            (dict(clear=pe_info.DLL_NX_COMPAT), "NX_COMPAT"),
            (dict(clear=pe_info.DLL_NO_SEH), "NO_SEH"),
            (dict(section=".text"), "writable and executable: .text"),
        ]
        for change, fault in cases:
            with self.subTest(fault=fault):
                faults = with_flags(**change)
                self.assertEqual(len(faults), 1, faults)
                self.assertIn(fault, faults[0])

    def test_signature_comes_back_off(self):
        # What a signer does: a certificate table appended, its directory entry set, the checksum redone.
        pe = pe_info.Pe(self.data)
        table = b"\x10\x00\x00\x00\x00\x02\x02\x00" + b"\x5a" * 8
        signed = bytearray(self.data + table)
        struct.pack_into("<II", signed, pe.directories_offset + 8 * pe_info.DIR_SECURITY, len(self.data), len(table))
        struct.pack_into("<I", signed, pe.checksum_offset, pe_info.pe_checksum(bytes(signed), pe.checksum_offset))
        self.assertTrue(pe_info.facts(bytes(signed))["signed"])
        self.assertEqual(pe_info.unsigned(bytes(signed)), self.data)
        with self.assertRaises(pe_info.PeError):
            pe_info.unsigned(self.data)  # nothing to take off
        with self.assertRaises(pe_info.PeError):
            pe_info.unsigned(bytes(signed) + b"tail")  # the table is not the end of the file

    def test_damaged_files_raise(self):
        pe = pe_info.Pe(self.data)
        rsrc_rva, _ = pe.directory(pe_info.DIR_RESOURCE)
        rsrc = pe.offset_of_rva(rsrc_rva)
        looped = bytearray(self.data)
        # The first entry of the resource root points back at the root: a cycle, not a tree.
        struct.pack_into("<II", looped, rsrc + 16, pe_info.RT_VERSION, 0x80000000)
        truncated = [self.data[:n] for n in (0, 2, 0x40, pe.pe + 10, pe.headers_end - 1, rsrc + 8)]
        for data in truncated + [bytes(looped), b"MZ" + b"\0" * 200]:
            with self.subTest(length=len(data)):
                with self.assertRaises(pe_info.PeError):
                    pe_info.facts(data)

    def test_release_faults(self):
        good = pe_info.facts(self.data)
        epoch = good["timestamp"]
        self.assertEqual(pe_info.release_faults(good, self.version, epoch), [])

        def changed(**kw):
            facts = dict(good, version=dict(good["version"], strings=dict(good["version"]["strings"])))
            for key, value in kw.items():
                if key in ("file", "product"):
                    facts["version"][key] = value
                elif key in ("FileVersion", "ProductVersion"):
                    facts["version"]["strings"][key] = value
                else:
                    facts[key] = value
            return facts

        cases = [
            (changed(file="9.9.9.9"), "FILEVERSION is 9.9.9.9"),
            (changed(product="9.9.9.9"), "PRODUCTVERSION is 9.9.9.9"),
            (changed(FileVersion="1.0"), "FileVersion is 1.0"),
            (changed(ProductVersion=None), "ProductVersion is None"),
            (changed(version=None), "FILEVERSION is None"),
            (changed(timestamp=epoch + 1), "link time"),
            (changed(checksum=good["checksum"] ^ 1), "header checksum"),
            (changed(signed=True), "signed already"),
            (changed(manifest_version="1.0.0.0"), "manifest's assemblyIdentity version is 1.0.0.0"),
            (changed(hardening=dict(good["hardening"], nx_compat=False)), "NX_COMPAT"),
        ]
        for facts, fault in cases:
            with self.subTest(fault=fault):
                faults = pe_info.release_faults(facts, self.version, epoch)
                self.assertTrue(any(fault in f for f in faults), faults)
        self.assertTrue(pe_info.release_faults(good, "1.0.0.2", epoch))

    def test_folders_of_the_build_machine_are_found(self):
        data = b"xx/work/tree/src/a.cpp\0" + "C:/stage/skin".encode("utf-16-le")
        self.assertEqual(pe_info.leaked_paths(data, ["/work/tree", "C:/stage", "/elsewhere", ""]),
                         ["/work/tree", "C:/stage"])
        self.assertEqual(pe_info.leaked_paths(self.data, [REPO, os.path.dirname(os.path.abspath(EXE))]), [])

    def test_identical_builds_show_no_difference(self):
        self.assertEqual(pe_info.diff(self.data, self.data), {})
        other = bytearray(self.data)
        other[pe_info.Pe(self.data).checksum_offset] ^= 0xFF
        self.assertEqual(pe_info.diff(self.data, bytes(other)), {"headers": 1})


if __name__ == "__main__":
    unittest.main()
