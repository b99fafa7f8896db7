#!/usr/bin/env python3
"""Links a program so that the linker's unused-section collection (--gc-sections) also reaches the
code that only unwind tables refer to. Used as CMake's linker launcher for every C++ program (a DLL is
linked as it was).

usage: unwind_gc_link.py LINK_COMMAND...

Why: GNU ld's default script for PE keeps every .eh_frame input section (KEEP), and the relocations
of an unwind table keep the functions it describes. GCC gives each inline function and template
instance its own table section (.eh_frame$<section name of the function>), so every one of them in
every object (libstdc++'s explicit string instances above all) stayed in the executable, with its
table, even where nothing calls it (about 80 KB of the installer). The tables of an object's other
functions share its one .eh_frame section, which kept every function of every object the link took
from a library, even one taken only for a function nothing reaches (MinGW's strtod engine, for
pugixml functions we never call: about 16 KB).

How: trial links of the same command, their output thrown away, find what the program reaches when a
table keeps only what it describes. The first keeps no table at all and reports (--print-gc-sections,
-Map) the code reached without any; each further one keeps the .eh_frame sections of the objects
whose own functions the one before reached (an inline function's copy, which has a table of its own,
does not count: the library object that holds the copy the link chose kept all its other functions
with its table, random_device's among them), and the .eh_frame$ tables of the inline functions it
reached, until a trial adds nothing. The real link then keeps those tables, named by file and section, and no other. A table
whose function section is not named after it is kept. The handler tables (.gcc_except_table), which
the default script keeps as well, are kept by the unwind tables that refer to them.
Checks: the real link must keep exactly the code of the last trial (a function kept without its
table could not be unwound through), and the end marker of the tables (crtend.o's, a zero word that
ends the walk of the unwinder) must still come last.
"""
import os
import re
import subprocess
import sys
import tempfile

