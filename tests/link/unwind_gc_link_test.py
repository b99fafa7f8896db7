#!/usr/bin/env python3
"""The two-pass link (tools/unwind_gc_link.py): which unwind tables it keeps on made-up reports of
the linker, how it rewrites a link command and the default script, and what it kept of the probe
program (tests/link/probe_*.cpp), read from the probe's link map.

usage: unwind_gc_link_test.py PROBE_MAP
"""
import os
import re
import sys
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tools"))
import unwind_gc_link as link  # noqa: E402

PROBE_MAP = sys.argv.pop(1)
LIBSTD = "/usr/lib/gcc/i686-w64-mingw32/12-posix/libstdc++.a(wstring-inst.o)"
OURS = "ui/libveltro_ui.a(install_path_rules.cpp.obj)"


def report(*removed):
    return "\n".join("/usr/bin/ld: removing unused section '%s' in file '%s'" % r for r in removed)


class Decisions(unittest.TestCase):
    def test_the_report_names_section_and_file_without_the_comdat_key(self):
        removed, other = link.parse_gc_report(
            "/usr/bin/ld: removing unused section '.text$_Z1fv[__Z1fv]' in file '%s'\n"
            "/usr/bin/ld: warning: something else\n\n" % LIBSTD)
        self.assertEqual(removed, {(".text$_Z1fv", LIBSTD)})
        self.assertEqual(other, ["/usr/bin/ld: warning: something else"])

    def test_a_table_goes_with_its_removed_function_and_stays_with_a_kept_one(self):
        removed, _ = link.parse_gc_report(report(
            (".text$_Z4deadv[__Z4deadv]", LIBSTD), (".eh_frame$_Z4deadv", LIBSTD),  # unused copy
            (".eh_frame$_Z4usedv", OURS),  # kept copy: only its table was collected
            (".text$_Z4usedv[__Z4usedv]", LIBSTD), (".eh_frame$_Z4usedv", LIBSTD),  # the other copy
            (".eh_frame$_Z5aliasv", OURS)))  # no function section of that name was removed
        self.assertEqual(link.tables_to_keep(removed),
                         [(OURS, ".eh_frame$_Z4usedv"), (OURS, ".eh_frame$_Z5aliasv")])

    def test_file_patterns_hold_a_wildcard_and_name_archive_members(self):
        self.assertEqual(link.file_pattern(LIBSTD),
                         "*/usr/lib/gcc/i686-w64-mingw32/12-posix/libstdc++.a:wstring-inst.o")
        self.assertEqual(link.file_pattern("app/CMakeFiles/x.dir/main.cpp.obj"), "*app/CMakeFiles/x.dir/main.cpp.obj")
        self.assertEqual(link.file_pattern("my dir/a b.a(c d.o)"), "*my?dir/a?b.a:c?d.o")

    def test_the_link_command_loses_its_outputs_for_the_trial(self):
        trial, out = link.split_link_command(
            ["cmake", "-E", "env", "X=1", "g++", "-Os", "-Wl,--gc-sections", "-Wl,-Map=/b/x.map", "a.obj",
             "-o", "bin/x.exe", "-Wl,--out-implib,lib.a", "-Wl,--major-image-version,0,-Map,y.map", "-lfoo"])
        self.assertEqual(out, "bin/x.exe")
        self.assertEqual(link.with_output(trial, "/tmp/t.exe"),
                         ["cmake", "-E", "env", "X=1", "g++", "-Os", "-Wl,--gc-sections", "a.obj", "-o", "/tmp/t.exe",
                          "-Wl,--major-image-version,0", "-lfoo"])
        self.assertEqual(link.map_path(["a", "-Wl,-Map=/b/x.map"]), "/b/x.map")
        self.assertIsNone(link.map_path(["a", "-o", "x"]))
        with self.assertRaises(link.LinkError):
            link.split_link_command(["g++", "a.obj"])

    def test_scripts_replace_the_one_keep_of_all_tables(self):
        default = "==== x\n  .eh_frame BLOCK(__section_alignment__) :\n  {\n    KEEP(*(.eh_frame*))\n  }\n"
        self.assertIn("KEEP(*(.eh_frame))\n    *(.eh_frame$*)", link.trial_script(default))
        final = link.final_script(default, [(OURS, ".eh_frame$_Z4usedv")])
        body = final[final.index("{"):]
        self.assertLess(body.index("KEEP(*(EXCLUDE_FILE(*crtend.o) .eh_frame))"),
                        body.index("KEEP(*ui/libveltro_ui.a:install_path_rules.cpp.obj(.eh_frame$_Z4usedv))"))
        self.assertLess(body.index("(.eh_frame$_Z4usedv))"), body.index("KEEP(*crtend.o(.eh_frame))"))
        self.assertNotIn("KEEP(*(.eh_frame*))", final)
        for changed in (default.replace("KEEP(*(.eh_frame*))", "KEEP(*(.eh_frame))"),
                        default + default):
            with self.assertRaises(link.LinkError):
                link.trial_script(changed)

    def test_the_default_script_is_cut_from_the_verbose_output(self):
        text = "GNU ld\n  Supported emulations:\nusing internal linker script:\n=====\nSECTIONS\n{\n}\n=====\n"
        self.assertEqual(link.script_from_verbose(text), "SECTIONS\n{\n}\n")
        with self.assertRaises(link.LinkError):
            link.script_from_verbose("nothing")

    def test_the_last_table_file_is_read_from_the_map(self):
        text = (".rdata          0x00404000      0x100\n"
                ".eh_frame       0x00405000      0x200\n"
                " *(.eh_frame)\n"
                " .eh_frame      0x00405000       0x68 crtbegin.o\n"
                " .eh_frame$_ZN1a1bEv\n"
                "                0x00405068       0x40 a.obj\n"
                " .eh_frame      0x004050a8       0x30 /usr/lib/gcc/crtend.o\n"
                " .eh_frame      0x004050d8        0x0 b.obj\n"
                "\n.bss            0x00406000      0x100\n")
        self.assertEqual(link.last_table_file(text), "/usr/lib/gcc/crtend.o")


