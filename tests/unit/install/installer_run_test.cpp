// The installer runner against the stand-in package: the outcome seen from outside, the window
// messages it posts, the events of both, its environment, and the whole install task.
#include <gtest/gtest.h>

#include <shlobj.h>

#include "common/text.h"
#include "config/package_signers.h"
#include "model/downloader_model.h"
#include "model/install_player.h"
#include "model/install_player_ipc.h"
#include "model/package_to_run.h"
#include "tests/support/test_support.h"
#include "tests/unit/install/install_test_util.h"
#include "tests/unit/install/recording_event_sink.h"
#include "tests/support/host_links.h"
#include "tests/support/package_folders.h"
#include "utility/ufile.h"
#include "utility/ui_dispatcher.h"
#include "utility/window_ipc.h"

using install_test::ScopedEnv;

namespace {

// The application's side of the IPC window: the message handling plus what it asked the windows to do.
struct AppReceiver : utility::IWindowIPCHandle {
  LRESULT onHandleWindowIPC(UINT msg, WPARAM wParam, LPARAM lParam) override {
    messages.push_back(msg);
    actions.push_back(handleWindowIpcMessage(msg, wParam, lParam));
    return 0;
  }
  std::vector<UINT> messages;
  std::vector<IpcAction> actions;
};

std::wstring readRegString(const std::wstring& key, const wchar_t* name) {
  wchar_t buffer[1024] = {0};
  DWORD size = sizeof(buffer) - sizeof(wchar_t);
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
    return L"";
  return buffer;
}

class InstallerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    UiDispatcher::instance();
    DownloaderModel::instance()->openId = L"100";
    ASSERT_TRUE(ipc.create(utility::kWindowIpcClassName, &app));
    folder = dir.path() + L"Emu Folder";
    package = install_test::copyFixture(L"fake_installer.exe", dir.path(), L"Veltro.exe");
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VeltroTest"); }
  // The package as the download hands it over, checked and held.
  std::unique_ptr<PackageToRun> handedOver() { return install_test::checkedPackage(package); }
  // Runs the model's install task to its end; the results it reported (none when it did not end).
  std::vector<bool> runInstallTask(DownloaderModel* model) {
    std::vector<bool> results;
    model->onInstallFinished = [&](bool ok) { results.push_back(ok); };
    model->startInstallTask();
    testing_support::pumpUntil([&] { return !results.empty() && !model->installThread.isRunning(); }, 30000);
    model->onInstallFinished = nullptr;
    return results;
  }
  void expectRanFromAPackageFolderThatIsGone(const std::wstring& program) {
    testing_support::expectRanFromAPackageFolderThatIsGone(program, packages.parent());
  }
  testing_support::PrivatePackageParent packages;
  testing_support::TempDir dir;
  // The stand-in writes its folder under a key of its own, never under the product's keys.
  ScopedEnv regKey{L"VELTRO_FAKE_REGKEY", L"Software\\VeltroTest\\Veltro9"};
  AppReceiver app;
  utility::WindowIPC ipc;
  install_test::RecordingEventSink events;
  std::wstring folder, package;
};

}  // namespace

TEST_F(InstallerRun, SuccessArrivesAsMessage11125) {
  const std::wstring params = buildInstallerParameters(L"100", L"en", folder, L"");
  DownloaderModel::instance()->installStartTick = GetTickCount();
  std::unique_ptr<PackageToRun> held = handedOver();
  ASSERT_TRUE(held != nullptr);
  ASSERT_TRUE(runInstaller(*held, params, L"100", 20000));
  held.reset();
  ASSERT_TRUE(testing_support::pumpUntil([&] { return !app.messages.empty(); }, 10000));

  EXPECT_EQ(std::vector<UINT>{11125}, app.messages);
  EXPECT_EQ(IpcAction::None, app.actions[0]);
  std::vector<std::wstring> expected = {L"add:install_success", L"track:install_Sucess(100)",
                                        L"add:downloader_full_duration{duration=#}", L"wake"};
  EXPECT_EQ(expected, events.summary());

  // Run from its package folder, which only administrators can write and which went with it.
  auto lines = install_test::recordedCommandLines(folder + L"\\Veltro.exe");
  ASSERT_EQ(1u, lines.size());
  const std::wstring program = install_test::programOf(lines[0]);
  EXPECT_EQ(common::toUtf8(L"\"" + program + L"\" " + params), lines[0]);
  expectRanFromAPackageFolderThatIsGone(program);
  EXPECT_TRUE(utility::ufile::fileExists(folder + L"\\zozorede.exe"));
  EXPECT_TRUE(utility::ufile::fileExists(folder + L"\\vedovured.exe"));
  EXPECT_TRUE(utility::ufile::fileExists(folder + L"\\vms\\config\\corvanes.config"));
  EXPECT_EQ(folder, readRegString(L"Software\\VeltroTest\\Veltro9", L"InstallDir"));
}