KEEP_ALL_TABLES = "KEEP(*(.eh_frame*))"
KEEP_ALL_HANDLER_TABLES = "KEEP (*(.gcc_except_table))"  # each referred to by an unwind table
TABLES_END_FILE = "crtend.o"  # its .eh_frame starts with the zero word that ends the table list
MAX_TRIALS = 12
_GC_LINE = re.compile(r"removing unused section '([^'\[]+)(?:\[[^\]]*\])?' in file '([^']+)'")
_SAFE_PATH = re.compile(r"[^A-Za-z0-9_./+-]")
_MAP_ENTRY = re.compile(r"^ (\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
_MAP_CONTINUED = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")


class LinkError(Exception):
    pass


def split_link_command(args):
    """(command for a trial link without its outputs, output path). A trial writes no map and no
    import library of the command's; its output path (None in the list) is filled in by the caller."""
    out = None
    trial = []
    i = 0
    while i < len(args):
        a = args[i]
        if a == "-o" and i + 1 < len(args):
            out = args[i + 1]
            trial += ["-o", None]
            i += 2
            continue
        if a.startswith("-Wl,"):
            pieces = a[4:].split(",")
            kept = []
            j = 0
            while j < len(pieces):
                p = pieces[j]
                if p in ("-Map", "--out-implib"):
                    j += 2
                    continue
                if p.startswith("-Map=") or p.startswith("--out-implib="):
                    j += 1
                    continue
                kept.append(p)
                j += 1
            if kept:
                trial.append("-Wl," + ",".join(kept))
            i += 1
            continue
        trial.append(a)
        i += 1
    if out is None:
        raise LinkError("no -o OUTPUT in the link command")
    return trial, out


def with_output(trial, path):
    return [path if a is None else a for a in trial]


def map_path(args):
    """The -Map file the command asks for, or None."""
    for a in args:
        if a.startswith("-Wl,"):
            pieces = a[4:].split(",")
            for j, p in enumerate(pieces):
                if p.startswith("-Map="):
                    return p[5:]
                if p == "-Map" and j + 1 < len(pieces):
                    return pieces[j + 1]
    return None


def script_from_verbose(text):
    """The default linker script out of `ld --verbose`: the text between the lines of '='."""
    lines = text.splitlines()
    marks = [i for i, line in enumerate(lines) if line.startswith("=====")]
    if len(marks) < 2:
        raise LinkError("no default linker script in the output of ld --verbose")
    return "\n".join(lines[marks[0] + 1:marks[1]]) + "\n"


def parse_gc_report(text):
    """({(section, file)} the collection removed, the other lines of the linker's messages)."""
    removed = set()
    other = []
    for line in text.splitlines():
        m = _GC_LINE.search(line)
        if m:
            removed.add((m.group(1), m.group(2)))
        elif line.strip():
            other.append(line)
    return removed, other


def kept_sections(map_text):
    """[(output section, input section, size, file)] of the non-empty input sections a link map
    places at an address."""
    kept = []
    out = None
    pending = None
    started = False
    for line in map_text.splitlines():
        if line.startswith("Linker script and memory map"):
            started = True
            continue
        if not started:
            continue
        if line and not line[0].isspace():
            out = line.split()[0]
            pending = None
            continue
        m = _MAP_ENTRY.match(line)
        if m:
            if int(m.group(2), 16) and int(m.group(3), 16):
                kept.append((out, m.group(1), int(m.group(3), 16), m.group(4)))
            pending = None
            continue
        parts = line.split()
        if len(parts) == 1 and line.startswith(" ") and not line.startswith("  "):
            pending = parts[0]  # a long section name; address, size and file follow on the next line
            continue
        m = _MAP_CONTINUED.match(line)
        if pending and m and int(m.group(1), 16) and int(m.group(2), 16):
            kept.append((out, pending, int(m.group(2), 16), m.group(3)))
        pending = None
    return kept


def kept_code(map_text):
    """{(section, file)} of the code a link kept."""
    return {(s, f) for _out, s, _size, f in kept_sections(map_text) if s.startswith(".text")}


def object_tables(removed):
    """The files whose own .eh_frame section a trial removed: every object with a table but one the
    code refers to (crtbegin.o's start marker)."""
    return {name for section, name in removed if section == ".eh_frame"}


def inline_tables(removed):
    """{(file, table section)} of the inline functions in a link that kept none of their tables."""
    return {(name, section) for section, name in removed if section.startswith(".eh_frame$")}


def objects_described(code, tables):
    """The files whose own table describes code in `code`: every file with kept code but a function
    .text$X that has a table of its own, .eh_frame$X of the same file, in `tables` {(file, section)}
    (an inline function or template instance, whose table is not in its object's table)."""
    return {name for section, name in code
            if not (section.startswith(".text$") and (name, ".eh_frame$" + section[len(".text$"):]) in tables)}


def inline_tables_to_keep(tables, code, functions):
    """The members of `tables` {(file, .eh_frame$X)} whose function .text$X of the same file is in
    `code`, and those whose file has no function section of that name (`functions`: every function
    section of every file)."""
    keep = set()
    for name, section in tables:
        function = (".text$" + section[len(".eh_frame$"):], name)
        if function in code or function not in functions:
            keep.add((name, section))
    return keep


def file_pattern(name):
    """An ld file pattern for an input as the linker names it: "lib.a(member)" or "path/x.obj". It
    always holds a wildcard: ld would load a plain file name given in a script as one more input."""
    m = re.match(r"^(.*)\(([^()]*)\)$", name)
    if m:
        archive, member = m.group(1), m.group(2)
        return "*%s:%s" % (_SAFE_PATH.sub("?", archive), _SAFE_PATH.sub("?", member))
    return "*" + _SAFE_PATH.sub("?", name)


def tables_script(default, dropped_objects=None, inline_tables=()):
    """The default script with the unwind tables of every object but `dropped_objects` (of none when
    it is None) and of the inline functions `inline_tables` [(file, section)] kept, in their input
    order, the end marker's file last. Any other table is left to the collection, which removes it:
    nothing refers to a table. The handler tables (.gcc_except_table) are left to it as well: each
    is kept by the unwind table that refers to it."""
    lines = []
    if dropped_objects is not None:
        excluded = ["*" + TABLES_END_FILE] + [file_pattern(name) for name in sorted(dropped_objects)]
        lines.append("KEEP(*(EXCLUDE_FILE(%s) .eh_frame))" % " ".join(excluded))
    lines += ["KEEP(%s(%s))" % (file_pattern(name), section) for name, section in inline_tables]
    lines += ["KEEP(*%s(.eh_frame))" % TABLES_END_FILE, "*(.eh_frame)", "*(.eh_frame$*)"]
    for keep in (KEEP_ALL_TABLES, KEEP_ALL_HANDLER_TABLES):
        if default.count(keep) != 1:
            raise LinkError("the default linker script does not hold %s exactly once" % keep)
    return (default.replace(KEEP_ALL_TABLES, "\n    ".join(lines))
            .replace(KEEP_ALL_HANDLER_TABLES, "*(.gcc_except_table)"))


def last_table_file(map_text):
    """The input file of the last non-empty section of the .eh_frame output section in a link map."""
    tables = [f for out, _s, _size, f in kept_sections(map_text) if out == ".eh_frame"]
    return tables[-1] if tables else None


def _run(command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def _read(path):
    with open(path, errors="replace") as f:
        return f.read()


class _Trials:
    """The trial links of one command in a scratch folder."""

    def __init__(self, trial, default, folder):
        self.trial, self.default, self.folder = trial, default, folder
        self.count = 0

    def run(self, dropped_objects, inline):
        """(code kept, sections removed, every function section kept or removed) by a link that
        keeps the tables of every object but `dropped_objects` (of none when None) and the inline
        functions' tables `inline`."""
        self.count += 1
        script = os.path.join(self.folder, "trial.ld")
        map_file = os.path.join(self.folder, "trial.map")
        with open(script, "w") as f:
            f.write(tables_script(self.default, dropped_objects, sorted(inline)))
        done = _run(with_output(self.trial, os.path.join(self.folder, "trial.exe")) +
                    ["-Wl,-T," + script, "-Wl,--print-gc-sections", "-Wl,-Map=" + map_file])
        if done.returncode != 0:
            raise _Failed(done)
        code = kept_code(_read(map_file))
        removed = parse_gc_report(done.stderr)[0]
        return code, removed, code | {(s, f) for s, f in removed if s.startswith(".text")}


class _Failed(Exception):
    def __init__(self, done):
        self.done = done


def reach(trials):
    """(objects whose own tables are needed, inline tables needed, every object with a table of its
    own, code kept): the fixed point where the tables of the objects and inline functions whose code
    is reached reach nothing more. The first trial keeps no table at all."""
    code, removed, functions = trials.run(None, set())
    with_tables = object_tables(removed)
    all_inline = inline_tables(removed)
    needed, inline = set(), set()
    while True:
        more_needed = needed | (objects_described(code, all_inline) & with_tables)
        more_inline = inline | inline_tables_to_keep(all_inline, code, functions)
        if more_needed == needed and more_inline == inline:
            return needed, inline, with_tables, code
        if trials.count >= MAX_TRIALS:
            raise LinkError("no fixed point after %d trial links" % trials.count)
        needed, inline = more_needed, more_inline
        code, _removed, _functions = trials.run(with_tables - needed, inline)


def link(args):
    if "-shared" in args:
        # A DLL is linked with another default script; none of ours is shipped.
        return subprocess.run(args).returncode
    trial, out = split_link_command(args)
    ld = _run(args + ["-print-prog-name=ld"])
    if ld.returncode != 0 or not ld.stdout.strip():
        raise LinkError("the compiler names no linker: " + ld.stderr)
    default = script_from_verbose(_run([ld.stdout.strip(), "--verbose"]).stdout)
    with tempfile.TemporaryDirectory(prefix="unwind-gc-") as tmp:
        trials = _Trials(trial, default, tmp)
        try:
            needed, inline, with_tables, code = reach(trials)
        except _Failed as failed:
            sys.stdout.write(failed.done.stdout)
            sys.stderr.write(failed.done.stderr)
            return failed.done.returncode

        script = os.path.join(tmp, "final.ld")
        with open(script, "w") as f:
            f.write(tables_script(default, with_tables - needed, sorted(inline)))
        own_map = map_path(args)
        extra = ["-Wl,-T," + script]
        if own_map is None:
            own_map = os.path.join(tmp, "final.map")
            extra.append("-Wl,-Map=" + own_map)
        final = _run(args + extra)
        sys.stdout.write(final.stdout)
        sys.stderr.write(final.stderr)
        if final.returncode != 0:
            return final.returncode
        map_text = _read(own_map)
        final_code = kept_code(map_text)
        problems = []
        for section, name in sorted(final_code - code)[:10]:
            problems.append("kept without being reached in the trial links: %s in %s" % (section, name))
        for section, name in sorted(code - final_code)[:10]:
            problems.append("removed although the trial links kept it: %s in %s" % (section, name))
        last = last_table_file(map_text)
        if last is None or not last.endswith(TABLES_END_FILE):
            problems.append("the unwind tables end with %s, not with %s" % (last, TABLES_END_FILE))
        if problems:
            os.remove(out)
            raise LinkError("\n".join(problems))
    return 0


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    try:
        sys.exit(link(sys.argv[1:]))
    except LinkError as e:
        sys.exit("unwind_gc_link: %s" % e)


if __name__ == "__main__":
    main()
