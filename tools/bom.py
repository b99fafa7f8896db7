#!/usr/bin/python3
"""Writes the bill of materials of a release (CycloneDX 1.5 JSON): every third-party component built
into the executable, with the Debian source package and exact version it was built from, the SHA-256
of that source package's .dsc (which names the hashes of all its files), its supplier and licence; the
fonts of the embedded fonts archive by the families they were cut from; and every tool that wrote
bytes into the executable.

usage: bom.py --build BUILD_DIR --cache CACHE_DIR --version 1.0.0.1 --epoch SECONDS --out bom.cdx.json

The components come from what the build used, not from a list: every library and object of the link
map is traced to the package that holds it (dpkg for the toolchain's files, the cache's stamps for the
libraries built from Debian source packages), the header-only RapidJSON to its package, and each
shipped font to the Debian font it was cut from (fonts.provenance.json of the fonts build). Anything
that cannot be traced, a package without a recorded licence, or a source package whose .dsc the
configured suites no longer describe, stops the release: a bill of materials with a gap is worse than
none. tools/notices.py writes the licence notices from the same trace.
Runs with the system Python (fontTools).
"""
import argparse
import datetime
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import urllib.parse
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import link_map  # noqa: E402

# Libraries this build compiles from the dependency cache (cmake/third_party.cmake) -> cache folder.
CACHE_LIBRARIES = {"libthird_party_lzma.a": "lzma", "libthird_party_pugixml.a": "pugixml"}
# Objects of ours linked directly (not through a folder library): the entry point, the stack guard.
OUR_OBJECT_DIRS = ("veltro_installer.dir", "veltro_stack_guard.dir")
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
DEBIAN = {"name": "Debian", "url": ["https://www.debian.org/"]}


class BomError(Exception):
    pass


def run(args):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)


def _usr_merged(path):
    """The other name of a path on a merged-/usr system, where dpkg may know a file as /lib/... that
    the running system calls /usr/lib/... (or the other way round)."""
    for merged in ("/bin/", "/sbin/", "/lib/", "/lib32/", "/lib64/", "/libx32/"):
        if path.startswith("/usr" + merged):
            return path[len("/usr"):]
        if path.startswith(merged):
            return "/usr" + path
    return path


def dpkg_owners(paths):
    """{path: installed binary package holding it (the name as given, else the file it leads to)}."""
    owners = {}
    real = [os.path.realpath(p) for p in paths]
    for candidates in (list(paths), real, [_usr_merged(p) for p in real]):
        wanted = {c: p for c, p in zip(candidates, paths) if p not in owners}
        if not wanted:
            break
        # One query for all: dpkg reads every package's file list on each call.
        result = run(["dpkg-query", "-S"] + sorted(wanted))
        for line in result.stdout.splitlines():
            if ": " not in line or line.startswith("diversion "):
                continue
            packages, path = line.split(": ", 1)
            if path in wanted:
                # "zlib1g:amd64" where packages of two architectures are installed: dpkg needs the qualifier.
                owners.setdefault(wanted[path], packages.split(",")[0].strip())
    return owners


def dpkg_owner(path):
    owner = dpkg_owners([path]).get(path)
    if not owner:
        raise BomError("%s belongs to no installed Debian package" % path)
    return owner


def dpkg_fields(package):
    """{Package, Version, Architecture, source, source_version, Built-Using} of an installed package."""
    fmt = "${Package}\t${Version}\t${Architecture}\t${source:Package}\t${source:Version}\t${Built-Using}"
    result = run(["dpkg-query", "-W", "-f", fmt, package])
    if result.returncode != 0 or result.stdout.count("\t") != 5:
        raise BomError("package %s is not installed" % package)
    name, version, arch, source, source_version, built_using = result.stdout.strip("\n").split("\t")
    return {"package": name, "version": version, "arch": arch, "source": source,
            "source_version": source_version, "built_using": built_using.strip()}


def distro():
    """The purl "distro" qualifier of this system: "debian-12"."""
    fields = {}
    with open("/etc/os-release", encoding="utf-8") as f:
        for line in f:
            if "=" in line:
                key, value = line.rstrip("\n").split("=", 1)
                fields[key] = value.strip('"')
    return "%s-%s" % (fields.get("ID", "debian"), fields.get("VERSION_ID", "unknown"))


