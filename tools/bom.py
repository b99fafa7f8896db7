#!/usr/bin/python3
"""Writes the bill of materials of a release (CycloneDX 1.5 JSON): every third-party component built
into the executable, with the Debian source package and exact version it was built from and its
licence, and the fonts of the embedded fonts archive with theirs.

usage: bom.py --build BUILD_DIR --cache CACHE_DIR --version 1.0.0.1 --epoch SECONDS --out bom.cdx.json

The components come from what the build used, not from a list: every library and object of the link
map is traced to the package that holds it (dpkg for the toolchain's files, the cache's stamps for the
libraries built from Debian source packages), the header-only RapidJSON to its package, and each
shipped font to the Debian font it was cut from. Anything that cannot be traced, or a package without
a recorded licence, stops the release: a bill of materials with a gap is worse than none.
Runs with the system Python (fontTools).
"""
import argparse
import datetime
import hashlib
import json
import os
import subprocess
import sys
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import link_map  # noqa: E402

# Libraries this build compiles from the dependency cache (cmake/third_party.cmake) -> cache folder.
CACHE_LIBRARIES = {"libthird_party_lzma.a": "lzma", "libthird_party_pugixml.a": "pugixml"}
# Header-only libraries compiled into the executable (cmake/third_party.cmake) -> a file of each.
HEADER_ONLY = {"rapidjson": "/usr/include/rapidjson/document.h"}

# What each Debian source package is, and the licence of the parts of it in the executable (read from
# its debian/copyright; a package not named here stops the release until someone has read it).
KNOWN = {
    "curl": ("libcurl", {"expression": "curl"}),
    "7zip": ("LZMA SDK (the C decoder sources of 7-Zip)", {"license": {"name": "public domain"}}),
    "pugixml": ("pugixml", {"expression": "MIT"}),
    "rapidjson": ("RapidJSON", {"expression": "MIT"}),
    "gcc-mingw-w64": ("GCC runtime libraries (libstdc++, libgcc)",
                      {"expression": "GPL-3.0-or-later WITH GCC-exception-3.1"}),
    # The C runtime is ZPL-2.1 with public-domain parts, winpthreads is MIT (expat).
    "mingw-w64": ("MinGW-w64 runtime (C runtime, winpthreads, import libraries)", {"expression": "ZPL-2.1 AND MIT"}),
    "fonts-noto": ("Noto fonts", {"expression": "OFL-1.1"}),
    "fonts-noto-cjk": ("Noto CJK fonts", {"expression": "OFL-1.1"}),
}
# The packages whose programs made the bytes (a rebuild that wants the same bytes needs the same ones).
TOOL_PACKAGES = ["g++-mingw-w64-i686-posix", "binutils-mingw-w64-i686", "mingw-w64-i686-dev", "7zip",
                 "python3-fonttools", "cmake", "ninja-build"]


class BomError(Exception):
    pass


