#!/usr/bin/env python3
"""The link of every C++ program (tools/unwind_gc_link.py): which unwind tables it keeps on made-up
reports of the linker, how it finds the objects a program needs, how it rewrites a link command and
the default script, and what it kept of the probe program (tests/link/probe_*.cpp), read from the
probe's link map.

usage: unwind_gc_link_test.py PROBE_MAP
"""
import os
import sys
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tools"))
import unwind_gc_link as link  # noqa: E402

PROBE_MAP = sys.argv.pop(1)
LIBSTD = "/usr/lib/gcc/i686-w64-mingw32/12-posix/libstdc++.a(wstring-inst.o)"
OURS = "ui/libveltro_ui.a(install_path_rules.cpp.obj)"
DEFAULT = ("  .text BLOCK(__section_alignment__) :\n  {\n     KEEP (*(.gcc_except_table))\n  }\n"
           "  .eh_frame BLOCK(__section_alignment__) :\n  {\n    KEEP(*(.eh_frame*))\n  }\n")


def report(*removed):
    return "\n".join("/usr/bin/ld: removing unused section '%s' in file '%s'" % r for r in removed)


class Decisions(unittest.TestCase):
    def test_the_report_names_section_and_file_without_the_comdat_key(self):
        removed, other = link.parse_gc_report(
            "/usr/bin/ld: removing unused section '.text$_Z1fv[__Z1fv]' in file '%s'\n"
            "/usr/bin/ld: warning: something else\n\n" % LIBSTD)
        self.assertEqual(removed, {(".text$_Z1fv", LIBSTD)})
        self.assertEqual(other, ["/usr/bin/ld: warning: something else"])

    def test_an_inline_table_goes_with_its_removed_function_and_stays_with_a_kept_one(self):
        removed, _ = link.parse_gc_report(report(
            (".text$_Z4deadv[__Z4deadv]", LIBSTD), (".eh_frame$_Z4deadv", LIBSTD),  # nothing calls it
            (".eh_frame$_Z4usedv", OURS),  # kept function: only its table was collected
            (".text$_Z4usedv[__Z4usedv]", LIBSTD), (".eh_frame$_Z4usedv", LIBSTD),  # the other copy
            (".eh_frame$_Z5aliasv", OURS),  # no function section of that name in the file
            (".eh_frame", LIBSTD)))  # an object's own table is not an inline function's
        tables = link.inline_tables(removed)
        self.assertEqual(tables, {(LIBSTD, ".eh_frame$_Z4deadv"), (OURS, ".eh_frame$_Z4usedv"),
                                  (LIBSTD, ".eh_frame$_Z4usedv"), (OURS, ".eh_frame$_Z5aliasv")})
        code = {(".text$_Z4usedv", OURS)}
        functions = code | {(".text$_Z4deadv", LIBSTD), (".text$_Z4usedv", LIBSTD)}
        self.assertEqual(link.inline_tables_to_keep(tables, code, functions),
                         {(OURS, ".eh_frame$_Z4usedv"), (OURS, ".eh_frame$_Z5aliasv")})
        self.assertEqual(link.object_tables(removed), {LIBSTD})

    def test_an_object_table_is_needed_for_its_own_functions_not_for_an_inline_copy_it_holds(self):
        # The library's random.o holds the kept copy of a string instance (with its own table) and
        # random_device's functions, which only its object table refers to: reaching the copy alone
        # must not keep that table, which would keep random_device.
        random = "/usr/lib/gcc/i686-w64-mingw32/12-posix/libstdc++.a(random.o)"
        tables = {(random, ".eh_frame$_ZNSs12_M_constructEv"), (OURS, ".eh_frame$_Z6inlinev")}
        code = {(".text$_ZNSs12_M_constructEv", random),
                (".text$_Z6inlinev", OURS), (".text$_Z7ownFuncv", OURS),  # ours: a function of its own too
                (".text.unlikely._Z6inlinev", LIBSTD),  # a cold part: described by the object's table
                (".text$_Z6inlinev", LIBSTD)}  # a copy whose table is elsewhere: the object's
        self.assertEqual(link.objects_described(code, tables), {OURS, LIBSTD})

    def test_the_tables_needed_are_a_fixed_point_of_tables_and_calls(self):
        # Made-up program: main's object a calls b; b's own table (through a function of b nothing
        # calls) refers to c; c's code calls the inline function i of object e, whose table refers to
        # f; d is in the link but reached only by a removed function.
        calls = {"a": {"b"}, "b": set(), "c": {"e"}, "d": set(), "e": set(), "f": set()}
        through_table = {"b": {"c"}, "e": {"f"}}

        class Trials:
            count = 0
            runs = []

            def run(self, dropped, inline):
                self.count += 1
                self.runs.append((None if dropped is None else sorted(dropped), sorted(inline)))
                with_tables = {"a", "b", "c", "d", "f"}
                kept = set() if dropped is None else with_tables - set(dropped)
                kept |= {"e"} if ("e.obj", ".eh_frame$i") in inline else set()
                reached = {"a"}
                while True:
                    more = {n for r in reached for n in calls[r]}
                    more |= {n for r in reached & kept for n in through_table.get(r, ())}
                    if more <= reached:
                        break
                    reached |= more
                code = {((".text$i", "e.obj") if n == "e" else (".text$f", n)) for n in reached}
                removed = {(".eh_frame", n) for n in with_tables - kept}
                if ("e.obj", ".eh_frame$i") not in inline:
                    removed.add((".eh_frame$i", "e.obj"))
                functions = {((".text$i", "e.obj") if n == "e" else (".text$f", n)) for n in calls}
                return code, removed, functions

        trials = Trials()
        needed, inline, with_tables, code = link.reach(trials)
        self.assertEqual(needed, {"a", "b", "c", "f"})
        self.assertEqual(inline, {("e.obj", ".eh_frame$i")})
        self.assertEqual(with_tables, {"a", "b", "c", "d", "f"})
        self.assertEqual(code, {(".text$f", n) for n in "abcf"} | {(".text$i", "e.obj")})
        self.assertEqual(trials.runs, [(None, []),
                                       (["c", "d", "f"], []),
                                       (["d", "f"], [("e.obj", ".eh_frame$i")]),
                                       (["d"], [("e.obj", ".eh_frame$i")])])

    def test_file_patterns_hold_a_wildcard_and_name_archive_members(self):
        self.assertEqual(link.file_pattern(LIBSTD),
                         "*/usr/lib/gcc/i686-w64-mingw32/12-posix/libstdc++.a:wstring-inst.o")
        self.assertEqual(link.file_pattern("app/CMakeFiles/x.dir/main.cpp.obj"), "*app/CMakeFiles/x.dir/main.cpp.obj")
        self.assertEqual(link.file_pattern("my dir/a b.a(c d.o)"), "*my?dir/a?b.a:c?d.o")

    def test_the_link_command_loses_its_outputs_for_a_trial(self):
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
        first = link.tables_script(DEFAULT)
        self.assertNotIn("KEEP(*(.eh_frame*))", first)
        self.assertIn("\n     *(.gcc_except_table)\n", first)
        self.assertNotIn("EXCLUDE_FILE", first)
        self.assertIn("KEEP(*crtend.o(.eh_frame))\n    *(.eh_frame)\n    *(.eh_frame$*)", first)
        final = link.tables_script(DEFAULT, {LIBSTD}, [(OURS, ".eh_frame$_Z4usedv")])
        body = final[final.index("{"):]
        objects = "KEEP(*(EXCLUDE_FILE(*crtend.o %s) .eh_frame))" % link.file_pattern(LIBSTD)
        inline = "KEEP(*ui/libveltro_ui.a:install_path_rules.cpp.obj(.eh_frame$_Z4usedv))"
        end = "KEEP(*crtend.o(.eh_frame))"
        self.assertLess(body.index(objects), body.index(inline))
        self.assertLess(body.index(inline), body.index(end))
        for changed in (DEFAULT.replace("KEEP(*(.eh_frame*))", "KEEP(*(.eh_frame))"), DEFAULT + DEFAULT):
            with self.assertRaises(link.LinkError):
                link.tables_script(changed)

    def test_the_default_script_is_cut_from_the_verbose_output(self):
        text = "GNU ld\n  Supported emulations:\nusing internal linker script:\n=====\nSECTIONS\n{\n}\n=====\n"
        self.assertEqual(link.script_from_verbose(text), "SECTIONS\n{\n}\n")
        with self.assertRaises(link.LinkError):
            link.script_from_verbose("nothing")

    def test_the_map_says_what_was_kept_and_which_table_came_last(self):
        text = ("Discarded input sections\n\n .text$_Z1gv  0x00000000       0x10 a.obj\n\n"
                "Linker script and memory map\n\n"
                ".text           0x00401000      0x100\n"
                " .text$_Z1fv    0x00401000       0x20 a.obj\n"
                " .text$_Z1hv    0x00000000       0x20 b.obj\n"
                ".eh_frame       0x00405000      0x200\n"
                " *(.eh_frame)\n"
                " .eh_frame      0x00405000       0x68 crtbegin.o\n"
                " .eh_frame$_ZN1a1bEv\n"
                "                0x00405068       0x40 a.obj\n"
                " .eh_frame      0x004050a8       0x30 /usr/lib/gcc/crtend.o\n"
                " .eh_frame      0x004050d8        0x0 b.obj\n"
                "\n.bss            0x00406000      0x100\n")
        self.assertEqual(link.kept_code(text), {(".text$_Z1fv", "a.obj")})
        self.assertEqual(link.last_table_file(text), "/usr/lib/gcc/crtend.o")
        self.assertIn((".eh_frame", ".eh_frame$_ZN1a1bEv", 0x40, "a.obj"), link.kept_sections(text))


