#!/usr/bin/env python3
"""The demo: a full install as a user sees it. Starts the vendor simulator with a demo package (the
stand-in installer), runs the real installer under Wine on the virtual display, presses the install
button, follows the download and installation, and leaves screenshots of each page, the installer's
log and the simulator's request record in the output folder.

usage: demo.py BUILD_DIR OUT_DIR   (inside scripts/isolated.sh)
"""
import glob
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import installer_driver as drv  # noqa: E402

TITLE = "Veltro Installer"


def main():
    build, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    package = drv.make_demo_package(os.path.join(build, "tests", "fixtures", "fake_installer.exe"),
                                    os.path.join(out, "demo-package.exe"))
    # Signed with the build's test signer, which the demo prefix trusts: the installer checks it.
    drv.sign_package(build, package)
    # A rate limit lets the progress page be seen for a few seconds.
    sim = drv.Sim(out, package_file=package,
                  config={"paths": {"/pkg/Veltro9.0.exe": {"rate": 2 * 1024 * 1024}}})
    try:
        prefix = os.environ.get("VELTRO_WINEPREFIX") or os.path.join(build, "wineprefix")
        prefix_log = os.path.join(prefix, "drive_c", "users", os.environ.get("USER", "root"),
                                  "AppData", "Roaming", "vtdownloader_en", "downloader.log")
        # The prefix set up as the tests set theirs up: Wine's server and desktop kept alive, the
        # test signer trusted, and the host's root (Z:) out of the install-drive choice.
        subprocess.run([os.path.join(drv.REPO, "tests", "wine", "prefix.sh"), prefix], check=True)
        drv.trust_test_signer(build, prefix)
        drv.not_a_fixed_drive(prefix)
        start = drv.log_size(prefix_log)
        installer = drv.Installer(build, "veltro9_en_1234_x.exe", sim.url)
        installer.wait_window(TITLE, timeout=60)
        time.sleep(2)
        drv.screenshot(os.path.join(out, "01-welcome.png"))
        installer.key("Return")
        shots = 0
        t0 = time.monotonic()
        while installer.proc.poll() is None and time.monotonic() - t0 < 180:
            time.sleep(1.0)
            if installer.proc.poll() is None and shots < 12:
                shots += 1
                drv.screenshot(os.path.join(out, "02-progress-%02d.png" % shots))
        code = installer.wait_exit(30)
        drv.screenshot(os.path.join(out, "03-after-exit.png"))
        with open(os.path.join(out, "downloader.log"), "w", encoding="utf-8") as f:
            f.write(installer.log_since(start))
        print("installer exit code:", code)
        records = glob.glob(os.path.join(prefix, "drive_c", "Veltro", "*", "*_cmdline.txt"))
        for r in records:
            print("%s:" % os.path.relpath(r, prefix))
            with open(r, encoding="utf-8", errors="replace") as f:
                print("   ", f.read().strip().replace("\n", "\n    "))
        paths = [q.get("method", "") + " " + q.get("path", "") for q in sim.requests()]
        print("vendor requests:", len(paths))
        for p in sorted(set(paths)):
            print("   ", p)
        print("output folder:", out)
        return 0 if code == 0 else 1
    finally:
        drv.Installer.discard_all()
        sim.stop()


if __name__ == "__main__":
    sys.exit(main())
