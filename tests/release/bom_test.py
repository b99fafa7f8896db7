#!/usr/bin/python3
"""The bill of materials (tools/bom.py) and the third-party notices (tools/notices.py) of this tree's
installer: every library the link map shows is in both, with its Debian source package, exact version,
the SHA-256 of its .dsc, supplier and licence; the fonts by the families they were cut from; every tool
that wrote bytes into the executable; GoogleTest nowhere; the document passes the CycloneDX 1.5 JSON
schema; an input it cannot trace, or a component without a copyright file, stops both; two runs write
the same documents.

usage: bom_test.py BUILD_DIR CACHE_DIR   (the system Python: fontTools, jsonschema)
"""
import copy
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tools"))
import bom  # noqa: E402
import notices  # noqa: E402

BUILD, CACHE = os.path.abspath(sys.argv.pop(1)), os.path.abspath(sys.argv.pop(1))
MAP = os.path.join(BUILD, "bin", "veltro-installer.map")
SCHEMA_DIR = os.path.join(CACHE, "cyclonedx-schema")


def libraries_in_map(path):
    """File names of the archives the linker took members from, read from the map's first section
    ("Archive member included to satisfy reference by file (symbol)"), independently of tools/."""
    names = set()
    with open(path, errors="replace") as f:
        for line in f:
            if line.startswith(("Memory Configuration", "Discarded input sections")):
                break
            m = re.match(r"^(\S+\.a)\(", line)
            if m:
                names.add(os.path.basename(m.group(1)))
    return names


def props(component):
    return {p["name"]: p["value"] for p in component.get("properties", [])}


def built_from(document):
    """{Debian source package: set of the files its components say went into the executable}."""
    result = {}
    for component in document["components"]:
        p = props(component)
        result.setdefault(p["debian:source-package"], set()).update(p["veltro:built-from"].split(", "))
    return result


def schema_validator():
    """A validator of the CycloneDX 1.5 JSON schema (the files scripts/setup.sh keeps in the cache),
    with format checks, resolving the schema's references to its SPDX and JSF parts offline."""
    import jsonschema

    def load(name):
        with open(os.path.join(SCHEMA_DIR, name), encoding="utf-8") as f:
            return json.load(f)

    main = load("bom-1.5.SNAPSHOT.schema.json")
    base = "http://cyclonedx.org/schema/"
    store = {base + n: load(n) for n in ("spdx.SNAPSHOT.schema.json", "jsf-0.82.SNAPSHOT.schema.json")}
    resolver = jsonschema.RefResolver.from_schema(main, store=store)
    return jsonschema.Draft7Validator(main, resolver=resolver, format_checker=jsonschema.draft7_format_checker)