def dpkg_owners(paths):
    """{path: installed binary package holding it (the name as given, else the file it leads to)}."""
    owners = {}
    for candidates in (list(paths), [os.path.realpath(p) for p in paths]):
        wanted = {c: p for c, p in zip(candidates, paths) if p not in owners}
        if not wanted:
            break
        # One query for all: dpkg reads every package's file list on each call.
        result = subprocess.run(["dpkg-query", "-S"] + sorted(wanted), stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
        for line in result.stdout.splitlines():
            if ": " not in line or line.startswith("diversion "):
                continue
            packages, path = line.split(": ", 1)
            if path in wanted:
                owners.setdefault(wanted[path], packages.split(",")[0].split(":")[0].strip())
    return owners


def dpkg_owner(path):
    owner = dpkg_owners([path]).get(path)
    if not owner:
        raise BomError("%s belongs to no installed Debian package" % path)
    return owner


def dpkg_source(package):
    """(source package, source version, "binary package version") of an installed binary package."""
    result = subprocess.run(["dpkg-query", "-W", "-f", "${source:Package}\t${source:Version}\t${Version}", package],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    if result.returncode != 0 or result.stdout.count("\t") != 2:
        raise BomError("package %s is not installed" % package)
    name, version, binary_version = result.stdout.strip().split("\t")
    return name, version, "%s %s" % (package, binary_version)


def cache_stamp(cache, piece):
    """(source package, version) that scripts/build-deps.sh recorded for a cache folder."""
    path = os.path.join(cache, piece, "debian-source")
    try:
        with open(path, encoding="utf-8") as f:
            fields = f.read().split()
    except OSError:
        raise BomError("%s is missing: rebuild the dependency cache (scripts/build-deps.sh)" % path)
    if len(fields) != 2:
        raise BomError("%s: expected \"package version\"" % path)
    return fields[0], fields[1]


def inside(path, folder):
    folder = os.path.realpath(folder)
    return os.path.realpath(path).startswith(folder + os.sep)


def trace_link_inputs(build, cache):
    """{source package: {"version", "from": set of file names}} for every third-party input of the link
    map; our own libraries are the product itself."""
    exe_map = os.path.join(build, "bin", "veltro-installer.map")
    found = {}
    unknown = []
    inputs = sorted(link_map.input_files(exe_map, build))
    owners = dpkg_owners([p for p in inputs if not inside(p, cache) and not inside(p, build)])
    for path in inputs:
        name = os.path.basename(path)
        if inside(path, cache):
            source = cache_stamp(cache, os.path.relpath(os.path.realpath(path), os.path.realpath(cache)).split(os.sep)[0])
        elif inside(path, build):
            if name in CACHE_LIBRARIES:
                source = cache_stamp(cache, CACHE_LIBRARIES[name])
            elif name.startswith("libveltro_") or os.sep + "veltro_installer.dir" + os.sep in path:
                continue  # ours
            else:
                unknown.append(path)
                continue
        elif path in owners:
            source = dpkg_source(owners[path])
        else:
            unknown.append("%s (in no installed Debian package)" % path)
            continue
        entry = found.setdefault(source[0], {"version": source[1], "from": set(), "binaries": set()})
        if entry["version"] != source[1]:
            raise BomError("%s comes in two versions: %s and %s" % (source[0], entry["version"], source[1]))
        entry["from"].add(name)
        entry["binaries"].update(source[2:])
    if unknown:
        raise BomError("the link map names inputs of unknown origin:\n  " + "\n  ".join(unknown))
    for package, header in HEADER_ONLY.items():
        source = dpkg_source(dpkg_owner(header))
        entry = found.setdefault(source[0], {"version": source[1], "from": set(), "binaries": set()})
        entry["from"].add(os.path.dirname(header) + "/")
        entry["binaries"].add(source[2])
    return found


def font_names(font):
    """(copyright, version, licence text and URL) from a font's English Windows name records."""
    names = {r.nameID: str(r) for r in font["name"].names if r.platformID == 3 and r.langID == 0x409}
    return names.get(0, ""), names.get(5, ""), names.get(13, "") + " " + names.get(14, "")


def trace_fonts(build):
    """{source package: {"version", "from": shipped files}} for the fonts archive: each shipped font is
    matched (copyright and version records) with a Debian font the build lists as its source."""
    from fontTools.ttLib import TTFont, TTCollection

    with open(os.path.join(build, "fonts", "font_sources.txt"), encoding="utf-8") as f:
        sources = [line.strip() for line in f if line.strip()]
    known = {}  # (copyright, version) -> source package
    packages = {}
    missing = [p for p in sources if not os.path.exists(p)]
    if missing:
        raise BomError("font sources not installed: %s" % ", ".join(missing))
    owners = dpkg_owners(sources)
    for path in sources:
        if path not in owners:
            raise BomError("font source %s belongs to no installed Debian package" % path)
        source = dpkg_source(owners[path])
        packages.setdefault(source[0], {"version": source[1], "from": set(), "binaries": set()})["binaries"].add(source[2])
        fonts = TTCollection(path).fonts if path.endswith(".ttc") else [TTFont(path)]
        for font in fonts:
            known[font_names(font)[:2]] = source[0]
    stage = os.path.join(build, "fonts", "stage")
    shipped = sorted(n for n in os.listdir(stage) if n.endswith((".otf", ".ttf")))
    if not shipped:
        raise BomError("no fonts in %s" % stage)
    for name in shipped:
        copyright_text, version, licence = font_names(TTFont(os.path.join(stage, name)))
        package = known.get((copyright_text, version))
        if not package:
            raise BomError("shipped font %s (%s, %s) comes from none of the fonts in font_sources.txt"
                           % (name, copyright_text, version))
        if "Open Font License" not in licence:
            raise BomError("shipped font %s is not under the SIL Open Font License: %s" % (name, licence))
        packages[package]["from"].add(name)
    return packages


def purl(package, version):
    return "pkg:deb/debian/%s@%s?arch=source" % (package, version.replace("+", "%2B").replace(":", "%3A"))


def component(package, entry, kind):
    if package not in KNOWN:
        raise BomError("no licence recorded for Debian source package %s: read its debian/copyright and add "
                       "it to KNOWN in tools/bom.py" % package)
    title, licence = KNOWN[package]
    return {
        "type": kind,
        "bom-ref": "debian-source:" + package,
        "name": title,
        "version": entry["version"],
        "purl": purl(package, entry["version"]),
        "licenses": [licence],
        "properties": [
            {"name": "debian:source-package", "value": package},
            {"name": "veltro:built-from", "value": ", ".join(sorted(entry["from"]))},
        ] + ([{"name": "debian:binary-packages", "value": ", ".join(sorted(entry["binaries"]))}]
             if entry.get("binaries") else []),
    }


def make_bom(build, cache, version, epoch):
    exe = os.path.join(build, "bin", "veltro-installer.exe")
    with open(exe, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    libraries = trace_link_inputs(build, cache)
    fonts = trace_fonts(build)
    components = [component(p, libraries[p], "library") for p in sorted(libraries)]
    components += [component(p, fonts[p], "file") for p in sorted(fonts)]
    tools = []
    for package in TOOL_PACKAGES:
        result = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
        if result.returncode != 0:
            raise BomError("build tool package %s is not installed" % package)
        tools.append({"type": "application", "name": package, "version": result.stdout.strip(),
                      "purl": "pkg:deb/debian/%s@%s" % (package, result.stdout.strip().replace("+", "%2B"))})
    stamp = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    return {
        "bomFormat": "CycloneDX",
        "specVersion": "1.5",
        # Derived from the executable, so the same build gives the same document.
        "serialNumber": "urn:uuid:%s" % uuid.uuid5(uuid.NAMESPACE_URL, "veltro-installer:sha256:" + digest),
        "version": 1,
        "metadata": {
            "timestamp": stamp,
            "tools": {"components": tools},
            "component": {
                "type": "application",
                "bom-ref": "veltro-installer",
                "name": "veltro-installer",
                "version": version,
                "hashes": [{"alg": "SHA-256", "content": digest}],
                "properties": [{"name": "veltro:hash-of", "value": "the unsigned executable"}],
            },
        },
        "components": components,
        "dependencies": [{"ref": "veltro-installer", "dependsOn": [c["bom-ref"] for c in components]}],
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--cache", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--epoch", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        bom = make_bom(args.build, args.cache, args.version, args.epoch)
    except BomError as error:
        sys.exit("bom: %s" % error)
    with open(args.out + ".tmp", "w", encoding="utf-8") as f:
        json.dump(bom, f, indent=2, sort_keys=True)
        f.write("\n")
    os.replace(args.out + ".tmp", args.out)


if __name__ == "__main__":
    main()
