#!/usr/bin/env python3
"""Configuring a release (-DVELTRO_RELEASE=ON): no test switch gets in, the build time must be given,
and the build it sets up maps the build folders out of compiler output, links with the given time and
uses no compiler cache.

usage: configure_test.py SOURCE_DIR CACHE_DIR
"""
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE, CACHE = os.path.abspath(sys.argv.pop(1)), os.path.abspath(sys.argv.pop(1))
SIGNER = "AB" * 32


def configure(build, *options, epoch_env=None):
    env = dict(os.environ)
    env.pop("SOURCE_DATE_EPOCH", None)
    if epoch_env is not None:
        env["SOURCE_DATE_EPOCH"] = epoch_env
    return subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-G", "Ninja",
                           "-DCMAKE_TOOLCHAIN_FILE=%s/cmake/mingw-i686.cmake" % SOURCE, "-DVELTRO_CACHE=" + CACHE,
                           "-DVELTRO_RELEASE=ON"] + list(options), env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)


class ReleaseConfiguration(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def test_refused(self):
        cases = [
            (["-DVELTRO_TEST_SIGNER=ON", "-DVELTRO_SOURCE_DATE_EPOCH=1"], "VELTRO_TEST_SIGNER"),
            (["-DVELTRO_PACKAGE_SIGNERS=" + SIGNER, "-DVELTRO_ALLOW_UNSIGNED_PACKAGES=ON",
              "-DVELTRO_SOURCE_DATE_EPOCH=1"], "VELTRO_ALLOW_UNSIGNED_PACKAGES"),
            (["-DVELTRO_PACKAGE_SIGNERS=" + SIGNER], "VELTRO_SOURCE_DATE_EPOCH"),
            (["-DVELTRO_PACKAGE_SIGNERS=" + SIGNER, "-DVELTRO_SOURCE_DATE_EPOCH=yesterday"], "VELTRO_SOURCE_DATE_EPOCH"),
            (["-DVELTRO_PACKAGE_SIGNERS=" + SIGNER, "-DVELTRO_SOURCE_DATE_EPOCH=1", "-DCMAKE_BUILD_TYPE=Debug"],
             "MinSizeRel"),
            (["-DVELTRO_PACKAGE_SIGNERS=" + SIGNER, "-DVELTRO_SOURCE_DATE_EPOCH=1", "-DVELTRO_VERSION=9.9.9.9"],
             "the version comes from the VERSION file only"),
        ]
        for i, (options, named) in enumerate(cases):
            with self.subTest(options=options):
                result = configure(os.path.join(self.tmp.name, str(i)), *options)
                self.assertNotEqual(result.returncode, 0, result.stdout[-2000:])
                self.assertIn(named, " ".join(result.stdout.split()))

    def test_reproducible_build_set_up(self):
        build = os.path.join(self.tmp.name, "build")
        result = configure(build, "-DVELTRO_PACKAGE_SIGNERS=" + SIGNER, epoch_env="1700000000")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        ninja = ""
        for name in ("build.ninja", os.path.join("CMakeFiles", "rules.ninja")):
            with open(os.path.join(build, name)) as f:
                ninja += f.read()
        for expected in ("-ffile-prefix-map=%s=/veltro " % SOURCE, "-ffile-prefix-map=%s=/veltro-build " % build,
                         "-ffile-prefix-map=%s=/veltro-deps " % CACHE,
                         "-E env SOURCE_DATE_EPOCH=1700000000 /usr/bin/i686-w64-mingw32-g++"):
            self.assertTrue(expected in ninja, "not in the build files: " + expected)
        for unexpected in ("ccache", "unit_app"):  # no compiler cache, no test tree
            self.assertFalse(unexpected in ninja, "in the build files: " + unexpected)
        with open(os.path.join(build, "app", "generated", "app", "veltro_version.h")) as f:
            header = f.read()
        with open(os.path.join(SOURCE, "VERSION")) as f:
            self.assertIn('L"%s"' % f.read().strip(), header)


if __name__ == "__main__":
    unittest.main()
