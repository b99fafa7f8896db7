#!/usr/bin/env python3
"""Configuring a release (-DVELTRO_RELEASE=ON): no test switch gets in, the build time must be given,
placeholders (reserved hosts, built-in GA4 ids and secrets, a signer of zeros) are refused unless the
configuration says it is an example, and an example names no real host; the build it sets up maps the
build folders out of compiler output, links with the given time, uses no compiler cache and carries
one version and the vendor's name everywhere. The split of a release configuration into what is
published and the secrets a vendor keeps (cmake/release_config.cmake).

usage: configure_test.py SOURCE_DIR CACHE_DIR
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

SOURCE, CACHE = os.path.abspath(sys.argv.pop(1)), os.path.abspath(sys.argv.pop(1))
SIGNER = "AB" * 32
ROWS = ["CNTW", "KR", "VN", "TH", "RU", "PT", "JP", "ID", "FR", "ES", "DE", "AR", "FA", "DEFAULT"]
HOSTS = ["VELTRO_RESOURCE_HOST", "VELTRO_WEB_HOST", "VELTRO_DOMESTIC_HOST", "VELTRO_API_HOST_PATTERN",
         "VELTRO_SITE_HOST_PATTERN", "VELTRO_SITE_TW_HOST", "VELTRO_SITE_INTL_HOST", "VELTRO_COLLECTION_HOST",
         "VELTRO_GA4_HOST"]
PAGES = ["VELTRO_DISCORD_1", "VELTRO_DISCORD_2", "VELTRO_DISCORD_3", "VELTRO_FACEBOOK_TW", "VELTRO_FACEBOOK_VN",
         "VELTRO_FACEBOOK_TH", "VELTRO_FACEBOOK_PT", "VELTRO_NAVER_CAFE", "VELTRO_VK_PAGE"]


def vendor_values():
    """A configuration of the form a real vendor's has: hosts no one reserved, ids and secrets of their own."""
    values = {name: "svc%d.vendor-one.com" % i for i, name in enumerate(HOSTS)}
    values.update({name: "https://community.vendor-one.com/%d" % i for i, name in enumerate(PAGES)})
    for i, row in enumerate(ROWS):
        values["VELTRO_GA4_ID_" + row] = "G-VENDOR%04d" % i
        values["VELTRO_GA4_SECRET_" + row] = ("Sec%02d" % i) * 4 + "xy"
    values["VELTRO_UPLOAD_SIGN_PREFIX"] = "vendorsg*"
    values["VELTRO_PACKAGE_SIGNERS"] = SIGNER
    return values


def cache_file(path, values):
    with open(path, "w") as f:
        for name, value in values.items():
            f.write('set(%s "%s" CACHE STRING "")\n' % (name, value))
    return path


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

    def test_placeholders_are_refused_unless_an_example_says_so(self):
        real = vendor_values()
        cases = [
            ("nothing but a signer", {"VELTRO_PACKAGE_SIGNERS": SIGNER},
             ["VELTRO_RESOURCE_HOST", "VELTRO_GA4_HOST", "VELTRO_VK_PAGE", "VELTRO_GA4_ID_KR", "VELTRO_GA4_SECRET_KR",
              "VELTRO_UPLOAD_SIGN_PREFIX"]),
            ("the GA4 host left at its default", dict(real, VELTRO_GA4_HOST="ga4.veltro.example.com"), ["VELTRO_GA4_HOST"]),
            ("a reserved test name", dict(real, VELTRO_COLLECTION_HOST="collect.vendor.test"), ["VELTRO_COLLECTION_HOST"]),
            ("a placeholder id", dict(real, VELTRO_GA4_ID_JP="G-XXXXXXXXXX"), ["VELTRO_GA4_ID_JP"]),
            ("a signer of zeros", dict(real, VELTRO_PACKAGE_SIGNERS="0" * 64), ["VELTRO_PACKAGE_SIGNERS"]),
            ("an example naming a real host",
             {"VELTRO_PACKAGE_SIGNERS": SIGNER, "VELTRO_GA4_HOST": "www.google-analytics.com", "VELTRO_RELEASE_EXAMPLE": "ON"},
             ["talks to nobody", "VELTRO_GA4_HOST"]),
            ("a vendor name with a quote", dict(real, VELTRO_COMPANY_NAME='Vendor "One"'), ["VELTRO_COMPANY_NAME"]),
        ]
        for i, (case, values, named) in enumerate(cases):
            with self.subTest(case=case):
                initial = cache_file(os.path.join(self.tmp.name, "case%d.cmake" % i), values)
                result = configure(os.path.join(self.tmp.name, "p%d" % i), "-C", initial, "-DVELTRO_SOURCE_DATE_EPOCH=1")
                self.assertNotEqual(result.returncode, 0, result.stdout[-2000:])
                text = " ".join(result.stdout.split())
                for name in named:
                    self.assertIn(name, text)
                if case == "the GA4 host left at its default":
                    self.assertNotIn("VELTRO_RESOURCE_HOST", text)
        # The vendor's own values configure; so does the example configuration, which keeps placeholders.
        for name, initial in (("vendor", cache_file(os.path.join(self.tmp.name, "real.cmake"), real)),
                              ("example", os.path.join(SOURCE, "cmake", "release-example.cmake"))):
            with self.subTest(case=name):
                result = configure(os.path.join(self.tmp.name, "ok-" + name), "-C", initial, "-DVELTRO_SOURCE_DATE_EPOCH=1")
                self.assertEqual(result.returncode, 0, result.stdout[-3000:])

    def test_reproducible_build_set_up(self):
        build = os.path.join(self.tmp.name, "build")
        result = configure(build, "-C", os.path.join(SOURCE, "cmake", "release-example.cmake"), epoch_env="1700000000")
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
            version = f.read().strip()
        self.assertIn('L"%s"' % version, header)
        # One version everywhere: the manifest's identity too; the vendor's name from the configuration.
        with open(os.path.join(build, "app", "app.manifest")) as f:
            identity = re.search(r'<assemblyIdentity type="win32" name="Veltro.OnlineInstaller" version="([^"]*)"', f.read())
        self.assertEqual(identity.group(1), version)
        with open(os.path.join(build, "app", "app.rc")) as f:
            rc = f.read()
        self.assertIn('VALUE "CompanyName", "Example Vendor"', rc)
        self.assertIn('VALUE "LegalCopyright", "Copyright (C) Example Vendor"', rc)


