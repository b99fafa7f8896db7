#!/usr/bin/env python3
"""End-to-end scenarios: the real installer under Wine against the vendor simulator, driven as a user
would (Enter on the first page), checked through what the stand-in installer, emulator and console tool
recorded and what the simulator saw.

usage: run_scenarios.py BUILD_DIR [--release] [NAME...]   (inside scripts/isolated.sh; ctest runs it there)
--release: the installer of VELTRO_INSTALLER_UNDER_TEST is a release build (scripts/release.sh), run
through the scenarios that apply to it (RELEASE_SCENARIOS).
Uses a Wine prefix of its own (BUILD_DIR/scenario-wineprefix) so that unit tests running at the same
time never share the installer's single-instance mutex or its registry keys, and an X display of its
own: keys go to whichever window has the focus, and a window test shown meanwhile on a shared display
takes it (the Enter of a scenario then never reaches the installer).
"""
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import installer_driver as drv  # noqa: E402

REPO = os.path.dirname(os.path.dirname(HERE))
TITLE = "Veltro Installer"
OPENID_DOC = "/player_files/openidconfig/35058.data"


def game(name, package, sim_url, **extra):
    entry = {"app_download_url": sim_url + "/games/%s.apk" % package, "app_package_name": package,
             "gamename": name, "game_slt_url": "", "resolution": "", "gameid": "",
             "app_icon": sim_url + "/games/%s.ico" % package, "app_obb": "", "from_appstore": "0", "xapk": "0"}
    entry.update(extra)
    return entry


def openid_doc(entries):
    return {"launch_h": "", "launch_V": "", "title": "", "runapp": "", "qqlink": "", "shortcutname": "",
            "shortcuturl": "", "heapsize": "", "ad": 1, "cleanmodel": 0, "runappstore": 1, "root": False,
            "result": entries}


