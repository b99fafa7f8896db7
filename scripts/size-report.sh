#!/usr/bin/env bash
# Prints where the bytes of the shipped executable come from: one row per component (our folders,
# libcurl, pugixml, LZMA SDK, libstdc++, the C runtime, ...), from the linker's map, plus the
# resources (fonts, skin) and the file's own size.
# usage: scripts/size-report.sh [BUILD_DIR]   (the executable must be built; the map sits beside it)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-${VELTRO_BUILD_DIR:-$repo/build}}")
exec python3 - "$build" "$repo/tools" <<'PY'
import collections, os, sys

sys.path.insert(0, sys.argv[2])
import link_map

build = sys.argv[1]
exe = os.path.join(build, "bin", "veltro-installer.exe")
map_path = os.path.join(build, "bin", "veltro-installer.map")
if not (os.path.exists(exe) and os.path.exists(map_path)):
    sys.exit("size-report: build veltro_installer first (%s)" % map_path)

def component(path):
    name = os.path.basename(path.split("(")[0])
    member = path[path.find("(") + 1:-1] if "(" in path else ""
    if name.endswith(".res") or name.endswith(".rc.obj") or "app.rc" in path:
        return "resources (fonts, skin, icon)"
    if name.startswith("libveltro_"):
        return "ours: " + name[len("libveltro_"):-2]
    if "veltro_installer.dir" in path:
        return "ours: main"
    if "veltro_stack_guard.dir" in path:
        return "ours: stack guard"
    if name == "libcurl.a":
        return "libcurl"
    if name == "libthird_party_pugixml.a":
        return "pugixml"
    if name == "libthird_party_lzma.a":
        return "LZMA SDK"
    if name == "libstdc++.a":
        for key in ("locale", "ios", "stream", "codecvt", "wlocale"):
            if key in member:
                return "libstdc++ locale/iostream"
        return "libstdc++ other"
    if name in ("libgcc.a", "libgcc_eh.a"):
        return "libgcc"
    if name in ("libwinpthread.a", "libpthread.a"):
        return "winpthread"
    if name.startswith("libming") or name.startswith("libmsvcr") or name.startswith("crt") or name in ("libmoldname.a",):
        return "C runtime"
    if name.startswith("lib") and "mingw32/lib" in path:
        return "import stubs"
    return "other"

sizes = collections.Counter()
for (section, name), size in link_map.contributions(map_path).items():
    sizes[(section, component(name))] += size

by_component = collections.Counter()
for (sec, comp), n in sizes.items():
    by_component[comp] += n
file_size = os.path.getsize(exe)
print("%-30s %10s %10s %10s %10s" % ("component", "code", "data", "unwind", "total"))
print("-" * 74)
for comp, total in sorted(by_component.items(), key=lambda kv: -kv[1]):
    code = sizes[(".text", comp)]
    unwind = sizes[(".eh_frame", comp)]
    print("%-30s %10d %10d %10d %10d" % (comp, code, total - code - unwind, unwind, total))
print("-" * 74)
print("%-30s %10d   (%.3f MB; headers, relocations and alignment make up the rest)" %
      ("executable file", file_size, file_size / 1e6))
PY