class ConfigurationSplit(unittest.TestCase):
    """cmake/release_config.cmake: what may be published, what the vendor keeps."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def facts(self, public, secrets=None):
        out = os.path.join(self.tmp.name, "facts.txt")
        if os.path.exists(out):
            os.remove(out)
        args = ["cmake", "-DPUBLIC=" + public, "-DOUT=" + out] + (["-DSECRETS=" + secrets] if secrets else [])
        result = subprocess.run(args + ["-P", os.path.join(SOURCE, "cmake", "release_config.cmake")],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
        if result.returncode != 0:
            return None, " ".join(result.stdout.split())
        with open(out) as f:
            return dict(line.split("=", 1) for line in f.read().splitlines()), ""

    def test_secrets_stay_out_of_the_published_file_and_nothing_else_goes_in_the_kept_one(self):
        real = vendor_values()
        secrets = {k: v for k, v in real.items() if k.startswith("VELTRO_GA4_SECRET_") or k == "VELTRO_UPLOAD_SIGN_PREFIX"}
        public = {k: v for k, v in real.items() if k not in secrets}
        path = lambda name: os.path.join(self.tmp.name, name)  # noqa: E731
        published = cache_file(path("public.cmake"), public)
        kept = cache_file(path("secrets.cmake"), secrets)
        facts, _ = self.facts(published, kept)
        self.assertEqual(facts["example"], "OFF")
        count, digest = facts["secrets"].split()
        self.assertEqual(int(count), len(secrets))
        self.assertRegex(digest, r"^[0-9a-f]{64}$")
        self.assertEqual(self.facts(published, kept)[0], facts)  # the same values, the same digest
        other = cache_file(path("other.cmake"), dict(secrets, VELTRO_GA4_SECRET_KR="x" * 22))
        self.assertNotEqual(self.facts(published, other)[0]["secrets"], facts["secrets"])
        self.assertEqual(self.facts(os.path.join(SOURCE, "cmake", "release-example.cmake"))[0],
                         {"example": "ON", "secrets": "none"})
        cases = [
            ("a secret in the published file", cache_file(path("leak.cmake"), dict(public, VELTRO_GA4_SECRET_DE="y" * 22)),
             kept, "VELTRO_GA4_SECRET_DE, a secret"),
            ("the prefix in the published file", cache_file(path("leak2.cmake"), dict(public, VELTRO_UPLOAD_SIGN_PREFIX="abcdefgh*")),
             None, "VELTRO_UPLOAD_SIGN_PREFIX, a secret"),
            ("a host among the secrets", published, cache_file(path("hidden.cmake"), dict(secrets, VELTRO_WEB_HOST="w.vendor-one.com")),
             "VELTRO_WEB_HOST, which is not a secret"),
        ]
        for case, public_file, secrets_file, named in cases:
            with self.subTest(case=case):
                facts, output = self.facts(public_file, secrets_file)
                self.assertIsNone(facts)
                self.assertIn(named, output)


if __name__ == "__main__":
    unittest.main()