def purl(name, version, arch):
    """The canonical package URL of a Debian package: name and version percent-encoded ("+" is %2B,
    an epoch's ":" is %3A), qualifiers sorted."""
    quote = lambda text: urllib.parse.quote(text, safe="")  # noqa: E731
    return "pkg:deb/debian/%s@%s?arch=%s&distro=%s" % (quote(name), quote(version), quote(arch), quote(distro()))


def upstream_version(debian_version):
    """The version its authors gave a package's contents: "7.88.1" of "7.88.1-10+deb12u15", "26.02" of
    "22.01+really26.02+dfsg-0+deb12u1", "20220127" of "1:20220127+repack1-1"."""
    version = debian_version.split(":", 1)[-1]
    if "-" in version:
        version = version.rsplit("-", 1)[0]
    if "+really" in version:
        version = version.split("+really", 1)[1]
    return re.sub(r"[+~](dfsg|ds|repack)[0-9.]*$", "", version)


def dsc_hash(package, version):
    """SHA-256 of the .dsc of source package `package` at `version`, as the configured suites' signed
    Sources indexes name it."""
    result = run(["apt-cache", "showsrc", "--only-source", package])
    dsc = "%s_%s.dsc" % (package, version.split(":", 1)[-1])
    for stanza in result.stdout.split("\n\n"):
        if not re.search(r"^Version: %s$" % re.escape(version), stanza, re.M):
            continue
        m = re.search(r"^ ([0-9a-f]{64}) \d+ %s$" % re.escape(dsc), stanza, re.M)
        if m:
            return m.group(1)
    raise BomError("the configured suites describe no source package %s %s: the installed package is older "
                   "than the suites' (bring it up to date: scripts/setup.sh)" % (package, version))


def built_using(field):
    """[(source package, version)] of a Built-Using field: "gcc-12 (= 12.2.0-14+deb12u1)"."""
    return re.findall(r"([a-z0-9][a-z0-9+.-]*) \(= ([^)]+)\)", field)


def cache_stamp(cache, piece):
    """(source package, version, SHA-256 of its .dsc) that scripts/build-deps.sh recorded for a cache
    folder."""
    path = os.path.join(cache, piece, "debian-source")
    try:
        with open(path, encoding="utf-8") as f:
            fields = f.read().split()
    except OSError:
        raise BomError("%s is missing: rebuild the dependency cache (scripts/build-deps.sh)" % path)
    if len(fields) != 3 or not re.match(r"^[0-9a-f]{64}$", fields[2]):
        raise BomError("%s: expected \"package version sha256\" (rebuild the cache: scripts/build-deps.sh)" % path)
    return tuple(fields)


def inside(path, folder):
    folder = os.path.realpath(folder)
    return os.path.realpath(path).startswith(folder + os.sep)


def _source_entry(found, package, version, **fields):
    entry = found.setdefault(package, dict(version=version, files=set(), binaries=set(), **fields))
    if entry["version"] != version:
        raise BomError("%s comes in two versions: %s and %s" % (package, entry["version"], version))
    return entry


def _from_cache(found, cache, piece):
    package, version, digest = cache_stamp(cache, piece)
    return _source_entry(found, package, version, dsc_sha256=digest,
                         copyright=os.path.join(cache, piece, "debian-copyright"), built_using=[])


def _from_dpkg(found, binary):
    fields = dpkg_fields(binary)
    entry = _source_entry(found, fields["source"], fields["source_version"], dsc_sha256=None,
                          copyright="/usr/share/doc/%s/copyright" % fields["package"],
                          built_using=built_using(fields["built_using"]))
    entry["binaries"].add("%s %s" % (fields["package"], fields["version"]))
    return entry