class BillOfMaterials(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.document = bom.make_bom(BUILD, CACHE, "1.0.0.1", 1700000000)
        cls.notices = notices.make_notices(BUILD, CACHE)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_every_library_of_the_link_map_is_listed(self):
        listed = set().union(*built_from(self.document).values())
        in_notices = set(n for line in re.findall(r"^   In the executable: (.*)$", self.notices, re.M)
                         for n in line.split(", "))
        ours = {n for n in libraries_in_map(MAP) if n.startswith("libveltro_")}
        for where, names in (("bill of materials", listed), ("notices", in_notices)):
            with self.subTest(where=where):
                self.assertFalse(libraries_in_map(MAP) - ours - names, "libraries of the link map missing")
                self.assertIn("libcurl.a", names)
                self.assertIn("libstdc++.a", names)
                self.assertFalse([n for n in names if "gtest" in n or "googletest" in n], "a test-only library")

    def test_the_document_passes_the_cyclonedx_schema(self):
        validator = schema_validator()
        errors = ["%s: %s" % (list(e.path), e.message) for e in validator.iter_errors(self.document)]
        self.assertEqual(errors, [])
        # The check has teeth: a field the schema does not know, and a hash of the wrong form, fail.
        broken = copy.deepcopy(self.document)
        broken["components"][0]["origin"] = "Debian"
        broken["components"][1]["hashes"][0]["content"] = "not-a-hash"
        self.assertEqual(len(list(validator.iter_errors(broken))), 2)

    def test_components_carry_supplier_source_hash_true_version_and_licence(self):
        packages = built_from(self.document)
        for expected in ("curl", "7zip", "pugixml", "rapidjson", "gcc-mingw-w64", "mingw-w64",
                         "fonts-noto", "fonts-noto-cjk"):
            self.assertIn(expected, packages)
        canonical = re.compile(r"^pkg:deb/debian/[a-z0-9.%A-F-]+@[A-Za-z0-9.%~-]+\?arch=[a-z0-9]+&distro=debian-\d+$")
        for component in self.document["components"] + self.document["metadata"]["tools"]["components"]:
            with self.subTest(component=component["bom-ref"]):
                self.assertEqual(component["supplier"]["name"], "Debian")
                self.assertRegex(component["purl"], canonical)
        for component in self.document["components"]:
            with self.subTest(component=component["bom-ref"]):
                self.assertTrue(component["licenses"])
                self.assertRegex(component["hashes"][0]["content"], r"^[0-9a-f]{64}$")
                self.assertTrue(component["purl"].endswith("arch=source&distro=debian-12"))
        # The cached libraries: the exact Debian version and the hash of the .dsc they were made from.
        for piece in ("curl", "lzma", "pugixml"):
            with open(os.path.join(CACHE, piece, "debian-source"), encoding="utf-8") as f:
                package, version, digest = f.read().split()
            component = [c for c in self.document["components"] if c["bom-ref"] == "debian-source:" + package][0]
            self.assertEqual(props(component)["debian:source-version"], version)
            dsc = os.path.join(CACHE, "src", "%s_%s.dsc" % (package, version.split(":")[-1]))
            if os.path.exists(dsc):
                with open(dsc, "rb") as f:
                    self.assertEqual(hashlib.sha256(f.read()).hexdigest(), digest)
            self.assertEqual(component["hashes"][0]["content"], digest)
        by_ref = {c["bom-ref"]: c for c in self.document["components"]}
        self.assertEqual(by_ref["debian-source:curl"]["version"], "7.88.1")
        self.assertNotIn("really", by_ref["debian-source:7zip"]["version"])
        # The compiler runtime is GCC's version (the compiler's major), not the packaging revision.
        gcc = subprocess.run(["i686-w64-mingw32-gcc-posix", "-dumpversion"], stdout=subprocess.PIPE, text=True).stdout
        runtime = by_ref["debian-source:gcc-mingw-w64"]
        self.assertRegex(runtime["version"], r"^%s\.\d+\.\d+$" % re.escape(gcc.split("-")[0].split(".")[0]))
        self.assertTrue(runtime["pedigree"]["ancestors"][0]["name"].startswith("gcc-"))
        rapidjson = subprocess.run(["dpkg-query", "-W", "-f", "${source:Version}", "rapidjson-dev"],
                                   stdout=subprocess.PIPE, text=True, check=True).stdout
        self.assertEqual(props(by_ref["debian-source:rapidjson"])["debian:source-version"], rapidjson)
        self.assertEqual(props(by_ref["debian-source:rapidjson"])["veltro:built-from"], "/usr/include/rapidjson/")

    def test_fonts_are_named_by_their_source_families(self):
        from fontTools.ttLib import TTFont, TTCollection

        with open(os.path.join(BUILD, "fonts", "font_sources.txt"), encoding="utf-8") as f:
            sources = [line.strip() for line in f if line.strip()]
        families = set()
        for path in sources:
            for font in (TTCollection(path).fonts if path.endswith(".ttc") else [TTFont(path)]):
                names = {r.nameID: str(r) for r in font["name"].names if r.platformID == 3 and r.langID == 0x409}
                families.add(names.get(16) or names[1])
        shipped = {n for n in os.listdir(os.path.join(BUILD, "fonts", "stage")) if n.endswith(".otf")}
        fonts = [c for c in self.document["components"] if c["type"] == "file"]
        self.assertTrue(fonts)
        covered = set()
        for component in fonts:
            with self.subTest(font=component["name"]):
                self.assertIn(component["name"], families)
                self.assertEqual(component["licenses"], [{"expression": "OFL-1.1"}])
                self.assertRegex(component["version"], r"^\d+\.\d+$")
                covered.update(props(component)["veltro:shipped-as"].split(" (")[0].split(", "))
        self.assertEqual(covered, shipped)

    def test_every_tool_that_writes_bytes_is_listed(self):
        tools = {c["name"] for c in self.document["metadata"]["tools"]["components"]}
        python = subprocess.run(["dpkg-query", "-S", os.path.realpath("/usr/bin/python3")], stdout=subprocess.PIPE,
                                text=True).stdout.split(":")[0]
        for tool in ("g++-mingw-w64-i686-posix", "gcc-mingw-w64-i686-posix", "binutils-mingw-w64-i686", "7zip",
                     "python3-fonttools", "zlib1g", "cmake", python):
            self.assertIn(tool, tools)
        gxx = [c for c in self.document["metadata"]["tools"]["components"] if c["name"].startswith("g++")][0]
        self.assertTrue(gxx["purl"].startswith("pkg:deb/debian/g%2B%2B-mingw-w64-i686-posix@"))

    def test_the_notices_reproduce_the_copyright_files(self):
        for path in (os.path.join(CACHE, "curl", "debian-copyright"), "/usr/share/doc/rapidjson-dev/copyright"):
            with open(path, encoding="utf-8") as f:
                self.assertIn(f.read().rstrip(), self.notices)
        words = " ".join(self.notices.split())
        self.assertIn("The goals of the Open Font License (OFL) are to stimulate", words)  # the fonts' licence
        self.assertIn("GCC RUNTIME LIBRARY EXCEPTION", self.notices)
        # Every licence text a copyright file names by its Debian path is there.
        for name in set(re.findall(r"/usr/share/common-licenses/([A-Za-z0-9][A-Za-z0-9.+-]*[A-Za-z0-9])", self.notices)):
            self.assertRegex(self.notices, r"Licence text: [^\n]*\b%s\b" % re.escape(name))

    def test_the_documents_are_reproducible(self):
        self.assertEqual(json.dumps(self.document, sort_keys=True),
                         json.dumps(bom.make_bom(BUILD, CACHE, "1.0.0.1", 1700000000), sort_keys=True))
        self.assertEqual(self.document["metadata"]["timestamp"], "2023-11-14T22:13:20Z")
        self.assertEqual(self.notices, notices.make_notices(BUILD, CACHE))

    def fake_build(self, extra_map_line="", cache=None):
        """A copy of the build's link map with one more input (and the dependency cache's folder renamed
        to `cache`), beside the real executable and fonts."""
        fake = tempfile.mkdtemp(dir=self.tmp.name)
        os.makedirs(os.path.join(fake, "bin"))
        shutil.copy(os.path.join(BUILD, "bin", "veltro-installer.exe"), os.path.join(fake, "bin"))
        shutil.copy(os.path.join(BUILD, "CMakeCache.txt"), fake)
        for version in os.listdir(os.path.join(BUILD, "CMakeFiles")):  # the compilers CMake found
            found = os.path.join(BUILD, "CMakeFiles", version)
            for name in os.listdir(found) if os.path.isdir(found) else []:
                if name.endswith("Compiler.cmake"):
                    os.makedirs(os.path.join(fake, "CMakeFiles", version), exist_ok=True)
                    shutil.copy(os.path.join(found, name), os.path.join(fake, "CMakeFiles", version))
        os.symlink(os.path.join(BUILD, "fonts"), os.path.join(fake, "fonts"))
        with open(MAP, errors="replace") as f:
            text = f.read()
        if cache:
            text = text.replace(CACHE, cache).replace(os.path.realpath(CACHE), cache)
        at = text.index("\n", text.index("\n.text ") + 1) + 1  # the first line inside the output section .text
        with open(os.path.join(fake, "bin", "veltro-installer.map"), "w") as f:
            f.write(text[:at] + extra_map_line + "\n" + text[at:])
        return fake

    def test_an_input_of_unknown_origin_stops_both(self):
        for line, named in ((" .text          0x00401000      0x120 /opt/vendor/libmystery.a(m.o)", "libmystery.a"),
                            (" .text          0x00401000      0x120 tests/libgtest.a(gtest-all.cc.obj)", "libgtest.a")):
            fake = self.fake_build(line)
            for make in (lambda: bom.make_bom(fake, CACHE, "1.0.0.1", 1700000000),
                         lambda: notices.make_notices(fake, CACHE)):
                with self.subTest(input=named, tool=make):
                    with self.assertRaises(bom.BomError) as caught:
                        make()
                    self.assertIn(named, str(caught.exception))

    def test_a_component_without_a_copyright_file_or_stamp_stops_it(self):
        cache = os.path.join(self.tmp.name, "cache")
        shutil.copytree(CACHE, cache, ignore=shutil.ignore_patterns("src", "curl-build", "cyclonedx-schema"))
        build = self.fake_build(cache=cache)
        os.remove(os.path.join(cache, "pugixml", "debian-copyright"))
        with self.assertRaises(bom.BomError) as caught:
            notices.make_notices(build, cache)
        self.assertIn("pugixml", str(caught.exception))
        with open(os.path.join(cache, "lzma", "debian-source"), "w") as f:
            f.write("7zip 22.01+really26.02+dfsg-0+deb12u1\n")  # as caches were stamped before the .dsc's hash
        with self.assertRaises(bom.BomError) as caught:
            bom.make_bom(build, cache, "1.0.0.1", 1700000000)
        self.assertIn("lzma", str(caught.exception))


class Versions(unittest.TestCase):
    def test_true_versions_and_canonical_purls(self):
        cases = [("7.88.1-10+deb12u15", "7.88.1"), ("22.01+really26.02+dfsg-0+deb12u1", "26.02"),
                 ("1:20220127+repack1-1", "20220127"), ("1.1.0+dfsg2-7.1", "1.1.0"), ("1.13-0.2", "1.13"),
                 ("25.2", "25.2"), ("12.2.0-14+deb12u1", "12.2.0")]
        for debian, upstream in cases:
            with self.subTest(version=debian):
                self.assertEqual(bom.upstream_version(debian), upstream)
        self.assertEqual(bom.purl("g++-mingw-w64-i686-posix", "1:12.2.0-14+b1", "amd64"),
                         "pkg:deb/debian/g%2B%2B-mingw-w64-i686-posix@1%3A12.2.0-14%2Bb1?arch=amd64&distro=" + bom.distro())
        self.assertEqual(bom.built_using("gcc-12 (= 12.2.0-14+deb12u1), binutils (= 2.40-2)"),
                         [("gcc-12", "12.2.0-14+deb12u1"), ("binutils", "2.40-2")])


if __name__ == "__main__":
    unittest.main()