namespace {

// Sets a variable and puts its earlier value back afterwards (the test process needs its own again).
class ReplacedEnv {
 public:
  ReplacedEnv(const wchar_t* name, const std::wstring& value) : name_(name) {
    wchar_t old[32768];
    const DWORD n = GetEnvironmentVariableW(name, old, 32768);
    had_ = n > 0 && n < 32768;
    if (had_) old_.assign(old, n);
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~ReplacedEnv() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }
  ReplacedEnv(const ReplacedEnv&) = delete;
  ReplacedEnv& operator=(const ReplacedEnv&) = delete;

 private:
  const wchar_t* name_;
  bool had_ = false;
  std::wstring old_;
};

std::wstring recordedValue(const std::string& record, const std::string& name) {
  const std::string key = "\n" + name + "=";
  const std::string text = "\n" + record;
  const size_t at = text.find(key);
  if (at == std::string::npos) return L"(missing)";
  const size_t end = text.find('\n', at + key.size());
  return common::fromUtf8(text.substr(at + key.size(), end - at - key.size()));
}

// Names the recorded environment holds ("NAME=value" lines).
std::vector<std::string> recordedNames(const std::string& record) {
  std::vector<std::string> names;
  size_t pos = 0;
  while (pos < record.size()) {
    size_t end = record.find('\n', pos);
    if (end == std::string::npos) end = record.size();
    const std::string line = record.substr(pos, end - pos);
    const size_t eq = line.find('=', 1);
    if (eq != std::string::npos) names.push_back(line.substr(0, eq));
    pos = end + 1;
  }
  return names;
}

bool sameName(const std::string& a, const char* b) { return _stricmp(a.c_str(), b) == 0; }

}  // namespace

