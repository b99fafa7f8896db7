#!/usr/bin/env python3
"""Fails when an executable's import table names a DLL outside the KnownDLLs of every supported
Windows (comctl32 comes through the manifest from the side-by-side store).

usage: check_imports.py OBJDUMP EXE...
       check_imports.py OBJDUMP --same EXE OTHER   (both import the same DLLs, and only allowed ones)

Any other DLL in the import table is looked up beside the executable first, so a file dropped there
would run inside our elevated process before wWinMain. Such DLLs belong in sysdll/system_imports.txt.
"""
import re
import subprocess
import sys

ALLOWED = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
           "oleaut32.dll", "shlwapi.dll", "ws2_32.dll", "comdlg32.dll", "msvcrt.dll", "comctl32.dll"}


def imported_dlls(objdump, exe):
    run = subprocess.run([objdump, "-p", exe], capture_output=True, text=True)
    if run.returncode != 0:
        return None
    out = run.stdout
    return [m.group(1) for m in re.finditer(r"^\s*DLL Name:\s*(\S+)\s*$", out, re.M)]


def main(argv):
    same = len(argv) == 5 and argv[2] == "--same"
    exes = argv[3:] if same else argv[2:]
    if len(argv) < 3 or (argv[2] == "--same" and not same):
        sys.stderr.write(__doc__)
        return 2
    failed = False
    seen = []
    for exe in exes:
        names = imported_dlls(argv[1], exe)
        if names is None:
            print(f"{exe}: {argv[1]} could not read it")
            failed = True
            continue
        if "kernel32.dll" not in (n.lower() for n in names):
            print(f"{exe}: no KERNEL32 import found; cannot read its import table")
            failed = True
            continue
        bad = [n for n in names if n.lower() not in ALLOWED]
        print(f"{exe}: imports {', '.join(names)}")
        for n in bad:
            print(f"{exe}: imports {n}, which is not a KnownDLL on every supported Windows: "
                  f"call it through sysdll/system_imports.txt instead")
        failed = failed or bool(bad)
        seen.append(sorted(n.lower() for n in names))
    if same and len(seen) == 2 and seen[0] != seen[1]:
        print(f"{exes[0]} and {exes[1]} import different DLLs: {', '.join(seen[0])} / {', '.join(seen[1])}")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