def kept_sections(map_text):
    """[(section, size, file)] of the input sections the map places at an address."""
    kept = []
    pending = None
    started = False
    for line in map_text.splitlines():
        if line.startswith("Linker script and memory map"):
            started = True
            continue
        if not started:
            continue
        m = re.match(r"^ (\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        if m:
            if int(m.group(2), 16) and int(m.group(3), 16):
                kept.append((m.group(1), int(m.group(3), 16), m.group(4)))
            pending = None
            continue
        parts = line.split()
        if len(parts) == 1 and line.startswith(" ") and not line.startswith("  "):
            pending = parts[0]
            continue
        m = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        if pending and m and int(m.group(1), 16) and int(m.group(2), 16):
            kept.append((pending, int(m.group(2), 16), m.group(3)))
        pending = None
    return kept


class Probe(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(PROBE_MAP, errors="replace") as f:
            cls.map_text = f.read()
        cls.kept = kept_sections(cls.map_text)

    def named(self, prefix, mangled):
        return [(s, f) for s, size, f in self.kept if s == prefix + mangled]

    def test_one_copy_of_the_inline_function_with_its_own_table(self):
        code = self.named(".text$", "_Z17probeThrowThroughi")
        self.assertEqual(len(code), 1, code)
        tables = self.named(".eh_frame$", "_Z17probeThrowThroughi")
        self.assertEqual([f for s, f in tables], [code[0][1]])

    def test_the_instance_nothing_calls_is_gone_with_its_table(self):
        for prefix in (".text$", ".eh_frame$"):
            self.assertEqual(self.named(prefix, "_Z16probeNeverCalledIiEiT_"), [], prefix)
        # The probe's other object did instance it: the name is in the map, among the removed.
        self.assertIn("_Z16probeNeverCalledIiEiT_", self.map_text)

    def test_the_unwind_tables_end_with_the_end_marker(self):
        self.assertTrue(link.last_table_file(self.map_text).endswith("crtend.o"))


if __name__ == "__main__":
    unittest.main()