def trace_link_inputs(build, cache):
    """{source package: {"version", "files", "binaries", "dsc_sha256", "copyright", "built_using"}} for
    every third-party input of the link map; our own libraries are the product itself."""
    exe_map = os.path.join(build, "bin", "veltro-installer.map")
    found = {}
    unknown = []
    inputs = sorted(link_map.input_files(exe_map, build))
    owners = dpkg_owners([p for p in inputs if not inside(p, cache) and not inside(p, build)])
    for path in inputs:
        name = os.path.basename(path)
        if inside(path, cache):
            entry = _from_cache(found, cache, os.path.relpath(os.path.realpath(path), os.path.realpath(cache)).split(os.sep)[0])
        elif inside(path, build):
            if name in CACHE_LIBRARIES:
                entry = _from_cache(found, cache, CACHE_LIBRARIES[name])
            elif name.startswith("libveltro_") or any(os.sep + d + os.sep in path for d in OUR_OBJECT_DIRS):
                continue  # ours
            else:
                unknown.append(path)
                continue
        elif path in owners:
            entry = _from_dpkg(found, owners[path])
        else:
            unknown.append("%s (in no installed Debian package)" % path)
            continue
        entry["files"].add(name)
    if unknown:
        raise BomError("the link map names inputs of unknown origin:\n  " + "\n  ".join(unknown))
    for package, header in HEADER_ONLY.items():
        _from_dpkg(found, dpkg_owner(header))["files"].add(os.path.dirname(header) + "/")
    for package, entry in found.items():
        if not entry["dsc_sha256"]:
            entry["dsc_sha256"] = dsc_hash(package, entry["version"])
    return found


def font_names(font):
    """{name id: text} of a font's English Windows name records."""
    return {r.nameID: str(r) for r in font["name"].names if r.platformID == 3 and r.langID == 0x409}


def trace_fonts(build):
    """[{"family", "version", "copyright", "package", "source_version", "dsc_sha256", "copyright_file",
    "files", "shipped"}], one per font family of Debian's that a shipped font was cut from (the fonts
    build's fonts.provenance.json says which), checked against the shipped fonts' own records."""
    from fontTools.ttLib import TTFont

    fonts_dir = os.path.join(build, "fonts")
    with open(os.path.join(fonts_dir, "font_sources.txt"), encoding="utf-8") as f:
        sources = [line.strip() for line in f if line.strip()]
    try:
        with open(os.path.join(fonts_dir, "fonts.provenance.json"), encoding="utf-8") as f:
            provenance = json.load(f)
    except OSError as error:
        raise BomError("no provenance of the shipped fonts: %s" % error)
    stage = os.path.join(fonts_dir, "stage")
    shipped = sorted(n for n in os.listdir(stage) if n.endswith((".otf", ".ttf")))
    if not shipped:
        raise BomError("no fonts in %s" % stage)
    owners = dpkg_owners(sources)
    families = {}
    for name in shipped:
        if name not in provenance:
            raise BomError("shipped font %s has no recorded source" % name)
        names = font_names(TTFont(os.path.join(stage, name)))
        if "Open Font License" not in names.get(13, "") + " " + names.get(14, ""):
            raise BomError("shipped font %s is not under the SIL Open Font License" % name)
        for number, (path, index) in enumerate(provenance[name]):
            if path not in sources or path not in owners:
                raise BomError("shipped font %s comes from %s, which is not a Debian font the build lists "
                               "(font_sources.txt)" % (name, path))
            source = font_names(TTFont(path, fontNumber=index) if path.endswith(".ttc") else TTFont(path))
            # The first source gives the shipped font its records: they must still be that font's.
            if number == 0 and (names.get(0), names.get(5)) != (source.get(0), source.get(5)):
                raise BomError("shipped font %s (%s, %s) is not cut from %s" % (name, names.get(0), names.get(5), path))
            family = source.get(16) or source.get(1)
            fields = dpkg_fields(owners[path])
            entry = families.setdefault(family, {
                "family": family, "version": source.get(5, "").split(";")[0].replace("Version ", "").strip(),
                "copyright": source.get(0, ""), "package": fields["source"],
                "source_version": fields["source_version"],
                "copyright_file": "/usr/share/doc/%s/copyright" % fields["package"],
                "binaries": set(), "files": set(), "shipped": set()})
            entry["binaries"].add("%s %s" % (fields["package"], fields["version"]))
            entry["files"].add(os.path.basename(path) + ("#%d" % index if path.endswith(".ttc") else ""))
            entry["shipped"].add(name)
    for entry in families.values():
        entry["dsc_sha256"] = dsc_hash(entry["package"], entry["source_version"])
    return [families[f] for f in sorted(families)]


def _known(package):
    if package not in KNOWN:
        raise BomError("no licence recorded for Debian source package %s: read its debian/copyright and add "
                       "it to KNOWN in tools/bom.py" % package)
    return KNOWN[package]