// The package runs as administrator, and this process's environment comes from the user's registry:
// any program of the user can set a temporary folder, PATH or ComSpec there (the package would unpack
// into, or start programs from, folders the user can write), a profiler or start-up hook that .NET
// loads into the package, a module path or JVM options, a compatibility layer, or the shared folders
// pointed into the user's profile. The package gets none of it: an environment of the system's values
// and the user's profile folders as the system records them, its temporary folder its own.
TEST_F(InstallerRun, PackageGetsNothingOfTheUsersEnvironment) {
  const std::wstring userFolder = dir.path() + L"user-writable";
  ASSERT_TRUE(CreateDirectoryW(userFolder.c_str(), nullptr));
  const std::wstring record = dir.file(L"package-env.txt");
  wchar_t windows[MAX_PATH] = {0}, system[MAX_PATH] = {0}, profile[MAX_PATH] = {0}, commonData[MAX_PATH] = {0};
  ASSERT_NE(0u, GetSystemWindowsDirectoryW(windows, MAX_PATH));
  ASSERT_NE(0u, GetSystemDirectoryW(system, MAX_PATH));
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, profile)));
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, commonData)));
  // Planted as a user's program would (HKCU\Environment reaches the elevated process).
  const struct {
    const wchar_t* name;
    std::wstring value;
  } planted[] = {
      {L"TEMP", userFolder},
      {L"TMP", userFolder},
      {L"ComSpec", userFolder + L"\\cmd.exe"},
      {L"windir", userFolder},
      {L"SystemRoot", userFolder},
      {L"SystemDrive", L"Z:"},
      {L"PATH", userFolder + L";" + system},
      {L"PATHEXT", L".EXE;.PWN"},
      {L"COR_ENABLE_PROFILING", L"1"},
      {L"COR_PROFILER", L"{01234567-89ab-cdef-0123-456789abcdef}"},
      {L"COR_PROFILER_PATH", userFolder + L"\\profiler.dll"},
      {L"DOTNET_STARTUP_HOOKS", userFolder + L"\\hook.dll"},
      {L"PSModulePath", userFolder},
      {L"JAVA_TOOL_OPTIONS", L"-javaagent:" + userFolder + L"\\agent.jar"},
      {L"__COMPAT_LAYER", L"RunAsInvoker"},
      {L"ProgramData", userFolder},
      {L"ALLUSERSPROFILE", userFolder},
      {L"ProgramFiles", userFolder},
      {L"CommonProgramFiles", userFolder},
      {L"USERPROFILE", userFolder},
      {L"APPDATA", userFolder},
      {L"LOCALAPPDATA", userFolder},
      {L"PLANTED_BY_THE_USER", L"1"},
  };
  {
    std::vector<std::unique_ptr<ReplacedEnv>> replaced;
    for (const auto& p : planted)
      replaced.emplace_back(new ReplacedEnv(p.name, p.value));
    ScopedEnv knobs(L"VELTRO_FAKE_INSTALL", L"env=" + record);
    std::unique_ptr<PackageToRun> held = handedOver();
    ASSERT_TRUE(held != nullptr);
    ASSERT_TRUE(runInstaller(*held, buildInstallerParameters(L"100", L"en", folder, L""), L"100", 20000));
  }
  testing_support::pumpUntil([&] { return !app.messages.empty(); }, 10000);
  const std::string seen = testing_support::readFileBytes(record);
  ASSERT_FALSE(seen.empty()) << "the package recorded nothing";
  auto lines = install_test::recordedCommandLines(folder + L"\\Veltro.exe");
  ASSERT_EQ(1u, lines.size());
  const std::wstring program = install_test::programOf(lines[0]);
  const std::wstring packageFolder = utility::ufile::parentDirOf(program);  // with its trailing "\"
  EXPECT_EQ(packageFolder.substr(0, packageFolder.size() - 1), recordedValue(seen, "TEMP"));
  EXPECT_EQ(packageFolder.substr(0, packageFolder.size() - 1), recordedValue(seen, "TMP"));
  EXPECT_EQ(packageFolder, recordedValue(seen, "GetTempPath"));
  EXPECT_EQ(std::wstring(system) + L"\\cmd.exe", recordedValue(seen, "ComSpec"));
  EXPECT_EQ(windows, recordedValue(seen, "windir"));
  EXPECT_EQ(windows, recordedValue(seen, "SystemRoot"));
  EXPECT_EQ(std::wstring(windows).substr(0, 2), recordedValue(seen, "SystemDrive"));
  EXPECT_EQ(0u, recordedValue(seen, "PATH").find(system)) << seen;
  EXPECT_EQ(L".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC", recordedValue(seen, "PATHEXT"));
  EXPECT_EQ(commonData, recordedValue(seen, "ProgramData"));
  EXPECT_EQ(profile, recordedValue(seen, "USERPROFILE"));
  EXPECT_EQ(std::wstring(profile) + L"\\AppData\\Roaming", recordedValue(seen, "APPDATA"));
  // No value names the user's folder, and no planted variable the allow-list does not have is there.
  EXPECT_EQ(std::string::npos, seen.find(common::toUtf8(userFolder))) << seen;
  const char* const notListed[] = {"COR_ENABLE_PROFILING", "COR_PROFILER", "COR_PROFILER_PATH", "DOTNET_STARTUP_HOOKS",
                                   "PSModulePath", "JAVA_TOOL_OPTIONS", "__COMPAT_LAYER", "PLANTED_BY_THE_USER"};
  for (const std::string& name : recordedNames(seen))
    for (const char* gone : notListed) EXPECT_FALSE(sameName(name, gone)) << name;
  expectRanFromAPackageFolderThatIsGone(program);
}

