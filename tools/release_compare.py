#!/usr/bin/env python3
"""Compares a published release folder with a rebuild of it (scripts/release.sh --verify), and tells
whether a folder was left as it was.

usage: release_compare.py compare PUBLISHED REBUILT   every file of either folder, by SHA-256; a signed
                                                     executable in PUBLISHED is compared by its unsigned
                                                     bytes with the rebuilt (unsigned) one
       release_compare.py sums FOLDER                fails unless FOLDER/SHA256SUMS lists every other
                                                     file of the folder with its SHA-256
       release_compare.py snapshot FOLDER            one line per file: name, size, modification time,
                                                     SHA-256 (two snapshots differ when anything changed)

Exit status 0 when all agree, 1 with one line per disagreement on standard error.
"""
import hashlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe_info  # noqa: E402

EXECUTABLE = "veltro-installer.exe"


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def files_of(folder):
    """{relative name: bytes} of every file below `folder` (links are refused: a release has none)."""
    found = {}
    for root, _dirs, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            if os.path.islink(path):
                raise ValueError("%s is a link" % path)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


def unsigned_bytes(data):
    """The bytes that were signed, for a signed executable; the file itself otherwise."""
    try:
        return pe_info.unsigned(data) if pe_info.facts(data)["signed"] else data
    except pe_info.PeError:
        return data


def compare(published, rebuilt):
    """One text per file that differs between the two folders (none when the rebuild matches)."""
    ours, theirs = files_of(published), files_of(rebuilt)
    faults = []
    for name in sorted(set(ours) | set(theirs)):
        if name not in theirs:
            faults.append("%s: published, but the rebuild has no such file" % name)
        elif name not in ours:
            faults.append("%s: made by the rebuild, but not published" % name)
        else:
            mine, other = ours[name], theirs[name]
            if name == EXECUTABLE:
                mine, other = unsigned_bytes(mine), unsigned_bytes(other)
            if sha256(mine) != sha256(other):
                detail = ""
                if name == EXECUTABLE:
                    try:
                        counts = pe_info.diff(mine, other)
                        detail = " (%s)" % ", ".join("%s: %d bytes" % kv for kv in sorted(counts.items()))
                    except pe_info.PeError as error:
                        detail = " (%s)" % error
                faults.append("%s: SHA-256 %s published, %s rebuilt%s" % (name, sha256(mine), sha256(other), detail))
    return faults


def sums_faults(folder):
    """What keeps FOLDER/SHA256SUMS from listing exactly the folder's other files with their hashes."""
    files = files_of(folder)
    if "SHA256SUMS" not in files:
        return ["SHA256SUMS is missing"]
    listed = {}
    for line in files.pop("SHA256SUMS").decode("utf-8", "replace").splitlines():
        digest, _, name = line.partition("  ")
        listed[name] = digest
    faults = ["%s: not listed in SHA256SUMS" % n for n in sorted(set(files) - set(listed))]
    faults += ["%s: listed in SHA256SUMS, but missing" % n for n in sorted(set(listed) - set(files))]
    faults += ["%s: SHA-256 %s, SHA256SUMS says %s" % (n, sha256(files[n]), listed[n])
               for n in sorted(set(files) & set(listed)) if sha256(files[n]) != listed[n]]
    return faults


def snapshot(folder):
    lines = []
    for name, data in sorted(files_of(folder).items()):
        status = os.stat(os.path.join(folder, name))
        lines.append("%s %d %d %s" % (name, status.st_size, status.st_mtime_ns, sha256(data)))
    return "\n".join(lines) + "\n"


def main(argv):
    if len(argv) == 3 and argv[0] == "compare":
        faults = compare(argv[1], argv[2])
    elif len(argv) == 2 and argv[0] == "sums":
        faults = sums_faults(argv[1])
    elif len(argv) == 2 and argv[0] == "snapshot":
        sys.stdout.write(snapshot(argv[1]))
        return 0
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
