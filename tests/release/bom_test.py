#!/usr/bin/python3
"""The bill of materials (tools/bom.py) of this tree's installer: every library the link map shows is
in it with its Debian source package, version and licence, the fonts too, GoogleTest not; an input it
cannot trace stops it; two runs write the same document.

usage: bom_test.py BUILD_DIR CACHE_DIR   (the system Python: fontTools)
"""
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

BUILD, CACHE = os.path.abspath(sys.argv.pop(1)), os.path.abspath(sys.argv.pop(1))
MAP = os.path.join(BUILD, "bin", "veltro-installer.map")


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


def built_from(document):
    """{component name: set of the files it says it was built into the executable from}."""
    result = {}
    for component in document["components"]:
        props = {p["name"]: p["value"] for p in component["properties"]}
        result[props["debian:source-package"]] = set(props["veltro:built-from"].split(", "))
    return result


class BillOfMaterials(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.document = bom.make_bom(BUILD, CACHE, "1.0.0.1", 1700000000)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_every_library_of_the_link_map_is_listed(self):
        listed = set().union(*built_from(self.document).values())
        ours = {n for n in libraries_in_map(MAP) if n.startswith("libveltro_")}
        missing = libraries_in_map(MAP) - ours - listed
        self.assertFalse(missing, "libraries of the link map missing from the bill of materials")
        self.assertIn("libcurl.a", listed)
        self.assertIn("libstdc++.a", listed)

    def test_components_carry_debian_source_versions_and_licences(self):
        packages = built_from(self.document)
        for expected in ("curl", "7zip", "pugixml", "rapidjson", "gcc-mingw-w64", "mingw-w64",
                         "fonts-noto", "fonts-noto-cjk"):
            self.assertIn(expected, packages)
        self.assertFalse([p for p in packages if "googletest" in p or "gtest" in p], "a test-only library is listed")
        for component in self.document["components"]:
            with self.subTest(component=component["name"]):
                self.assertTrue(component["licenses"])
                self.assertTrue(component["purl"].startswith("pkg:deb/debian/"))
                self.assertNotIn("+", component["purl"])
        # The cached libraries are the exact Debian versions the cache was built from.
        with open(os.path.join(CACHE, "curl", "debian-source"), encoding="utf-8") as f:
            package, version = f.read().split()
        curl = [c for c in self.document["components"] if c["bom-ref"] == "debian-source:" + package][0]
        self.assertEqual(curl["version"], version)
        rapidjson = subprocess.run(["dpkg-query", "-W", "-f", "${source:Version}", "rapidjson-dev"],
                                   stdout=subprocess.PIPE, text=True, check=True).stdout
        self.assertIn({"name": "veltro:built-from", "value": "/usr/include/rapidjson/"},
                      [c for c in self.document["components"] if c["name"] == "RapidJSON"][0]["properties"])
        self.assertEqual([c["version"] for c in self.document["components"] if c["name"] == "RapidJSON"], [rapidjson])

    def test_fonts_are_listed_with_their_licence(self):
        shipped = {n for n in os.listdir(os.path.join(BUILD, "fonts", "stage")) if n.endswith(".otf")}
        packages = built_from(self.document)
        self.assertEqual(packages["fonts-noto-cjk"] | packages["fonts-noto"], shipped)
        for component in self.document["components"]:
            if component["type"] == "file":
                self.assertEqual(component["licenses"], [{"expression": "OFL-1.1"}])

    def test_the_document_is_reproducible(self):
        self.assertEqual(json.dumps(self.document, sort_keys=True),
                         json.dumps(bom.make_bom(BUILD, CACHE, "1.0.0.1", 1700000000), sort_keys=True))
        self.assertEqual(self.document["metadata"]["timestamp"], "2023-11-14T22:13:20Z")

    def fake_build(self, extra_map_line):
        """A copy of the build's link map with one more input, beside the real executable and fonts."""
        fake = tempfile.mkdtemp(dir=self.tmp.name)
        os.makedirs(os.path.join(fake, "bin"))
        shutil.copy(os.path.join(BUILD, "bin", "veltro-installer.exe"), os.path.join(fake, "bin"))
        os.symlink(os.path.join(BUILD, "fonts"), os.path.join(fake, "fonts"))
        with open(MAP, errors="replace") as f:
            text = f.read()
        at = text.index("\n", text.index("\n.text ") + 1) + 1  # the first line inside the output section .text
        with open(os.path.join(fake, "bin", "veltro-installer.map"), "w") as f:
            f.write(text[:at] + extra_map_line + "\n" + text[at:])
        return fake

    def test_an_input_of_unknown_origin_stops_it(self):
        for line, named in ((" .text          0x00401000      0x120 /opt/vendor/libmystery.a(m.o)", "libmystery.a"),
                            (" .text          0x00401000      0x120 tests/libgtest.a(gtest-all.cc.obj)", "libgtest.a")):
            with self.subTest(input=named):
                with self.assertRaises(bom.BomError) as caught:
                    bom.make_bom(self.fake_build(line), CACHE, "1.0.0.1", 1700000000)
                self.assertIn(named, str(caught.exception))


if __name__ == "__main__":
    unittest.main()