def _source_reference(package, version, digest):
    return [{"type": "distribution",
             "url": "https://snapshot.debian.org/package/%s/%s/" % (package, urllib.parse.quote(version, safe="")),
             "comment": "the Debian source package; its .dsc has the SHA-256 of this component's hashes",
             "hashes": [{"alg": "SHA-256", "content": digest}]}]


def library_component(package, entry):
    title, licence = _known(package)
    version = upstream_version(entry["version"])
    component = {
        "type": "library",
        "bom-ref": "debian-source:" + package,
        "supplier": DEBIAN,
        "name": title,
        "version": version,
        "purl": purl(package, entry["version"], "source"),
        "hashes": [{"alg": "SHA-256", "content": entry["dsc_sha256"]}],
        "licenses": [licence],
        "externalReferences": _source_reference(package, entry["version"], entry["dsc_sha256"]),
        "properties": [
            {"name": "debian:source-package", "value": package},
            {"name": "debian:source-version", "value": entry["version"]},
            {"name": "veltro:built-from", "value": ", ".join(sorted(entry["files"]))},
            {"name": "veltro:hash-of", "value": "the .dsc of the Debian source package"},
        ] + ([{"name": "debian:binary-packages", "value": ", ".join(sorted(entry["binaries"]))}]
             if entry["binaries"] else []),
    }
    if entry["built_using"]:
        # A cross-compiler's runtime is packaged from another source package (gcc-mingw-w64 from
        # gcc-12): its true version is that source's.
        ancestors = []
        for source, source_version in entry["built_using"]:
            ancestors.append({"type": "library", "bom-ref": "debian-source:%s:%s" % (package, source),
                              "supplier": DEBIAN, "name": source, "version": upstream_version(source_version),
                              "purl": purl(source, source_version, "source"),
                              "hashes": [{"alg": "SHA-256", "content": dsc_hash(source, source_version)}]})
        component["pedigree"] = {"ancestors": ancestors}
        component["version"] = ancestors[0]["version"]
    return component


def font_component(entry):
    _known(entry["package"])
    slug = re.sub(r"[^a-z0-9]+", "-", entry["family"].lower()).strip("-")
    return {
        "type": "file",
        "bom-ref": "font:" + slug,
        "supplier": DEBIAN,
        "name": entry["family"],
        "version": entry["version"],
        "copyright": entry["copyright"],
        "purl": purl(entry["package"], entry["source_version"], "source"),
        "hashes": [{"alg": "SHA-256", "content": entry["dsc_sha256"]}],
        "licenses": [{"expression": "OFL-1.1"}],
        "externalReferences": _source_reference(entry["package"], entry["source_version"], entry["dsc_sha256"]),
        "properties": [
            {"name": "debian:source-package", "value": entry["package"]},
            {"name": "debian:source-version", "value": entry["source_version"]},
            {"name": "debian:binary-packages", "value": ", ".join(sorted(entry["binaries"]))},
            {"name": "veltro:built-from", "value": ", ".join(sorted(entry["files"]))},
            {"name": "veltro:shipped-as", "value": ", ".join(sorted(entry["shipped"])) +
             " (subsets under names of the installer's own)"},
            {"name": "veltro:hash-of", "value": "the .dsc of the Debian source package"},
        ],
    }


def cmake_cache(build):
    """The build's cache entries, and the compilers CMake found (CMakeFiles/<version>/CMake*Compiler.cmake)."""
    values = {}
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"^([A-Za-z_0-9]+):[A-Z]+=(.*)$", line.rstrip("\n"))
            if m:
                values[m.group(1)] = m.group(2)
    files = os.path.join(build, "CMakeFiles")
    for version in sorted(os.listdir(files)) if os.path.isdir(files) else []:
        for language in ("C", "CXX", "RC"):
            path = os.path.join(files, version, "CMake%sCompiler.cmake" % language)
            if os.path.isfile(path):
                with open(path, encoding="utf-8", errors="replace") as f:
                    m = re.search(r'^set\(CMAKE_%s_COMPILER "([^"]+)"\)' % language, f.read(), re.M)
                if m:
                    values["CMAKE_%s_COMPILER" % language] = m.group(1)
    return values


