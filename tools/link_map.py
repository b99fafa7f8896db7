"""Reads a GNU ld link map (-Wl,-Map=...): which input (an object file, or a member of a static
library) put how many bytes into which output section of the executable.

Used by scripts/size-report.sh (bytes per component) and tools/bom.py (every library in the file).
"""
import collections
import os
import re

# Sections that take room in the file; .bss does not.
COUNTED = {".text", ".data", ".rdata", ".eh_frame", ".rsrc", ".CRT", ".tls", ".idata"}

_ENTRY = re.compile(r"^ (\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
_CONTINUED = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
_LINKER_DATA = re.compile(r"^(BYTE|SHORT|LONG|QUAD|SQUAD) ")


def contributions(map_path):
    """Counter {(output section, input): bytes} over the counted sections; an input reads
    "path/libx.a(member.o)" or "path/file.obj" as the map names it."""
    sizes = collections.Counter()
    out_section = None
    pending = None
    with open(map_path, errors="replace") as f:
        for line in f:
            if line and not line[0].isspace():
                out_section = line.split()[0]
                pending = None
                continue
            if out_section not in COUNTED:
                continue
            m = _ENTRY.match(line)
            if m and int(m.group(2), 16):
                sizes[(out_section, m.group(4))] += int(m.group(3), 16)
                pending = None
                continue
            parts = line.split()
            if len(parts) == 1 and line.startswith(" ") and not line.startswith("  "):
                pending = parts[0]  # a long input section name; its address and size follow on the next line
                continue
            m = _CONTINUED.match(line)
            if pending and m and int(m.group(1), 16):
                sizes[(out_section, m.group(3))] += int(m.group(2), 16)
            pending = None
    return sizes


def split_input(name):
    """("path/libx.a", "member.o") for a library member, ("path/file.obj", "") for an object."""
    if name.endswith(")") and "(" in name:
        at = name.index("(")
        return name[:at], name[at + 1:-1]
    return name, ""


def input_files(map_path, base_dir):
    """{absolute normalised path of a library or object: bytes} of everything that put bytes into the
    file. Relative paths in the map are relative to `base_dir` (the build tree the linker ran in)."""
    files = collections.Counter()
    for (_section, name), size in contributions(map_path).items():
        path, _member = split_input(name)
        # "*fill*" and the data the linker script writes itself ("LONG 0x0") name no input.
        if size and not path.startswith("*") and not _LINKER_DATA.match(path):
            files[os.path.normpath(os.path.join(base_dir, path))] += size
    return files