TEST_F(InstallerRun, ErrorArrivesAsMessage11124AndTheRunStillCountsAsEnded) {
  ScopedEnv knobs(L"VELTRO_FAKE_INSTALL", L"error=-3;exit=5");
  std::unique_ptr<PackageToRun> held = handedOver();
  ASSERT_TRUE(held != nullptr);
  EXPECT_TRUE(runInstaller(*held, buildInstallerParameters(L"42", L"", folder, L""), L"42", 20000));
  ASSERT_TRUE(testing_support::pumpUntil([&] { return !app.messages.empty(); }, 10000));
  EXPECT_EQ(std::vector<UINT>{11124}, app.messages);
  EXPECT_EQ(IpcAction::ShowInstallErrorBox, app.actions[0]);
  std::vector<std::wstring> expected = {L"add:install_fail{failure_reason=errorcode_-3}",
                                        L"track:install_fail(100)"};
  EXPECT_EQ(expected, events.summary());  // the GA4 label is the model's open id
}

TEST_F(InstallerRun, PackageStillRunningAfterTheWaitIsATimeOut) {
  ScopedEnv knobs(L"VELTRO_FAKE_INSTALL", L"sleep=2500;nopost");
  std::unique_ptr<PackageToRun> held = handedOver();
  ASSERT_TRUE(held != nullptr);
  DWORD start = GetTickCount();
  EXPECT_FALSE(runInstaller(*held, buildInstallerParameters(L"100", L"en", folder, L""), L"100", 400));
  EXPECT_LT(GetTickCount() - start, 2000u);
  std::vector<std::wstring> expected = {L"track:install_fail_timeout(100)",
                                        L"add:install_fail{failure_reason=timeout}"};
  EXPECT_EQ(expected, events.summary());
  // The package was left running, so its folder stays (until the next restart, or the next download,
  // which removes what earlier runs left). The wait above ended before the package had to do anything,
  // so on a busy machine its record of the command line may come later.
  std::vector<std::string> lines;
  testing_support::pumpUntil(
      [&] { return !(lines = install_test::recordedCommandLines(folder + L"\\Veltro.exe")).empty(); }, 10000);
  ASSERT_EQ(1u, lines.size());
  const std::wstring program = install_test::programOf(lines[0]);
  held.reset();
  EXPECT_TRUE(utility::ufile::fileExists(program));
  Sleep(2600);
}

TEST_F(InstallerRun, FolderEndingInASeparatorIsInstalledInto) {
  const std::wstring withSeparator = folder + L"\\";
  std::unique_ptr<PackageToRun> held = handedOver();
  ASSERT_TRUE(held != nullptr);
  EXPECT_TRUE(runInstaller(*held, buildInstallerParameters(L"100", L"", withSeparator, L""), L"100", 20000));
  EXPECT_TRUE(utility::ufile::fileExists(withSeparator + L"zozorede.exe"));
  // The package is told the folder without its trailing separator (which would escape the closing quote).
  EXPECT_EQ(folder, readRegString(L"Software\\VeltroTest\\Veltro9", L"InstallDir"));
  testing_support::pumpUntil([&] { return !app.messages.empty(); }, 10000);
}

// Only the package the download checked and handed over is ever started: without one the install task
// fails as for a missing package, and a program waiting in the install folder under the package's
// name is not run.
TEST_F(InstallerRun, InstallTaskWithoutAHandedOverPackageStartsNothing) {
  DownloaderModel* model = DownloaderModel::instance();
  model->installPath = folder;
  model->openId = L"2024";
  utility::ufile::makeDir(folder);
  const std::wstring planted = install_test::copyFixture(L"fake_installer.exe", folder + L"\\", L"Veltro.exe");
  EXPECT_EQ(std::vector<bool>{false}, runInstallTask(model));
  std::vector<std::wstring> expected = {L"track:download_installPlayerNotExit(2024_1)",
                                        L"track:install_fail_packageerror(2024)",
                                        L"add:install_fail{failure_reason=package_error_2}"};
  EXPECT_EQ(expected, events.summary());
  EXPECT_TRUE(install_test::recordedCommandLines(planted).empty());
}

