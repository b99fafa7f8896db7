#!/usr/bin/env python3
"""Links a program so that the linker's unused-section collection (--gc-sections) also reaches the
code that only unwind tables refer to. Used as CMake's linker launcher for every C++ program (a DLL is linked as it was).

usage: unwind_gc_link.py LINK_COMMAND...

Why: GNU ld's default script for PE keeps every .eh_frame input section (KEEP), and the relocations
of an unwind table keep the function it describes. GCC gives each inline function and template
instance its own table section (.eh_frame$<section name of the function>), so every copy of them
in every object (our own objects' copies, libstdc++'s explicit string instances beside them) stayed
in the executable, with its table, even where the program calls another copy or none (about 80 KB
of the installer). A table of an ordinary function sits in its object's one .eh_frame section,
which stays as it was.

How: two links of the same command.
1. A trial link, its output thrown away, keeps the objects' .eh_frame sections but not the
   .eh_frame$ ones, and reports what the collection removed (--print-gc-sections): the functions
   the program reaches without any table of an inline function.
2. The real link keeps, by file and section name, the .eh_frame$ table of every function section
   the trial link kept, and no other. A table whose function section is not named after it is kept.
Checks: the real link must keep exactly the code of the trial link (a function kept without its
table could not be unwound through), and the end marker of the tables (crtend.o's, a zero word
that ends the walk of the unwinder) must still come last.
"""
import os
import re
import subprocess
import sys
import tempfile

KEEP_ALL_TABLES = "KEEP(*(.eh_frame*))"
TABLES_END_FILE = "crtend.o"  # its .eh_frame starts with the zero word that ends the table list
_GC_LINE = re.compile(r"removing unused section '([^'\[]+)(?:\[[^\]]*\])?' in file '([^']+)'")
_SAFE_PATH = re.compile(r"[^A-Za-z0-9_./+-]")


class LinkError(Exception):
    pass


def split_link_command(args):
    """(command for the trial link without its outputs, output path). The trial link writes no map
    and no import library; its output path is replaced by the caller."""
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


def _replace_keep(script, replacement):
    if script.count(KEEP_ALL_TABLES) != 1:
        raise LinkError("the default linker script does not keep the unwind tables with %s exactly once"
                        % KEEP_ALL_TABLES)
    return script.replace(KEEP_ALL_TABLES, replacement)


def trial_script(default):
    """Objects' tables kept, inline functions' tables collectable (and, as nothing refers to a
    table, collected)."""
    return _replace_keep(default, "KEEP(*(.eh_frame))\n    *(.eh_frame$*)")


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


def tables_to_keep(removed):
    """[(file, table section)] of the inline functions the trial link kept: a table .eh_frame$X in
    file F goes unless .text$X of F was removed too."""
    keep = []
    for section, name in removed:
        if section.startswith(".eh_frame$"):
            function = ".text$" + section[len(".eh_frame$"):]
            if (function, name) not in removed:
                keep.append((name, section))
    return sorted(keep)


def file_pattern(name):
    """An ld file pattern for an input as the linker names it: "lib.a(member)" or "path/x.obj". It
    always holds a wildcard: ld would load a plain file name given in a script as one more input."""
    m = re.match(r"^(.*)\(([^()]*)\)$", name)
    if m:
        archive, member = m.group(1), m.group(2)
        return "*%s:%s" % (_SAFE_PATH.sub("?", archive), _SAFE_PATH.sub("?", member))
    return "*" + _SAFE_PATH.sub("?", name)


def final_script(default, keep):
    """The default script with the unwind tables of the objects and of `keep` [(file, section)],
    the end marker's file last."""
    lines = ["KEEP(*(EXCLUDE_FILE(*%s) .eh_frame))" % TABLES_END_FILE]
    lines += ["KEEP(%s(%s))" % (file_pattern(name), section) for name, section in keep]
    lines.append("KEEP(*%s(.eh_frame))" % TABLES_END_FILE)
    lines.append("*(.eh_frame$*)")
    return _replace_keep(default, "\n    ".join(lines))


def code_sections(removed):
    return {(s, f) for s, f in removed if s.startswith(".text")}


def last_table_file(map_text):
    """The input file of the last non-empty section of the .eh_frame output section in a link map."""
    last = None
    inside = False
    pending = False
    for line in map_text.splitlines():
        if line and not line[0].isspace():
            if inside:
                break
            inside = line.split()[0] == ".eh_frame"
            continue
        if not inside:
            continue
        parts = line.split()
        if len(parts) == 1 and line.startswith(" ") and not line.startswith("  "):
            pending = True  # a long section name; address, size and file follow on the next line
            continue
        if len(parts) >= 3 and parts[0].startswith(".eh_frame") and parts[1].startswith("0x"):
            if int(parts[2], 16):
                last = " ".join(parts[3:])
        elif pending and len(parts) >= 3 and parts[0].startswith("0x"):
            if int(parts[1], 16):
                last = " ".join(parts[2:])
        pending = False
    return last


def _run(command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def link(args):
    if "-shared" in args:
        # A DLL is linked with another default script; none of ours is shipped.
        return subprocess.run(args).returncode
    trial, out = split_link_command(args)
    ld = _run(args + ["-print-prog-name=ld"])
    if ld.returncode != 0 or not ld.stdout.strip():
        raise LinkError("the compiler names no linker: " + ld.stderr)
    verbose = _run([ld.stdout.strip(), "--verbose"])
    default = script_from_verbose(verbose.stdout)
    with tempfile.TemporaryDirectory(prefix="unwind-gc-") as tmp:
        first_script = os.path.join(tmp, "trial.ld")
        with open(first_script, "w") as f:
            f.write(trial_script(default))
        first = _run(with_output(trial, os.path.join(tmp, "trial.exe")) +
                     ["-Wl,-T," + first_script, "-Wl,--print-gc-sections"])
        if first.returncode != 0:
            sys.stdout.write(first.stdout)
            sys.stderr.write(first.stderr)
            return first.returncode
        removed_first, _ = parse_gc_report(first.stderr)

        second_script = os.path.join(tmp, "final.ld")
        with open(second_script, "w") as f:
            f.write(final_script(default, tables_to_keep(removed_first)))
        own_map = map_path(args)
        extra = ["-Wl,-T," + second_script, "-Wl,--print-gc-sections"]
        if own_map is None:
            own_map = os.path.join(tmp, "final.map")
            extra.append("-Wl,-Map=" + own_map)
        second = _run(args + extra)
        removed_second, messages = parse_gc_report(second.stderr)
        sys.stdout.write(second.stdout)
        if messages:
            sys.stderr.write("\n".join(messages) + "\n")
        if second.returncode != 0:
            return second.returncode
        problems = []
        kept_more = code_sections(removed_first) - code_sections(removed_second)
        kept_less = code_sections(removed_second) - code_sections(removed_first)
        for section, name in sorted(kept_more)[:10]:
            problems.append("kept without being reached in the trial link: %s in %s" % (section, name))
        for section, name in sorted(kept_less)[:10]:
            problems.append("removed although the trial link kept it: %s in %s" % (section, name))
        with open(own_map, errors="replace") as f:
            last = last_table_file(f.read())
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