class Run:
    """One scenario: a clean emulator state, a simulator, one installer run to its end."""

    def __init__(self, build, prefix, workdir):
        self.build, self.prefix, self.workdir = build, prefix, workdir
        self.veltro = os.path.join(prefix, "drive_c", "Veltro")
        shutil.rmtree(self.veltro, ignore_errors=True)
        env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")
        # No pipes: a Wine service started by this call would hold them open for the prefix's lifetime.
        subprocess.run(["wine", "reg", "delete", "HKCU\\Software\\Morvek", "/f"], env=env, timeout=60,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.desktop = os.path.join(prefix, "drive_c", "users", os.environ.get("USER", "root"), "Desktop")
        for lnk in glob.glob(os.path.join(self.desktop, "*.lnk")):
            os.remove(lnk)
        self.package = drv.make_demo_package(os.path.join(build, "tests", "fixtures", "fake_installer.exe"),
                                             os.path.join(workdir, "package.exe"))
        drv.sign_package(build, self.package)
        self.sim = None
        self.installer = None
        self.code = None

    def start(self, knobs=None, args=(), exe="veltro9_en_1234_x.exe"):
        self.sim = drv.Sim(self.workdir, package_file=self.package, config={"paths": knobs or {}})
        self.installer = drv.Installer(self.build, exe, self.sim.url, args=args)
        self.installer.wait_window(TITLE, timeout=60)
        time.sleep(1.0)
        self.installer.key("Return")
        self.code = self.installer.wait_exit(120)
        return self

    def close(self):
        drv.Installer.discard_all()  # ends this run's installers too
        if self.sim:
            self.sim.stop()

    def record(self, tool):
        path = os.path.join(self.veltro, "Veltro9", tool + "_cmdline.txt")
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                return [line.rstrip("\r\n") for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def requests(self, prefix=""):
        return [r for r in self.sim.requests() if r.get("path", "").startswith(prefix)]

    def packages_parent(self):
        """The folder only administrators can write that holds the package folders."""
        return os.path.join(self.prefix, "drive_c", "ProgramData", "VeltroSetup")

    def protected_folders(self):
        """The package folders the installer downloads into, checks and starts the package from."""
        return set(os.path.basename(p) for p in glob.glob(os.path.join(self.packages_parent(), "*")))

    def package_files_in_install_folder(self):
        """Anything of the package (itself, a partial download, its resume state) in the install folder."""
        return [p for p in glob.glob(os.path.join(self.veltro, "**", "*"), recursive=True)
                if re.search(r"(?i)(^|[\\/])(veltro\.exe(\.tmp|\.resume)?)$", p)]

    def check_nothing_left_behind(self):
        """No package byte, partial file or resume state in the install folder, and nothing of the run
        in the packages' parent."""
        check(not self.package_files_in_install_folder(),
              "package files in the install folder: %r" % self.package_files_in_install_folder())
        check(drv.wait_for(lambda: not self.protected_folders(), 10),
              "left in the packages' parent: %r" % self.protected_folders())


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def scenario_plain_install(run):
    run.start(knobs={OPENID_DOC: {"json": openid_doc([])}})
    check(run.code == 0, "exit code %r" % run.code)
    installer = run.record("Veltro")
    check(len(installer) == 1 and "-silence -downloader -openid=1234 -language=en" in installer[0], installer)
    # The package was downloaded into, checked in and run from a folder of its own that only
    # administrators can write, not the install folder; the folder went once the package had ended.
    program = installer[0].split('"')[1]
    folder = re.match(r"^C:\\ProgramData\\VeltroSetup\\([0-9a-f]{16})\\Veltro\.exe$", program, re.I)
    check(folder, "the package did not run from a protected folder: %s" % program)
    run.check_nothing_left_behind()
    check(run.record("zozorede"), "the emulator was not started")
    check(not run.record("vedovured"), "no game, so no console tool")
    check(run.requests("/pkg/Veltro9.0.exe"), "the package was not fetched")
    check(run.requests("/collection/biz/upload"), "no event batch arrived")


def two_games(run, https=False):
    # The simulator's address is known only once it runs: start it, then set the document. Over TLS every
    # file of the games and the channel's launch image come from the server the documents came from, so
    # WinINet, which judges only its first answer per server there (Wine), leaves them to libcurl: the
    # data file, both icons and the image arrive.
    run.sim = drv.Sim(run.workdir, package_file=run.package, https=https,
                      tls_dir=drv.test_ca_dir(run.build) if https else None)
    u = run.sim.https_url if https else run.sim.url
    games = [game("Puzzle", "pkg.puzzle", u, app_obb=u + "/games/pkg.puzzle.obb"), game("Race", "pkg.race", u)]
    doc = dict(openid_doc(games), launch_h=u + "/games/launch.jpg")
    run.sim.configure({"paths": {OPENID_DOC: {"json": doc}}})
    run.installer = drv.Installer(run.build, "veltro9_en_1234_x.exe", u)
    run.installer.wait_window(TITLE, timeout=60)
    time.sleep(1.0)
    run.installer.key("Return")
    run.code = run.installer.wait_exit(150)
    check(run.code == 0, "exit code %r" % run.code)
    console = [c for c in run.record("vedovured") if "installapk" in c]
    check(len(console) == 2, console)
    check("--packagename pkg.puzzle" in console[0] and "--fileobb" in console[0], console[0])
    check("--packagename pkg.race" in console[1] and "--fileobb" not in console[1], console[1])
    emulator = run.record("zozorede")
    check(emulator and emulator[-1].endswith("package=pkg.race"), emulator)
    check(len(run.requests("/games/pkg.puzzle.apk")) >= 1 and run.requests("/games/pkg.race.apk"), "games not fetched")
    folder = os.path.join(run.veltro, "Veltro9")
    check(os.path.exists(os.path.join(folder, "pkg.puzzle.obb")), "the data file was not kept")
    icons = [name for name in ("pkg.puzzle.ico", "pkg.race.ico") if os.path.exists(os.path.join(folder, name))]
    check(len(icons) == 2, "icons kept: %s" % icons)
    check(os.path.exists(os.path.join(folder, "data", "launch_1920.jpg")), "the channel's launch image was not kept")


def game_from_the_command_line(run):
    run.sim = drv.Sim(run.workdir, package_file=run.package, config={"paths": {OPENID_DOC: {"json": openid_doc([])}}})
    item = "name=Puzzle|package=pkg.puzzle|apkurl=%s/games/pkg.puzzle.apk" % run.sim.url
    run.installer = drv.Installer(run.build, "veltro9_en_1234_x.exe", run.sim.url, args=[item])
    run.installer.wait_window(TITLE, timeout=60)
    time.sleep(1.0)
    run.installer.key("Return")
    run.code = run.installer.wait_exit(150)
    check(run.code == 0, "exit code %r" % run.code)
    console = [c for c in run.record("vedovured") if "installapk" in c]
    check(len(console) == 1 and "--packagename pkg.puzzle" in console[0] and "Puzzle.apk" in console[0], console)
    emulator = run.record("zozorede")
    check(emulator and emulator[-1].endswith("package=pkg.puzzle"), emulator)


def game_id_entry_needs_no_download(run):
    run.sim = drv.Sim(run.workdir, package_file=run.package)
    g = game("Store", "pkg.store", run.sim.url, gameid="4242")
    run.sim.configure({"paths": {OPENID_DOC: {"json": openid_doc([g])}}})
    run.installer = drv.Installer(run.build, "veltro9_en_1234_x.exe", run.sim.url)
    run.installer.wait_window(TITLE, timeout=60)
    time.sleep(1.0)
    run.installer.key("Return")
    run.code = run.installer.wait_exit(120)
    check(run.code == 0, "exit code %r" % run.code)
    emulator = run.record("zozorede")
    check(emulator and "downloadgameid=4242" in emulator[-1] and "package=pkg.store" in emulator[-1], emulator)
    check(not run.requests("/games/pkg.store.apk"), "a game-id entry must not be downloaded")
    check(not run.record("vedovured"), "no console installation for a game-id entry")


def icon_that_fails(run):
    run.sim = drv.Sim(run.workdir, package_file=run.package)
    g = game("Puzzle", "pkg.puzzle", run.sim.url)
    run.sim.configure({"paths": {OPENID_DOC: {"json": openid_doc([g])}, "/games/pkg.puzzle.ico": {"status": 404}}})
    run.installer = drv.Installer(run.build, "veltro9_en_1234_x.exe", run.sim.url)
    run.installer.wait_window(TITLE, timeout=60)
    time.sleep(1.0)
    run.installer.key("Return")
    run.code = run.installer.wait_exit(150)
    check(run.code == 0, "exit code %r" % run.code)
    check(len(run.requests("/games/pkg.puzzle.ico")) == 3, "three icon attempts expected")
    check(not glob.glob(os.path.join(run.desktop, "Puzzle*.lnk")), "no shortcut without an icon")
    console = [c for c in run.record("vedovured") if "installapk" in c]
    check(len(console) == 1 and "pkg.puzzle" in console[0], console)


def registry_folder_without_the_emulator(run):
    """A program of the user set the emulator's InstallDir to the all-users Startup folder, whose
    programs run at every user's logon, and the first package answer breaks off halfway (as a proxy of
    the user's could make it). The elevated installer proposes its default folder instead and
    installs there; no byte, partial file or resume state of the package ever lands in the Startup folder
    (nor in the install folder), and nothing of the run is left behind."""
    startup = os.path.join(run.prefix, "drive_c", "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs",
                           "StartUp")
    os.makedirs(startup, exist_ok=True)
    before = sorted(os.listdir(startup))
    env = dict(os.environ, WINEPREFIX=run.prefix, WINEDEBUG="-all")
    subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Morvek\\Veltro9", "/v", "InstallDir", "/t", "REG_SZ",
                    "/d", windows_path(run.prefix, startup), "/f"], env=env, timeout=60, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen = []

    def watch():
        seen.extend(n for n in os.listdir(startup) if n not in before and n not in seen)
        return False
    run.sim = drv.Sim(run.workdir, package_file=run.package,
                      config={"paths": {OPENID_DOC: {"json": openid_doc([])},
                                        PKG: {"sequence": [{"drop_after": os.path.getsize(run.package) // 2}]}}})
    run.installer = drv.Installer(run.build, "veltro9_en_1234_x.exe", run.sim.url)
    run.installer.wait_window(TITLE, timeout=60)
    time.sleep(1.0)
    run.installer.key("Return")
    deadline = time.monotonic() + 120
    while run.installer.proc.poll() is None and time.monotonic() < deadline and not watch():
        time.sleep(0.05)
    run.code = run.installer.wait_exit(120)
    watch()
    check(run.code == 0, "exit code %r" % run.code)
    check(not seen and sorted(os.listdir(startup)) == before, "written in the Startup folder: %r" % seen)
    installer = run.record("Veltro")
    check(installer and '-path="C:\\Veltro\\Veltro9"' in installer[-1], "not installed into the default folder: %r"
          % installer)
    check(len(run.requests(PKG)) + len(run.requests("/spare/Veltro9.0.exe")) >= 2,
          "the broken answer was not followed by another")
    check("folder from reg not used" in run.installer.log_since(0), "no log line for the refused folder")
    run.check_nothing_left_behind()


def wininet_failure_falls_back_to_libcurl(run):
    # Both WinINet routes (package URL, spare URL) meet a server error; libcurl on the package URL works.
    run.start(knobs={OPENID_DOC: {"json": openid_doc([])},
                     "/pkg/Veltro9.0.exe": {"status": 500, "times": 1},
                     "/spare/Veltro9.0.exe": {"status": 500, "times": 1}})
    check(run.code == 0, "exit code %r" % run.code)
    pkg = run.requests("/pkg/Veltro9.0.exe")
    check(len(pkg) >= 2, "expected a second request of the package, got %d" % len(pkg))
    agent = (pkg[-1].get("headers") or {}).get("User-Agent", "") or (pkg[-1].get("headers") or {}).get("user-agent", "")
    check("curl" in agent.lower() or "libcurl" in agent.lower() or agent != (pkg[0].get("headers") or {}).get("User-Agent"),
          "the successful request did not come from libcurl: %r" % agent)
    check(run.record("Veltro"), "the installer did not run")


def _package_is_refused(run, what, reason=None):
    """The package the simulator serves is downloaded, refused (for `reason`, when given) and never
    started; every copy of it went with its protected folder."""
    folders_before = run.protected_folders()
    log_start = drv.log_size(os.path.join(run.prefix, "drive_c", "users", os.environ.get("USER", "root"),
                                          "AppData", "Roaming", "vtdownloader_en", "downloader.log"))
    run.sim = drv.Sim(run.workdir, package_file=run.package, config={"paths": {OPENID_DOC: {"json": openid_doc([])}}})
    run.installer = drv.Installer(run.build, "veltro9_en_1234_x.exe", run.sim.url)
    run.installer.wait_window(TITLE, timeout=60)
    time.sleep(1.0)
    run.installer.key("Return")
    check(drv.wait_for(lambda: "download finished, success = 0" in run.installer.log_since(log_start), 120),
          "the %s package was not refused" % what)
    check(run.requests("/pkg/Veltro9.0.exe"), "the package was not fetched")
    check(not run.record("Veltro"), "the %s package was run" % what)
    if reason:
        check("package refused: %s" % reason in run.installer.log_since(log_start), "not refused for %s" % reason)
    # Every copy of a refused package went with its folder. A folder an earlier scenario's killed run
    # left may be gone too: the run sweeps such left-overs at its start.
    check(drv.wait_for(lambda: run.protected_folders() <= folders_before, 10),
          "protected folders left: %r" % (run.protected_folders() - folders_before))


def unsigned_package_is_not_run(run):
    # This build accepts only its signer: the same stand-in package without a signature is refused
    # after the download and never started.
    drv.make_demo_package(os.path.join(run.build, "tests", "fixtures", "fake_installer.exe"), run.package)
    _package_is_refused(run, "unsigned")


def test_signed_package_is_not_run_by_a_release(run):
    # A release trusts only the signers of its configuration: the stand-in package signed by this
    # tree's throw-away test signer (a trusted root in this prefix) is refused like an unsigned one.
    _package_is_refused(run, "test-signed", reason="signer_mismatch")


def environment_cannot_redirect(run):
    # The user's environment reaches the elevated installer: naming the simulator there, as the vendor's
    # address or as a proxy, must not make the installer talk to it. Only the administrator's registry
    # value may. (Wine's WinINet takes a proxy from "http_proxy" where the user's settings name none.)
    run.sim = drv.Sim(run.workdir, package_file=run.package)
    proxies = {name: run.sim.url for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                                                 "all_proxy", "ALL_PROXY")}
    run.installer = drv.Installer(run.build, "veltro9_en_1234_x.exe", None,
                                  extra_env=dict(proxies, VELTRO_ENDPOINT=run.sim.url))
    run.installer.wait_window(TITLE, timeout=60)
    time.sleep(3.0)  # the player-files request goes out at start-up
    reached = run.sim.requests()
    check(not reached, "the environment redirected requests: %r" % [(r["method"], r["path"]) for r in reached[:3]])


def truncated_main_layout_beside_the_exe(run):
    # "skin\\mainframe.xml" cut off inside a tag used to crash the installer at start: the embedded
    # layout is used instead, the normal window shows and the run installs.
    with open(os.path.join(REPO, "skin", "mainframe.xml"), "rb") as f:
        layout = f.read()
    cut = layout[:layout.index(b"<Button") + 10]
    log_path = os.path.join(run.prefix, "drive_c", "users", os.environ.get("USER", "root"), "AppData", "Roaming",
                            "vtdownloader_en", "downloader.log")
    offset = os.path.getsize(log_path) if os.path.exists(log_path) else 0  # the log outlives each run
    run.sim = drv.Sim(run.workdir, package_file=run.package, config={"paths": {OPENID_DOC: {"json": openid_doc([])}}})
    run.installer = drv.Installer(run.build, "veltro9_en_1234_x.exe", run.sim.url, beside={"skin/mainframe.xml": cut})
    run.installer.wait_window(TITLE, timeout=60)
    time.sleep(1.0)
    run.installer.key("Return")
    run.code = run.installer.wait_exit(120)
    check(run.code == 0, "exit code %r" % run.code)
    check(run.record("Veltro"), "the installer did not run")
    check(run.record("zozorede"), "the emulator was not started")
    log = run.installer.log_since(offset)
    check("skin file mainframe.xml ignored, the embedded copy is used" in log, "no log line for the broken layout")


PKG = "/pkg/Veltro9.0.exe"


def planted_names():
    with open(os.path.join(REPO, "tests", "fixtures", "planted_names.txt"), encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def app_overrides(run, exe_name, names):
    """Wine's per-program DLL overrides "native,builtin" for `names`: the loader then prefers a DLL
    found beside the program, as Windows does for every name outside KnownDLLs. Returns the key to
    delete afterwards."""
    key = "HKEY_CURRENT_USER\\Software\\Wine\\AppDefaults\\" + exe_name
    reg = os.path.join(run.workdir, "overrides.reg")
    with open(reg, "w", encoding="ascii", newline="\r\n") as f:
        f.write("REGEDIT4\n\n[%s\\DllOverrides]\n" % key)
        for name in names:
            f.write('"%s"="native,builtin"\n' % name)
    env = dict(os.environ, WINEPREFIX=run.prefix, WINEDEBUG="-all")
    subprocess.run(["wine", "regedit", "/S", "Z:" + reg.replace("/", "\\")], env=env, timeout=120, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return key


def delete_key(run, key):
    env = dict(os.environ, WINEPREFIX=run.prefix, WINEDEBUG="-all")
    subprocess.run(["wine", "reg", "delete", key, "/f"], env=env, timeout=120, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def planted_dlls_beside_a_full_install(run, https=False):
    # The installer runs elevated from a Downloads folder, where a page may have dropped DLLs named
    # like system ones. Over a whole run (player files, download through WinINet, signature check,
    # install, emulator start) none of them may be loaded: some system DLLs load only when first used,
    # and over HTTPS the TLS stack loads its own.
    names = planted_names()
    with open(os.path.join(run.build, "tests", "fixtures", "planted.dll"), "rb") as f:
        planted = f.read()
    exe = "veltro9_en_1234_x.exe"
    run.sim = drv.Sim(run.workdir, package_file=run.package, config={"paths": {OPENID_DOC: {"json": openid_doc([])}}},
                      https=https, tls_dir=drv.test_ca_dir(run.build) if https else None)
    key = app_overrides(run, exe, names)
    try:
        run.installer = drv.Installer(run.build, exe, run.sim.https_url if https else run.sim.url,
                                      beside={n + ".dll": planted for n in names})
        run.installer.wait_window(TITLE, timeout=60)
        time.sleep(1.0)
        run.installer.key("Return")
        run.code = run.installer.wait_exit(120)
    finally:
        delete_key(run, key)
    loaded = [n for n in names if os.path.exists(os.path.join(run.installer.dir, n + ".dll.loaded"))]
    check(not loaded, "planted DLLs loaded: %s" % ", ".join(loaded))
    check(run.code == 0, "exit code %r" % run.code)
    package = [r for r in run.requests(PKG) if r.get("secure") == https]
    check(package, "the package was not fetched over %s" % ("HTTPS" if https else "HTTP"))
    check(run.record("Veltro"), "the installer did not run")
    check(run.record("zozorede"), "the emulator was not started")


def planted_tool_names():
    with open(os.path.join(REPO, "tests", "fixtures", "planted_tools.txt"), encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def windows_path(prefix, path):
    return "C:\\" + os.path.relpath(path, os.path.join(prefix, "drive_c")).replace("/", "\\")


def wine_processes_under(folder_windows_path):
    """Command lines of the Wine processes whose program lies in that folder (Wine shows a process's
    Windows path as its command line)."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                args = f.read().replace(b"\0", b" ").decode("utf-8", "replace")
        except OSError:
            continue
        if args.lower().startswith(folder_windows_path.lower() + "\\"):
            found.append(args.strip())
    return found


def planted_tools_beside_a_full_install(run):
    # The installer runs elevated from a Downloads folder, where a page may have dropped programs named
    # like system tools. An emulator crash reporter (with a helper of its own) runs when the install
    # starts, so the installer has to end it: it must end both without starting any program, and no
    # planted program may run during the whole install and the emulator start.
    names = planted_tool_names()
    with open(os.path.join(run.build, "tests", "fixtures", "zozorede.exe"), "rb") as f:
        tool = f.read()
    helper_dir = tempfile.mkdtemp(prefix="veltro-helper-", dir=os.path.join(run.prefix, "drive_c"))
    helper_win = windows_path(run.prefix, helper_dir)
    for name in ("vxreport.exe", "crash_uploader.exe"):
        with open(os.path.join(helper_dir, name), "wb") as f:
            f.write(tool)
    env = dict(os.environ, WINEPREFIX=run.prefix, WINEDEBUG="-all",
               VELTRO_FAKE_TOOL="sleep=600000;child=%s\\crash_uploader.exe" % helper_win)
    helper = subprocess.Popen(["wine", helper_win + "\\vxreport.exe"], env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        check(drv.wait_for(lambda: len(wine_processes_under(helper_win)) == 2, 60),
              "the helper and its child did not start: %r" % wine_processes_under(helper_win))
        log_start = drv.log_size(os.path.join(run.prefix, "drive_c", "users", os.environ.get("USER", "root"),
                                              "AppData", "Roaming", "vtdownloader_en", "downloader.log"))
        run.sim = drv.Sim(run.workdir, package_file=run.package,
                          config={"paths": {OPENID_DOC: {"json": openid_doc([])}}})
        run.installer = drv.Installer(run.build, "veltro9_en_1234_x.exe", run.sim.url,
                                      beside={n + ".exe": tool for n in names})
        run.installer.wait_window(TITLE, timeout=60)
        time.sleep(1.0)
        run.installer.key("Return")
        run.code = run.installer.wait_exit(120)
        ran = [n for n in names if os.path.exists(os.path.join(run.installer.dir, n + "_cmdline.txt"))]
        check(not ran, "planted programs ran: %s" % ", ".join(ran))
        check(run.code == 0, "exit code %r" % run.code)
        check(run.record("Veltro"), "the installer did not run")
        try:
            helper.wait(10)
        except subprocess.TimeoutExpired:
            raise AssertionError("the emulator helper was not ended")
        check(not wine_processes_under(helper_win), "still running: %r" % wine_processes_under(helper_win))
        log = run.installer.log_since(log_start)
        check("end vxreport.exe tree process" in log, "no log line for the ended helper")
        emulator = run.record("zozorede")
        check(emulator, "the emulator was not started")
        check("as the desktop user" in log and "zozorede.exe" in log, "the emulator did not start as the desktop user")
        folders = os.path.join(run.veltro, "Veltro9", "zozorede_cwd.txt")
        with open(folders, encoding="utf-8", errors="replace") as f:
            cwd = f.read().strip().splitlines()[-1]
        check(cwd.lower().rstrip("\\").endswith("veltro\\veltro9"), "the emulator ran in %r" % cwd)
    finally:
        if helper.poll() is None:
            helper.kill()
            helper.wait(10)
        shutil.rmtree(helper_dir, ignore_errors=True)


def find_one(folder, name):
    found = glob.glob(os.path.join(folder, "**", name), recursive=True)
    return found[0] if found else None


def interrupted_download(run):
    """A first run killed at about 40 % of a slow package download. Returns the partial file's path and
    size after the kill: in its package folder, with its resume state beside it, nothing in the install
    folder."""
    run.sim = drv.Sim(run.workdir, package_file=run.package,
                      config={"paths": {OPENID_DOC: {"json": openid_doc([])}, PKG: {"rate": 1500000}}})
    total = os.path.getsize(run.package)
    check(total >= 10 * 1024 * 1024, "the package must pass the usable size")
    first = drv.Installer(run.build, "veltro9_en_1234_x.exe", run.sim.url)
    run.installer = first
    first.wait_window(TITLE, timeout=60)
    time.sleep(1.0)
    first.key("Return")

    def partial_size():
        path = find_one(run.packages_parent(), "Veltro.exe")
        return os.path.getsize(path) if path else 0
    check(drv.wait_for(lambda: partial_size() >= total * 0.4, 60), "the first download did not reach 40 %")
    first.kill()
    partial = find_one(run.packages_parent(), "Veltro.exe")
    size = os.path.getsize(partial)
    check(0 < size < total, "partial file of %d bytes" % size)
    check(os.path.exists(partial + ".resume"), "no resume state beside the partial file")
    check(len(run.protected_folders()) == 1, "more than the one package folder: %r" % run.protected_folders())
    check(not run.package_files_in_install_folder(), "package files in the install folder: %r"
          % run.package_files_in_install_folder())
    run.sim.configure({"paths": {PKG: None}})  # full speed from here on
    return partial, size


def kept_by_state(partial):
    """What a partial package keeps by its resume state: (where the part from its start ends, the bytes
    kept, the kept ranges). A download in pieces lists them ("pieces=B-E,..."); else the whole file."""
    size = os.path.getsize(partial)
    with open(partial + ".resume") as f:
        for line in f.read().splitlines():
            if line.startswith("pieces=") and len(line) > 7:
                ranges = [tuple(int(x) for x in r.split("-")) for r in line[7:].split(",")]
                contiguous = ranges[0][1] if ranges[0][0] == 0 else 0
                return contiguous, sum(e - b for b, e in ranges), ranges
    return size, size, [(0, size)]


def second_run(run, log_start):
    run.installer = drv.Installer(run.build, "veltro9_en_1234_x.exe", run.sim.url)
    run.installer.wait_window(TITLE, timeout=60)
    time.sleep(1.0)
    run.installer.key("Return")
    run.code = run.installer.wait_exit(120)
    check(run.code == 0, "exit code %r" % run.code)
    check(run.record("Veltro"), "the installer did not run")
    return run.installer.log_since(log_start)


def package_requests_after(run, count):
    return run.requests(PKG)[count:]


def resume_after_restart(run):
    partial, size = interrupted_download(run)
    # The first run fetched in pieces (each connection was slow): it goes on where the part from the
    # start ends and never asks for a piece it kept.
    contiguous, kept, ranges = kept_by_state(partial)
    before = len(run.requests(PKG))
    log_start = drv.log_size(run.installer.log_path)
    log = second_run(run, log_start)
    reqs = package_requests_after(run, before)
    check(reqs, "the second run did not fetch the package")
    headers = reqs[0].get("headers") or {}
    check(headers.get("range") == "bytes=%d-" % contiguous, "second run asked for %r, partial was %d bytes from the start"
          % (headers.get("range"), contiguous))
    check(headers.get("if-range"), "no If-Range with the range request")
    for r in reqs:
        start = int((r.get("headers") or {}).get("range", "bytes=0-")[6:].split("-")[0])
        check(not any(b <= start < e for b, e in ranges), "a kept piece was asked for again: %r" % (r.get("headers") or {}).get("range"))
    check("resuming the partial download at %d" % contiguous in log, "no resume in the log")
    # The package the second run started is the first run's file, continued where it stood (its
    # signature check passed, so every byte is the server's), and nothing is left behind.
    program = run.record("Veltro")[-1].split('"')[1]
    check(program.lower() == windows_path(run.prefix, partial).lower(),
          "the second run did not continue the first run's file: %s, not %s" % (program, partial))
    run.check_nothing_left_behind()
    bodies = "".join(r.get("body", "") for r in run.requests("/collection/biz/upload"))
    check("resumed_bytes" in bodies and str(kept) in bodies, "no event says the download was resumed")
    print("  partial %d of %d bytes (%d kept in %d ranges); the second run asked for %s" % (
        size, os.path.getsize(run.package), kept, len(ranges), ", ".join(
            (r.get("headers") or {}).get("range", "-") for r in reqs)), flush=True)


def changed_package_starts_from_zero(run):
    partial, size = interrupted_download(run)
    run.sim.configure({"paths": {PKG: {"etag": "\"changed\""}}})
    before = len(run.requests(PKG))
    log_start = drv.log_size(run.installer.log_path)
    log = second_run(run, log_start)
    reqs = package_requests_after(run, before)
    check(reqs and (reqs[0].get("headers") or {}).get("if-range"), "no If-Range sent")
    check("range ignored (status 200), restart file" in log, "the changed package was not started again")
    run.check_nothing_left_behind()


def _find_box(run, timeout=20):
    """(window, width, height) of a box of the installer: a visible window without a name (the boxes
    have none), other than the main window and smaller than the desktop; None after the time-out."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for wid in drv.xdotool("search", "--onlyvisible", "--name", "").split():
            if wid != run.installer.window and not drv.xdotool("getwindowname", wid).strip():
                geometry = drv.xdotool("getwindowgeometry", wid)
                size = geometry.split("Geometry:")[-1].strip().split("x")
                if len(size) == 2 and int(size[0]) < 1000:
                    return wid, int(size[0]), int(size[1])
        time.sleep(0.3)
    return None


def _end_run_in_close_box(run, press_install):
    """Answers the box that closing the main window opened, with the button that ends the run: "Yes"
    of the exit confirmation (before the install button: Tab to its close button, Tab to "Yes"), or
    "Close" of the slow-download box (it opens with the focus on its primary button, the browser one;
    Shift+Tab goes back to "Close")."""
    box = _find_box(run)
    check(box, "closing the window opened no box")
    drv.xdotool("windowactivate", box[0])
    drv.xdotool("windowfocus", box[0])
    time.sleep(0.3)
    for k in (["shift+Tab", "Return"] if press_install else ["Tab", "Tab", "Return"]):
        drv.xdotool("key", k)
        time.sleep(0.3)


def _check_the_run_ended(run, t0, log_start, worker, left=None):
    """The installer, told at `t0` to end its run, ends within 15 s with exit code 0, `worker` joined and
    no thread terminated; `left`: a helper expected to be left running (see _close_while_transferring)."""
    code = run.installer.wait_exit(30)
    took = time.monotonic() - t0
    check(code is not None, "the installer did not end within 30 s of the close")
    check(code == 0, "exit code %r" % code)
    log = run.installer.log_since(log_start)
    joins = [line.split("):", 1)[-1] for line in log.splitlines() if "RunableThread::stop" in line]
    print("[ figure ] %s: the process ended %.2f s after the close (%s)" % (run.name, took, "; ".join(joins)),
          flush=True)
    check("worker %s joined" % worker in log, "no join of %s in the log" % worker)
    check("terminated" not in log, "a worker was terminated: %s" %
          [line for line in log.splitlines() if "terminated" in line])
    if left:
        check("worker %s did not stop within" % left in log, "the %s helper was not left to end by itself" % left)
        check("the process ends without teardown" in log, "a helper still ran, yet the process was torn down")
    check(took < 15, "the process took %.1f s to end: the close waited for the server" % took)


def _close_while_transferring(run, knobs, press_install, busy_marker, worker, left=None):
    """Starts the installer with `knobs` keeping one transfer running, closes the main window (Alt+F4,
    which follows the close rules: the box that ends the run) while `busy_marker` shows in the log,
    and checks that the process ends with the busy worker joined, no thread terminated. `left`: a
    helper thread expected to be left running at its stop (inside a system call closing a handle does
    not end), after which the process ends without tearing the system DLLs down. Prints how long the
    process took to end."""
    log_start = drv.log_size(os.path.join(run.prefix, "drive_c", "users", os.environ.get("USER", "root"),
                                          "AppData", "Roaming", "vtdownloader_en", "downloader.log"))
    run.sim = drv.Sim(run.workdir, package_file=run.package, config={"paths": knobs})
    run.installer = drv.Installer(run.build, "veltro9_en_1234_x.exe", run.sim.url)
    run.installer.wait_window(TITLE, timeout=60)
    if press_install:
        time.sleep(1.0)
        run.installer.key("Return")
    check(drv.wait_for(lambda: busy_marker in run.installer.log_since(log_start), 60),
          "the transfer never started: no %r in the log" % busy_marker)
    time.sleep(1.5)  # well inside the transfer, which the knobs keep going for far longer
    check(run.installer.proc.poll() is None, "the installer ended before the close")
    drv.xdotool("windowactivate", run.installer.window)
    drv.xdotool("windowfocus", run.installer.window)
    time.sleep(0.3)
    drv.xdotool("key", "alt+F4")
    check(run.installer.proc.poll() is None, "Alt+F4 ended the run without its box")
    t0 = time.monotonic()
    _end_run_in_close_box(run, press_install)
    _check_the_run_ended(run, t0, log_start, worker, left)


# The player-files document trickles in (WinINet serves it), or WinINet meets an error on both of its
# URLs and libcurl gets the trickle. The package likewise, on the first WinINet route or on libcurl.
TRICKLE = {"rate": 40}
PACKAGE_TRICKLE = {"rate": 100000}


def close_during_player_files_wininet(run):
    _close_while_transferring(run, {"/player_files/en/corvane": TRICKLE}, False,
                              "start get player url", "urlThread")


def close_during_player_files_libcurl(run):
    _close_while_transferring(run, {"/player_files/en/corvane": dict(TRICKLE, status=500, times=2)}, False,
                              "use curl", "urlThread")


def close_during_download_wininet(run):
    _close_while_transferring(run, {OPENID_DOC: {"json": openid_doc([])}, "/pkg/Veltro9.0.exe": PACKAGE_TRICKLE},
                              True, "download player", "downloadThread")


def close_during_download_libcurl(run):
    _close_while_transferring(run, {OPENID_DOC: {"json": openid_doc([])},
                                    "/pkg/Veltro9.0.exe": dict(PACKAGE_TRICKLE, status=500, times=1),
                                    "/spare/Veltro9.0.exe": {"status": 500}},
                              True, "download by vtcurl", "downloadThread")


# A server that takes the request and never answers: WinINet waits for the answer headers, which
# closing its handles does not end under Wine. The worker stops waiting at once and is joined; the
# send goes on in a helper left running, and the process ends without teardown.
SILENT = {"delay": 300}


def shutdown_while_the_documents_wait_for_headers(run):
    _close_while_transferring(run, {"/player_files/en/corvane": SILENT}, False, "start get player url", "urlThread",
                              left="sendRequest")


def shutdown_while_the_package_waits_for_headers(run):
    _close_while_transferring(run, {OPENID_DOC: {"json": openid_doc([])}, "/pkg/Veltro9.0.exe": SILENT}, True,
                              "start download player playerurl", "downloadThread", left="sendRequest")


# The follow-up requests of the player-files worker, before the install button: the open-id package
# document (the game list) and the channel number, each from a server that takes the request and never
# answers. The exit confirmation's "Yes" ends the run: the worker is joined, the send is left running.
FOLLOW_UPS_IN_FLIGHT = [
    ("close_while_the_game_list_is_in_flight", OPENID_DOC, "start get package."),
    ("close_while_the_channel_number_is_in_flight", "/check/machine/channel", "/check/machine/channel?m="),
]


def _close_while_a_follow_up_is_in_flight(path, marker):
    return lambda run: _close_while_transferring(run, {path: SILENT}, False, marker, "urlThread", left="sendRequest")


def start_again_right_after_the_close(run):
    """Closing with "Yes" on the exit box and starting again at once, while the event server takes 20 s
    to answer: the first run's last upload keeps its process for seconds, yet the second start shows
    its own window (the first gave up the single-instance lock and its IPC window as the first step of
    its shutdown; before, the second start posted "show" to a window nobody read and ended). Both end
    with exit code 0."""
    run.sim = drv.Sim(run.workdir, package_file=run.package, config={"paths": {"/collection/biz/upload": {"delay": 20}}})
    log_start = drv.log_size(os.path.join(run.prefix, "drive_c", "users", os.environ.get("USER", "root"), "AppData",
                                          "Roaming", "vtdownloader_en", "downloader.log"))
    first = drv.Installer(run.build, "veltro9_en_1234_x.exe", run.sim.url)
    run.installer = first
    first.wait_window(TITLE, timeout=60)
    time.sleep(1.0)
    drv.xdotool("windowactivate", first.window)
    drv.xdotool("windowfocus", first.window)
    time.sleep(0.3)
    drv.xdotool("key", "alt+F4")
    _end_run_in_close_box(run, False)
    t0 = time.monotonic()
    second = drv.Installer(run.build, "veltro9_en_1234_x.exe", run.sim.url, write_endpoint=False)
    run.installer = second
    # Under Wine the first run's hidden window may stay on the screen until its process ends.
    second.wait_window(TITLE, timeout=40, own=True)
    first_still_ending = first.proc.poll() is None
    print("[ figure ] %s: the second window appeared %.1f s after Yes; the first run %s" % (
        run.name, time.monotonic() - t0, "was still ending" if first_still_ending else "had ended"), flush=True)
    # The second run's log lines reach the file within its writer's cycle.
    drv.wait_for(lambda: first.log_since(log_start).count("wnd not exist") >= 2, 10)
    log = first.log_since(log_start)
    starts = [line.split("):", 1)[-1] for line in log.splitlines() if "popupExistPwnd" in line or "start run" in line]
    check(log.count("wnd not exist") == 2, "the second start did not run as the first copy: %s" % starts)
    check("wnd exist" not in log.replace("wnd not exist", ""), "the second start posted to the ending run")
    check(first.wait_exit(30) == 0, "the first run did not end with exit code 0")
    second.key("alt+F4")
    _end_run_in_close_box(run, False)
    check(second.wait_exit(30) == 0, "the second run did not end with exit code 0")


def _big_signed_package(run, mib):
    """The run's package grown to `mib` MiB (the stand-in and more of its padding), signed again."""
    big = os.path.join(run.workdir, "big.exe")
    with open(run.package, "rb") as f:
        head = f.read(2 * 1024 * 1024)  # the stand-in and the start of its padding
    block = bytes((i * 7) & 0xFF for i in range(251)) * 4096
    with open(big, "wb") as f:
        f.write(head)
        left = mib * 1024 * 1024 - len(head)
        while left > 0:
            f.write(block[:left])
            left -= min(left, len(block))
    run.package = drv.sign_package(run.build, big)


def start_again_right_after_closing_the_download(run):
    """A 24 MiB package trickles in, in pieces; the slow-download box's "Close" ends the run while the
    event server takes 6 s to answer its last upload, and the user starts again at once. The first
    run's download stops at the close and lets go of its partial package before the second run (the
    first copy now) looks for it, so the second continues it and installs. Before, the closed run's
    download went on behind its hidden window during that upload, to its end and its success events,
    and the second run found the package in use: it had the first run's folder deleted at the next
    restart and downloaded everything again."""
    _big_signed_package(run, 24)
    run.sim = drv.Sim(run.workdir, package_file=run.package,
                      config={"paths": {OPENID_DOC: {"json": openid_doc([])}, PKG: {"rate": 1000000},
                                        "/collection/biz/upload": {"delay": 6}}})
    log_start = _log_offset(run)
    first = drv.Installer(run.build, "veltro9_en_1234_x.exe", run.sim.url)
    run.installer = first
    first.wait_window(TITLE, timeout=60)
    time.sleep(1.0)
    first.key("Return")
    check(drv.wait_for(lambda: "start download player playerurl" in first.log_since(log_start), 60),
          "the download never started")
    time.sleep(3.0)
    drv.xdotool("windowactivate", first.window)
    drv.xdotool("windowfocus", first.window)
    time.sleep(0.3)
    drv.xdotool("key", "alt+F4")
    _end_run_in_close_box(run, True)
    second = drv.Installer(run.build, "veltro9_en_1234_x.exe", run.sim.url, write_endpoint=False)
    run.installer = second
    second.wait_window(TITLE, timeout=40, own=True)
    run.sim.configure({"paths": {PKG: None}})
    time.sleep(1.0)
    second.key("Return")
    check(second.wait_exit(120) == 0, "the second run did not end with exit code 0")
    check(first.wait_exit(30) == 0, "the first run did not end with exit code 0")
    log = first.log_since(log_start)
    check("download stopped" in log, "the closed run's download did not stop")
    check(log.count("download finished, success = 1") == 1,
          "the closed run's download went on to its end: %d successful downloads" %
          log.count("download finished, success = 1"))
    check("resuming the partial download at" in log, "the second run did not continue the first run's package")
    check("not deleted" not in log, "a package folder was left for the next restart: %s" %
          [line for line in log.splitlines() if "not deleted" in line])
    check(run.record("Veltro"), "the second run did not install")
    run.check_nothing_left_behind()


def close_while_the_package_is_checked(run):
    """A 256 MiB signed package, whose signature check takes seconds once it is all there. The
    slow-download box is opened while the answer pauses, and its "Close" pressed once WinINet has put
    the whole package in place, during the check: nothing installs yet, so the run ends, the download
    worker is joined and the package never runs."""
    _big_signed_package(run, 256)
    folders_before = run.protected_folders()
    log_start = drv.log_size(os.path.join(run.prefix, "drive_c", "users", os.environ.get("USER", "root"),
                                          "AppData", "Roaming", "vtdownloader_en", "downloader.log"))
    pause = {"pause_after": 8 * 1024 * 1024, "pause_for": 6}
    run.sim = drv.Sim(run.workdir, package_file=run.package,
                      config={"paths": {OPENID_DOC: {"json": openid_doc([])}, "/pkg/Veltro9.0.exe": pause}})
    run.installer = drv.Installer(run.build, "veltro9_en_1234_x.exe", run.sim.url)
    run.installer.wait_window(TITLE, timeout=60)
    time.sleep(1.0)
    run.installer.key("Return")
    check(drv.wait_for(lambda: "start download player playerurl" in run.installer.log_since(log_start), 60),
          "the download never started")
    time.sleep(1.0)
    drv.xdotool("windowactivate", run.installer.window)
    drv.xdotool("windowfocus", run.installer.window)
    time.sleep(0.3)
    drv.xdotool("key", "alt+F4")
    box = _find_box(run)
    check(box, "closing the window opened no box")
    drv.xdotool("windowactivate", box[0])
    drv.xdotool("windowfocus", box[0])
    time.sleep(0.3)
    drv.xdotool("key", "shift+Tab")  # onto "Close", pressed once the check runs
    check(drv.wait_for(lambda: "download file success file =" in run.installer.log_since(log_start), 60, step=0.05),
          "the package did not arrive")
    t0 = time.monotonic()
    drv.xdotool("key", "Return")
    _check_the_run_ended(run, t0, log_start, "downloadThread")
    check(not run.record("Veltro"), "the package ran after the run was ended")
    # The check's helper was left reading the copy: the copy still goes, only its (empty) folder may
    # wait for a restart.
    folders = run.packages_parent()
    left = [os.path.join(name, f) for name in run.protected_folders() - folders_before
            for f in os.listdir(os.path.join(folders, name))]
    check(not left, "the package's copy stayed behind: %s" % left)


def behind_a_proxy(run):
    """The user's Internet settings name a forward proxy (with "<-loopback>", so that loopback addresses
    use it too), and the proxy is the only way to the simulator: the installer is told an address
    where nothing listens, which the proxy maps to the simulator, and the documents name that address
    as well. Both transports must take the proxy: WinINet the documents and the package, libcurl the
    events and GA4."""
    hidden = "http://127.0.0.2:%d" % drv.free_port("127.0.0.2")
    run.sim = drv.Sim(run.workdir, package_file=run.package, config={"paths": {OPENID_DOC: {"json": openid_doc([])}}},
                      public_base=hidden)
    log_start = _install_through_user_proxy(run, drv.ForwardProxy(run.workdir, "127.0.0.1:%d" % run.sim.port),
                                            hidden)
    check(run.code == 0, "exit code %r" % run.code)
    check(run.record("Veltro"), "the installer did not run")
    reqs = run.requests("/")
    direct = [r["path"] for r in reqs if drv.ForwardProxy.NAME not in (r.get("headers") or {}).get("via", "")]
    check(not direct, "requests that did not come through the proxy: %s" % direct)
    for path in ("/player_files/en/corvane", "/check/machine/channel", "/collection/biz/upload", "/mp/collect"):
        check(run.requests(path), "%s did not arrive through the proxy" % path)
    package = run.requests(PKG)
    check(package and (package[0].get("headers") or {}).get("host") == hidden[len("http://"):],
          "the package did not come from the document's address: %r" % package[:1])
    log = run.installer.log_since(log_start)
    check("(settings) for %s/" % hidden in log, "libcurl did not say it used the proxy")
    print("  %d requests, all through the proxy" % len(reqs), flush=True)


def _log_offset(run):
    return drv.log_size(os.path.join(run.prefix, "drive_c", "users", os.environ.get("USER", "root"), "AppData",
                                     "Roaming", "vtdownloader_en", "downloader.log"))


def _install_through_user_proxy(run, proxy, address):
    """Names `proxy` (a drv.ForwardProxy) in the user's Internet settings, loopback included, runs the
    installer told `address` to its end (Return on the first page), then takes the proxy out of the
    settings and stops it. Returns where the run's log lines begin."""
    drv.set_user_proxy(run.prefix, proxy.address, "<-loopback>")
    try:
        log_start = _log_offset(run)
        run.installer = drv.Installer(run.build, "veltro9_en_1234_x.exe", address)
        run.installer.wait_window(TITLE, timeout=60)
        time.sleep(1.0)
        run.installer.key("Return")
        run.code = run.installer.wait_exit(120)
        # The reporter's last batch and GA4's posts may still be on their way when the process ends.
        drv.wait_for(lambda: run.requests("/collection/biz/upload") and run.requests("/mp/collect"), 10)
    finally:
        drv.set_user_proxy(run.prefix, None, None)
        proxy.stop()
    return log_start


def resigning_proxy_is_not_believed(run):
    """The user's own proxy (their Internet settings, loopback included) answers every tunnel with a
    certificate of its own and serves documents of its choosing and a package signed by this build's
    signer. Nothing it sends is believed: every route of every request is refused for the certificate
    (WinINet and libcurl alike), no request goes out inside a tunnel, no byte of the package is kept,
    nothing runs, and the download ends in the download-error box, as for a server out of reach."""
    run.sim = drv.Sim(run.workdir, package_file=run.package, https=True, tls_dir=drv.test_ca_dir(run.build),
                      config={"paths": {OPENID_DOC: {"json": openid_doc([])}}, "connect_certificate": "self_signed"})
    proxy = "127.0.0.1:%d" % run.sim.port
    drv.set_user_proxy(run.prefix, proxy, "<-loopback>")
    try:
        log_start = _log_offset(run)
        run.installer = drv.Installer(run.build, "veltro9_en_1234_x.exe", run.sim.https_url)
        run.installer.wait_window(TITLE, timeout=60)
        time.sleep(1.0)
        run.installer.key("Return")
        check(drv.wait_for(lambda: "download finished, success = 0" in run.installer.log_since(log_start), 180),
              "the download did not fail")
        check(_find_box(run), "no download-error box")
    finally:
        drv.set_user_proxy(run.prefix, None, None)
    log = run.installer.log_since(log_start)
    reqs = run.sim.requests()
    check([r for r in reqs if r.get("method") == "CONNECT"], "the user's proxy was not used")
    believed = [r["path"] for r in reqs if r.get("tunnel") or r.get("secure")]
    check(not believed, "requests sent on a connection the proxy re-signed: %s" % believed)
    check(not run.record("Veltro"), "the package ran")
    kept = [f for f in glob.glob(os.path.join(run.veltro, "**", "Veltro.exe*"), recursive=True) if os.path.getsize(f)]
    check(not kept, "package bytes kept: %s" % kept)
    for route in ("WinINet", "libcurl through proxy http://%s" % proxy):
        check("certificate refused: 127.0.0.1 over %s: untrusted root" % route in log,
              "no refusal logged for %s" % route)


def behind_a_forwarding_proxy_over_tls(run):
    """The user's proxy forwards tunnels untouched (tinyproxy, whose upstream is the simulator: the only
    way to the address the installer is told), and the servers' certificates come from a root the
    machine trusts: the whole run works through it, every request inside a tunnel, verified."""
    hidden_port = drv.free_port("127.0.0.2")
    hidden = "https://127.0.0.2:%d" % hidden_port
    run.sim = drv.Sim(run.workdir, package_file=run.package, https=True, tls_dir=drv.test_ca_dir(run.build),
                      config={"paths": {OPENID_DOC: {"json": openid_doc([])}}}, public_base=hidden)
    log_start = _install_through_user_proxy(run, drv.ForwardProxy(run.workdir, "127.0.0.1:%d" % run.sim.port),
                                            hidden)
    check(run.code == 0, "exit code %r" % run.code)
    check(run.record("Veltro"), "the installer did not run")
    reqs = [r for r in run.sim.requests() if r.get("method") != "CONNECT"]
    outside = [r["path"] for r in reqs if r.get("tunnel") != "127.0.0.2:%d" % hidden_port]
    check(not outside, "requests outside the proxy's tunnels: %s" % outside)
    for path in ("/player_files/en/corvane", PKG, "/collection/biz/upload", "/mp/collect"):
        check(run.requests(path), "%s did not arrive through the proxy" % path)
    check("certificate refused" not in run.installer.log_since(log_start), "a certificate was refused")


def _nginx_vendor_site(run, base):
    """The vendor's documents and the package as static files, for nginx at `base`."""
    www = os.path.join(run.workdir, "www")
    docs = {
        "player_files/en/corvane": {b: {"ver": "9.9", "url": base + "/pkg/" + f, "url_spare": base + "/spare/" + f}
                                    for b, f in (("daz", "Veltro3.0.exe"), ("daz4", "Veltro4.0.exe"),
                                                 ("daz64", "Veltro64.exe"), ("daz9", "Veltro9.0.exe"))},
        "player_files/en/corvaneex": {"en": {"installError": "Install failed.", "customerLink": base + "/"}},
        "player_files/openidconfig/35058.data": openid_doc([]),
        "check/machine/channel": {"code": 200, "data": 7},
    }
    for rel, doc in docs.items():
        os.makedirs(os.path.dirname(os.path.join(www, rel)), exist_ok=True)
        with open(os.path.join(www, rel), "w") as f:
            json.dump(doc, f)
    for folder in ("pkg", "spare"):
        os.makedirs(os.path.join(www, folder), exist_ok=True)
        os.link(run.package, os.path.join(www, folder, "Veltro9.0.exe"))
    return www


def _install_from_nginx_over_tls(run, wininet):
    """nginx serves the vendor's documents and the package over TLS, with a certificate the test
    certificate authority issued. WinINet carries the first request to it (the player-files document);
    Wine's reports that connection's certificate for every later connection to the server, which proves
    nothing of theirs, so libcurl's route carries the later ones (the package). With `wininet` false,
    nginx refuses WinINet's requests (its browser-like User-Agent), so that libcurl alone carries the
    run."""
    port = drv.free_port()
    base = "https://127.0.0.1:%d" % port
    web = drv.Nginx(run.workdir, _nginx_vendor_site(run, base), port, drv.test_ca_dir(run.build),
                    refuse_agent=None if wininet else "Chrome")
    log_start = _log_offset(run)
    try:
        run.installer = drv.Installer(run.build, "veltro9_en_1234_x.exe", base)
        run.installer.wait_window(TITLE, timeout=60)
        time.sleep(1.0)
        run.installer.key("Return")
        run.code = run.installer.wait_exit(120)
    finally:
        web.stop()
    check(run.code == 0, "exit code %r" % run.code)
    check(run.record("Veltro"), "the installer did not run")
    served = web.served("/pkg/Veltro9.0.exe")
    check(served, "the package did not come from nginx")
    agents = set(agent for _, agent in served)
    if wininet:
        first = set(agent for _, agent in web.served("/player_files/en/corvane"))
        check(any("Chrome" in a for a in first), "the player-files document did not come over WinINet: %s" % first)
        check(any("Chrome" not in a for a in agents), "libcurl did not carry the package: %s" % agents)
        check("certificate refused" not in run.installer.log_since(log_start), "a certificate was refused")
    else:
        check(not any("Chrome" in a for a in agents if a), "WinINet got the package: %s" % agents)


def press_retry(run):
    """Clicks the retry button of the download-error box, its left button (Enter would press the
    right one, the download in the browser)."""
    box = _find_box(run)
    check(box, "no download-error box")
    wid, width, height = box
    # The buttons' row is centred: retry (120 wide, 8 of padding each side) left of the 160-wide
    # browser button, 41 above the bottom edge.
    drv.xdotool("windowactivate", wid)
    time.sleep(0.3)
    drv.xdotool("mousemove", "--window", wid, str(width // 2 - 88), str(height - 41))
    time.sleep(0.3)
    drv.xdotool("click", "1")


def offline_then_online(run):
    """No server at the start: the documents fail and the download takes the default addresses. The
    server comes up unwell (the package breaks off after 11 MiB, then every request gets 503), so the
    download ends in the download-error box with the part kept; the server recovers and the box's
    retry continues the part and installs."""
    port = drv.free_port()
    url = "http://127.0.0.1:%d" % port
    default_pkg = "/download/package/Veltro9.0.exe"
    log_start = drv.log_size(os.path.join(run.prefix, "drive_c", "users", os.environ.get("USER", "root"),
                                          "AppData", "Roaming", "vtdownloader_en", "downloader.log"))
    run.installer = drv.Installer(run.build, "veltro9_en_1234_x.exe", url)
    run.installer.wait_window(TITLE, timeout=60)
    check(drv.wait_for(lambda: "get play uer is error!" in run.installer.log_since(log_start), 60),
          "the documents did not fail without a server")
    broken = [{"drop_after": 11534336}] + [{"status": 503}] * 3
    run.sim = drv.Sim(run.workdir, package_file=run.package, port=port,
                      config={"paths": {default_pkg: {"sequence": broken}}})
    time.sleep(1.0)
    run.installer.key("Return")
    check(drv.wait_for(lambda: "download finished, success = 0" in run.installer.log_since(log_start), 60),
          "the download did not fail")
    run.sim.configure({"paths": {default_pkg: None}})
    time.sleep(1.0)
    press_retry(run)
    run.code = run.installer.wait_exit(120)
    check(run.code == 0, "exit code %r" % run.code)
    check(run.record("Veltro"), "the installer did not run after the retry")
    run.check_nothing_left_behind()
    retry = run.requests(default_pkg)[4:]
    check(retry and (retry[0].get("headers") or {}).get("range") == "bytes=11534336-",
          "the retry did not continue the part: %r" % [(r.get("headers") or {}).get("range") for r in retry])


SCENARIOS = [
    ("environment_cannot_redirect", environment_cannot_redirect),
    ("unsigned_package_is_not_run", unsigned_package_is_not_run),
    ("plain_install", scenario_plain_install),
    ("registry_folder_without_the_emulator", registry_folder_without_the_emulator),
    ("two_games_from_the_channel", two_games),
    ("two_games_from_the_channel_over_https", lambda run: two_games(run, https=True)),
    ("game_from_the_command_line", game_from_the_command_line),
    ("game_id_entry_needs_no_download", game_id_entry_needs_no_download),
    ("icon_that_fails", icon_that_fails),
    ("wininet_failure_falls_back_to_libcurl", wininet_failure_falls_back_to_libcurl),
    ("truncated_main_layout_beside_the_exe", truncated_main_layout_beside_the_exe),
    ("planted_dlls_beside_a_full_install", planted_dlls_beside_a_full_install),
    ("planted_dlls_beside_a_full_install_over_https", lambda run: planted_dlls_beside_a_full_install(run, https=True)),
    ("planted_tools_beside_a_full_install", planted_tools_beside_a_full_install),
    ("resume_after_restart", resume_after_restart),
    ("changed_package_starts_from_zero", changed_package_starts_from_zero),
    ("close_during_player_files_wininet", close_during_player_files_wininet),
    ("close_during_player_files_libcurl", close_during_player_files_libcurl),
    ("close_during_download_wininet", close_during_download_wininet),
    ("close_during_download_libcurl", close_during_download_libcurl),
    ("shutdown_while_the_documents_wait_for_headers", shutdown_while_the_documents_wait_for_headers),
    ("shutdown_while_the_package_waits_for_headers", shutdown_while_the_package_waits_for_headers),
    ("close_while_the_package_is_checked", close_while_the_package_is_checked),
    ("start_again_right_after_the_close", start_again_right_after_the_close),
    ("start_again_right_after_closing_the_download", start_again_right_after_closing_the_download),
] + [(name, _close_while_a_follow_up_is_in_flight(path, marker)) for name, path, marker in FOLLOW_UPS_IN_FLIGHT] + [
    ("behind_a_proxy", behind_a_proxy),
    ("resigning_proxy_is_not_believed", resigning_proxy_is_not_believed),
    ("behind_a_forwarding_proxy_over_tls", behind_a_forwarding_proxy_over_tls),
    ("nginx_over_tls_wininet", lambda run: _install_from_nginx_over_tls(run, wininet=True)),
    ("nginx_over_tls_libcurl_alone", lambda run: _install_from_nginx_over_tls(run, wininet=False)),
    ("offline_then_online", offline_then_online),
]


# A release build (scripts/release.sh runs it through VELTRO_INSTALLER_UNDER_TEST) trusts only the
# package signers of its configuration, never this tree's test signer: the scenarios that need the
# stand-in package installed cannot apply to it. These need no package accepted.
RELEASE_SCENARIOS = [(name, body) for name, body in SCENARIOS if name in (
    "environment_cannot_redirect", "unsigned_package_is_not_run", "close_during_player_files_wininet",
    "close_during_player_files_libcurl", "close_during_download_wininet", "close_during_download_libcurl",
    "shutdown_while_the_documents_wait_for_headers", "shutdown_while_the_package_waits_for_headers")]
RELEASE_SCENARIOS.append(("test_signed_package_is_not_run_by_a_release", test_signed_package_is_not_run_by_a_release))


def stop_display(display_dir):
    try:
        with open(os.path.join(display_dir, "xvfb.pid")) as f:
            os.kill(int(f.read().strip()), signal.SIGTERM)
    except (OSError, ValueError):
        pass
    shutil.rmtree(display_dir, ignore_errors=True)


def main():
    build = os.path.abspath(sys.argv[1])
    release = "--release" in sys.argv[2:]
    wanted = set(a for a in sys.argv[2:] if a != "--release")
    scenarios = SCENARIOS
    if release:
        if not os.environ.get("VELTRO_INSTALLER_UNDER_TEST"):
            sys.exit("run_scenarios: --release needs VELTRO_INSTALLER_UNDER_TEST (the release executable)")
        scenarios = RELEASE_SCENARIOS
        applied = set(name for name, _ in scenarios)
        print("release %s: the scenarios that need the test signer's package installed are left out: %s"
              % (drv.installer_exe(build), ", ".join(n for n, _ in SCENARIOS if n not in applied)), flush=True)
    prefix = os.path.join(build, "scenario-wineprefix")
    os.environ["VELTRO_WINEPREFIX"] = prefix
    # The scenarios type into the installer's window through the X server: on the display the unit
    # tests share, a window of a test running beside them could take the keyboard focus and the key
    # (a Return went to a game window of sim_net once, and the installer never started). Their own
    # display, with their own prefix's desktop on it, keeps their keys theirs.
    display_dir = tempfile.mkdtemp(prefix="veltro-scenario-display-")
    os.environ["DISPLAY"] = subprocess.run([os.path.join(REPO, "scripts", "private_display.sh"), display_dir],
                                           check=True, stdout=subprocess.PIPE, text=True).stdout.strip()
    # A server of this prefix left from an earlier run would still draw on another display.
    subprocess.run([os.path.join(REPO, "tests", "wine", "stop.sh"), prefix])
    subprocess.run([os.path.join(REPO, "tests", "wine", "prefix.sh"), prefix], check=True)
    drv.trust_test_signer(build, prefix)
    drv.trust_test_ca(build, prefix)
    drv.not_a_fixed_drive(prefix)
    passed = failed = 0
    try:
        for name, body in scenarios:
            if wanted and name not in wanted:
                continue
            workdir = tempfile.mkdtemp(prefix="veltro-scenario-")
            run = Run(build, prefix, workdir)
            run.name = name
            t0 = time.monotonic()
            try:
                body(run)
                passed += 1
                print("[ PASSED ] %s (%.1f s)" % (name, time.monotonic() - t0), flush=True)
            except Exception:  # noqa: BLE001 - every failure is reported, the next scenario still runs
                failed += 1
                print("[ FAILED ] %s (%.1f s)" % (name, time.monotonic() - t0), flush=True)
                traceback.print_exc()
                log = run.installer.log_since(0) if run.installer else ""
                print("--- installer log (last lines) ---\n" + "\n".join(log.splitlines()[-40:]), flush=True)
            finally:
                run.close()
                shutil.rmtree(workdir, ignore_errors=True)
    finally:
        subprocess.run([os.path.join(REPO, "tests", "wine", "stop.sh"), prefix])
        stop_display(display_dir)
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