// The install folder is the user's (or their registry's) choice and often lies where users can make
// folders: a link put in its place, or in place of a folder above it, after it was chosen would lead
// the elevated package's writes into a folder only administrators can write. The package is not
// started then, and nothing is written where the link leads.
TEST_F(InstallerRun, InstallTaskRefusesAnInstallFolderThatLeadsElsewhere) {
  testing_support::TempDir outside;
  struct Case {
    const char* what;
    std::wstring link, installPath;
  } cases[] = {
      {"the folder itself", dir.file(L"Linked"), dir.file(L"Linked")},
      {"a folder above it", dir.file(L"Veltro"), dir.file(L"Veltro\\Veltro9\\")},
  };
  DownloaderModel* model = DownloaderModel::instance();
  model->openId = L"2024";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::PlantedLink link(c.link, outside.path(), true);
    ASSERT_TRUE(link.made());
    model->installPath = c.installPath;
    model->packageToRun = handedOver();
    ASSERT_TRUE(model->packageToRun != nullptr);
    EXPECT_EQ(std::vector<bool>{false}, runInstallTask(model));
    EXPECT_EQ((std::vector<std::wstring>{L"track:install_fail_other(2024)",
                                         L"add:install_fail{failure_reason=install_folder_refused}"}),
              events.summary());
    EXPECT_TRUE(testing_support::filesUnder(outside.path()).empty()) << "written where the link leads";
    EXPECT_TRUE(testing_support::filesUnder(packages.parent()).empty()) << "the package stayed";
    events.clear();
  }
}

// The check right before the package starts is not enough on its own: the package writes for minutes,
// and a user who can rename the install folder or a folder above it (one made on a drive root, where
// users may change what an administrator made) could move it aside and put a link in its place
// meanwhile. While the package runs none of them can be renamed; once the task is over they can.
TEST_F(InstallerRun, InstallTaskHoldsTheInstallFolderAndThoseAboveItWhileThePackageRuns) {
  const std::wstring above = dir.file(L"Veltro");
  const std::wstring installPath = above + L"\\Veltro9";
  const std::wstring running = dir.file(L"package-runs");
  ASSERT_TRUE(testing_support::writeFileBytes(running, "1"));
  ScopedEnv knobs(L"VELTRO_FAKE_INSTALL", L"waitwhile=" + running);
  DownloaderModel* model = DownloaderModel::instance();
  model->installPath = installPath;
  model->openId = L"2024";
  model->packageToRun = handedOver();
  ASSERT_TRUE(model->packageToRun != nullptr);
  std::vector<bool> results;
  model->onInstallFinished = [&](bool ok) { results.push_back(ok); };
  setInstallerWaitMs(30000);
  model->startInstallTask();
  const bool started = testing_support::pumpUntil(
      [&] { return !install_test::recordedCommandLines(installPath + L"\\Veltro.exe").empty(); }, 20000);
  // Moved back at once when the move worked, so that the package goes on where it was told to.
  auto movable = [](const std::wstring& folder) {
    if (!MoveFileW(folder.c_str(), (folder + L"-aside").c_str())) return false;
    MoveFileW((folder + L"-aside").c_str(), folder.c_str());
    return true;
  };
  const bool installFolderMovedWhileRunning = started && movable(installPath);
  const bool aboveMovedWhileRunning = started && movable(above);
  DeleteFileW(running.c_str());
  const bool finished =
      testing_support::pumpUntil([&] { return !results.empty() && !model->installThread.isRunning(); }, 30000);
  setInstallerWaitMs(kInstallerWaitMs);
  model->onInstallFinished = nullptr;
  ASSERT_TRUE(started) << "the package did not start";
  ASSERT_TRUE(finished);
  EXPECT_FALSE(installFolderMovedWhileRunning);
  EXPECT_FALSE(aboveMovedWhileRunning);
  EXPECT_EQ(std::vector<bool>{true}, results);
  EXPECT_TRUE(movable(above)) << "still held after the task";
  testing_support::pumpUntil([&] { return !app.messages.empty(); }, 10000);
}