def build_tools(build):
    """[(program or library path, what it does)] of the tools that wrote bytes into the executable: the
    compilers, the binutils (assembler, linker, resource compiler), CMake (generated headers), 7-Zip
    (the skin and fonts archives), Python with its zlib (the skin's PNG images, the icon, the generated
    sources) and fontTools (the font subsets)."""
    cache = cmake_cache(build)
    tools = []
    for key, purpose in (("CMAKE_CXX_COMPILER", "C++ compiler"), ("CMAKE_C_COMPILER", "C compiler"),
                         ("CMAKE_RC_COMPILER", "resource compiler"), ("CMAKE_LINKER", "linker"),
                         ("CMAKE_COMMAND", "configuration, generated headers"),
                         ("CMAKE_MAKE_PROGRAM", "build driver"), ("SEVENZIP", "skin and fonts archives"),
                         ("VELTRO_SYSTEM_PYTHON", "generators: icon, skin images, font subsets, thunks")):
        if not cache.get(key):
            raise BomError("the build names no %s (%s)" % (purpose, key))
        # A toolchain file may name a program without its folder.
        path = cache[key] if os.path.isabs(cache[key]) else shutil.which(cache[key]) or cache[key]
        tools.append((os.path.realpath(path), purpose))  # the program itself, not a link to it
    # The modules and libraries the generators ran with, as the interpreter itself finds them.
    probe = run([cache["VELTRO_SYSTEM_PYTHON"], "-c",
                 "import os, zlib, fontTools, struct\n"
                 "print(os.__file__); print(fontTools.__file__)\n"
                 "print(next(l.split()[-1] for l in open('/proc/self/maps') if '/libz.so' in l))"])
    lines = probe.stdout.split()
    if probe.returncode != 0 or len(lines) != 3:
        raise BomError("cannot tell which Python library, fontTools and zlib the generators use")
    tools += [(lines[0], "Python standard library of the generators"), (lines[1], "font subsets (fontTools)"),
              (lines[2], "PNG compression of the skin images (zlib)")]
    return tools


def tool_components(build):
    tools = build_tools(build)
    owners = dpkg_owners([path for path, _ in tools])
    by_package = {}
    for path, purpose in tools:
        if path not in owners:
            raise BomError("build tool %s belongs to no installed Debian package" % path)
        by_package.setdefault(owners[path], []).append(purpose)
    components = []
    for owner in sorted(by_package):
        fields = dpkg_fields(owner)
        package = fields["package"]
        components.append({
            "type": "library" if package.startswith(("lib", "zlib", "python3-")) else "application",
            "bom-ref": "tool:" + package,
            "supplier": DEBIAN,
            "name": package,
            "version": fields["version"],
            "purl": purl(package, fields["version"], fields["arch"]),
            "description": "; ".join(sorted(set(by_package[owner]))),
            "properties": [{"name": "debian:source-package", "value": fields["source"]},
                           {"name": "debian:source-version", "value": fields["source_version"]}],
        })
    return components


def make_bom(build, cache, version, epoch):
    exe = os.path.join(build, "bin", "veltro-installer.exe")
    with open(exe, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    libraries = trace_link_inputs(build, cache)
    components = [library_component(p, libraries[p]) for p in sorted(libraries)]
    components += [font_component(entry) for entry in trace_fonts(build)]
    vendor = cmake_cache(build)
    stamp = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    installer = {
        "type": "application",
        "bom-ref": "veltro-installer",
        "name": "veltro-installer",
        "version": version,
        "hashes": [{"alg": "SHA-256", "content": digest}],
        "properties": [{"name": "veltro:hash-of", "value": "the unsigned executable"}],
    }
    if vendor.get("VELTRO_COMPANY_NAME"):
        installer["supplier"] = {"name": vendor["VELTRO_COMPANY_NAME"]}
        installer["copyright"] = vendor.get("VELTRO_COPYRIGHT", "")
    return {
        "bomFormat": "CycloneDX",
        "specVersion": "1.5",
        # Derived from the executable, so the same build gives the same document.
        "serialNumber": "urn:uuid:%s" % uuid.uuid5(uuid.NAMESPACE_URL, "veltro-installer:sha256:" + digest),
        "version": 1,
        "metadata": {
            "timestamp": stamp,
            "tools": {"components": tool_components(build)},
            "component": installer,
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
