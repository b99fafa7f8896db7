#!/usr/bin/python3
"""Writes the third-party notices of a release (THIRD-PARTY-NOTICES.txt): for every third-party
component in the executable, the Debian copyright file of the package it was built from, and at the
end the licence texts those files name by their Debian path (/usr/share/common-licenses/GPL-3, ...).

usage: notices.py --build BUILD_DIR --cache CACHE_DIR --out THIRD-PARTY-NOTICES.txt

The components are traced exactly as for the bill of materials (tools/bom.py): from the link map,
the dependency cache's stamps and the fonts archive's provenance, so the notices cover what is linked
in and nothing is left out by a list that fell behind. The copyright files come from the cache for
the libraries built from Debian source packages (scripts/build-deps.sh keeps each debian/copyright)
and from /usr/share/doc for the toolchain's libraries and the fonts. A component without a copyright
file, or a licence text that is named but missing, stops the release.
Runs with the system Python (fontTools).
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bom  # noqa: E402

RULE = "=" * 100
COMMON_LICENCES = "/usr/share/common-licenses/"
_LICENCE_REFERENCE = re.compile(re.escape(COMMON_LICENCES) + r"([A-Za-z0-9][A-Za-z0-9.+-]*)")
# Phrases of the SIL Open Font License 1.1 (its preamble and its disclaimer): the fonts' copyright files
# must carry the licence's whole text, as the licence asks of every copy.
OFL_PHRASES = ("The goals of the Open Font License (OFL) are to stimulate",
               'THE FONT SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND')


def read_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read().rstrip() + "\n"
    except OSError as error:
        raise bom.BomError("no copyright file: %s" % error)


def sections(build, cache):
    """[(title, [header lines], copyright text)]: the libraries by source package, then the fonts by
    the Debian package they come from."""
    found = []
    libraries = bom.trace_link_inputs(build, cache)
    for package in sorted(libraries):
        entry = libraries[package]
        title, licence = bom._known(package)
        version = bom.upstream_version(entry["version"])
        for source, source_version in entry["built_using"]:
            version = bom.upstream_version(source_version)  # the cross-compiler's runtime: its GCC
            break
        found.append(("%s %s" % (title, version), [
            "Debian source package: %s %s" % (package, entry["version"]),
            "In the executable: %s" % ", ".join(sorted(entry["files"])),
            "Licence: %s" % (licence.get("expression") or licence["license"]["name"]),
        ], read_text(entry["copyright"])))
    by_package = {}
    for font in bom.trace_fonts(build):
        by_package.setdefault((font["package"], font["source_version"], font["copyright_file"]), []).append(font)
    for (package, version, copyright_file), fonts in sorted(by_package.items()):
        title, _licence = bom._known(package)
        text = read_text(copyright_file)
        words = " ".join(text.split())
        if not all(phrase in words for phrase in OFL_PHRASES):
            raise bom.BomError("the copyright file of %s (%s) lacks the text of the SIL Open Font License 1.1"
                               % (package, copyright_file))
        shipped = sorted(set().union(*(f["shipped"] for f in fonts)))
        found.append(("%s: %s" % (title, ", ".join("%s %s" % (f["family"], f["version"]) for f in fonts)), [
            "Debian source package: %s %s" % (package, version),
            "In the executable: subsets of %s, shipped as %s" % (
                ", ".join(sorted(set().union(*(f["files"] for f in fonts)))), ", ".join(shipped)),
            "Licence: OFL-1.1 (SIL Open Font License 1.1)",
        ], text))
    return found


def licence_texts(texts):
    """[(names, text)] of every /usr/share/common-licenses file the texts name, each text once."""
    by_file = {}
    for text in texts:
        for name in _LICENCE_REFERENCE.findall(text):
            name = name.rstrip(".")
            path = os.path.realpath(COMMON_LICENCES + name)
            if not os.path.isfile(path):
                raise bom.BomError("a copyright file names %s%s, which this system does not have" % (COMMON_LICENCES, name))
            by_file.setdefault(path, {os.path.basename(path)}).add(name)
    return [(sorted(names), read_text(path)) for path, names in sorted(by_file.items())]


def make_notices(build, cache):
    parts = sections(build, cache)
    appendix = licence_texts(text for _title, _header, text in parts)
    out = ["Third-party notices of veltro-installer.exe", "",
           "The executable contains the third-party code and fonts below, traced from its link map and its",
           "fonts archive; bom.cdx.json names the same components with their exact source versions. Each",
           "section reproduces the Debian copyright file of the package the component was built from. The",
           "licence texts those files name by a path of Debian's (%s...) follow the" % COMMON_LICENCES,
           "sections.", "", "Contents"]
    out += ["  %d. %s" % (i + 1, title) for i, (title, _header, _text) in enumerate(parts)]
    out += ["  Licence texts: %s" % ", ".join("/".join(names) for names, _text in appendix), ""]
    for i, (title, header, text) in enumerate(parts):
        out += [RULE, "%d. %s" % (i + 1, title)] + ["   " + line for line in header] + [RULE, "", text]
    for names, text in appendix:
        out += [RULE, "Licence text: %s (%s%s)" % (" = ".join(names), COMMON_LICENCES, names[0]), RULE, "", text]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--cache", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        text = make_notices(args.build, args.cache)
    except bom.BomError as error:
        sys.exit("notices: %s" % error)
    with open(args.out + ".tmp", "w", encoding="utf-8", newline="\r\n") as f:
        f.write(text)
    os.replace(args.out + ".tmp", args.out)


if __name__ == "__main__":
    main()