TEST_F(InstallerRun, InstallTaskInstallsWritesTheChannelAndReportsOnce) {
  DownloaderModel* model = DownloaderModel::instance();
  model->installPath = folder;
  model->openId = L"2024";
  model->languageCode = L"en";
  model->googleId = L"";
  model->machineChannel = L"777";
  model->packageToRun = handedOver();
  ASSERT_TRUE(model->packageToRun != nullptr);
  std::vector<bool> results;
  model->onInstallFinished = [&](bool ok) { results.push_back(ok); };
  setInstallerWaitMs(20000);

  model->startInstallTask();
  ASSERT_TRUE(testing_support::pumpUntil([&] { return !results.empty() && !model->installThread.isRunning(); }, 30000));
  testing_support::pumpFor(100);
  setInstallerWaitMs(kInstallerWaitMs);
  model->onInstallFinished = nullptr;

  EXPECT_EQ(std::vector<bool>{true}, results);
  EXPECT_EQ(std::vector<UINT>{11125}, app.messages);
  auto lines = install_test::recordedCommandLines(folder + L"\\Veltro.exe");
  ASSERT_EQ(1u, lines.size());
  const std::wstring program = install_test::programOf(lines[0]);
  EXPECT_EQ(common::toUtf8(L"\"" + program + L"\" -silence -downloader -openid=2024 -language=en -path=\"" +
                           folder + L"\""),
            lines[0]);
  expectRanFromAPackageFolderThatIsGone(program);
  const std::string config = testing_support::readFileBytes(folder + L"\\vms\\config\\corvanes.config");
  EXPECT_NE(std::string::npos, config.find("\n    \"channelOpenId\": \"777\",\n")) << config;
  EXPECT_TRUE(utility::ufile::fileExists(folder + L"\\data\\"));
}

namespace {

// A sink that fails as an allocation would when memory runs out.
struct ThrowingSink : install_test::RecordingEventSink {
  void trackEvent(const std::wstring&, const std::wstring&) override { throw std::bad_alloc(); }
};

}  // namespace

// Whatever ends the install task early (here an exception from its first event, as running out of
// memory over a planted file once did), the window gets its one result: a failed install, instead of
// waiting on its install page for ever.
TEST_F(InstallerRun, InstallTaskThatFailsByAnExceptionStillReportsOnce) {
  ThrowingSink throwing;
  DownloaderModel* model = DownloaderModel::instance();
  model->installPath = folder;  // holds no package: the task raises its "not there" event first
  model->openId = L"2024";
  std::vector<bool> results;
  model->onInstallFinished = [&](bool ok) { results.push_back(ok); };
  model->startInstallTask();
  const bool finished =
      testing_support::pumpUntil([&] { return !results.empty() && !model->installThread.isRunning(); }, 30000);
  testing_support::pumpFor(100);
  model->onInstallFinished = nullptr;
  ASSERT_TRUE(finished);
  EXPECT_EQ(std::vector<bool>{false}, results);
}

TEST_F(InstallerRun, InstallTaskStartsTheCopyTheDownloadCheckedWithoutCheckingItAgain) {
  DownloaderModel* model = DownloaderModel::instance();
  model->installPath = folder;
  model->openId = L"2024";
  model->languageCode = L"en";
  model->packageToRun = handedOver();  // checked as the download checks it
  ASSERT_TRUE(model->packageToRun != nullptr);
  const std::wstring handedOverPath = model->packageToRun->path();
  // Signers that would refuse the stand-in: a second check would stop the install.
  packagesigners::overrideForTest("0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF");
  std::vector<bool> results;
  model->onInstallFinished = [&](bool ok) { results.push_back(ok); };
  setInstallerWaitMs(20000);

  model->startInstallTask();
  const bool finished =
      testing_support::pumpUntil([&] { return !results.empty() && !model->installThread.isRunning(); }, 30000);
  packagesigners::overrideForTest("");
  setInstallerWaitMs(kInstallerWaitMs);
  model->onInstallFinished = nullptr;
  ASSERT_TRUE(finished);
  testing_support::pumpUntil([&] { return !app.messages.empty(); }, 10000);

  EXPECT_EQ(std::vector<bool>{true}, results);
  EXPECT_TRUE(model->packageToRun == nullptr);
  auto lines = install_test::recordedCommandLines(folder + L"\\Veltro.exe");
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(handedOverPath, install_test::programOf(lines[0]));
  expectRanFromAPackageFolderThatIsGone(handedOverPath);
}