class Probe(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(PROBE_MAP, errors="replace") as f:
            cls.map_text = f.read()
        cls.kept = link.kept_sections(cls.map_text)

    def named(self, prefix, mangled):
        return [f for _out, s, _size, f in self.kept if s == prefix + mangled]

    def test_one_copy_of_the_inline_function_with_its_own_table(self):
        code = self.named(".text$", "_Z17probeThrowThroughi")
        self.assertEqual(len(code), 1, code)
        self.assertEqual(self.named(".eh_frame$", "_Z17probeThrowThroughi"), code)

    def test_the_instance_nothing_calls_is_gone_with_its_table(self):
        for prefix in (".text$", ".eh_frame$"):
            self.assertEqual(self.named(prefix, "_Z16probeNeverCalledIiEiT_"), [], prefix)
        # The probe's other object did instance it: the name is in the map, among the removed.
        self.assertIn("_Z16probeNeverCalledIiEiT_", self.map_text)

    def test_an_object_taken_only_for_an_unreached_function_leaves_no_code_and_no_table(self):
        def code_and_tables(obj):
            return [s for out, s, _size, f in self.kept if obj in f and out in (".text", ".eh_frame")]

        self.assertIn("probe_unreached.cpp.obj", self.map_text)  # the link did take it
        # (Data it holds may still serve: the first copy of a type's type_info is the one linked.)
        self.assertEqual(code_and_tables("probe_unreached.cpp.obj"), [])
        self.assertNotEqual(code_and_tables("probe_caller.cpp.obj"), [])

    def test_the_unwind_tables_end_with_the_end_marker(self):
        self.assertTrue(link.last_table_file(self.map_text).endswith("crtend.o"))


if __name__ == "__main__":
    unittest.main()
