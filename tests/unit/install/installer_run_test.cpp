// The installer runner against the stand-in package: the outcome seen from outside, the window
// messages it posts, the events of both, and the whole install task.
#include <gtest/gtest.h>

#include "common/text.h"
#include "config/package_signers.h"
#include "model/downloader_model.h"
#include "model/install_player.h"
#include "model/install_player_ipc.h"
#include "model/package_to_run.h"
#include "tests/support/test_support.h"
#include "tests/unit/install/install_test_util.h"
#include "tests/unit/install/recording_event_sink.h"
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
  ASSERT_TRUE(runInstaller(package, params, L"100", 20000));
  ASSERT_TRUE(testing_support::pumpUntil([&] { return !app.messages.empty(); }, 10000));

  EXPECT_EQ(std::vector<UINT>{11125}, app.messages);
  EXPECT_EQ(IpcAction::None, app.actions[0]);
  std::vector<std::wstring> expected = {L"add:install_success", L"track:install_Sucess(100)",
                                        L"add:downloader_full_duration{duration=#}", L"wake"};
  EXPECT_EQ(expected, events.summary());

  // Run from a copy in a folder only administrators can write, which went afterwards; the package in
  // the user-writable folder stays as it was.
  auto lines = install_test::recordedCommandLines(folder + L"\\Veltro.exe");
  ASSERT_EQ(1u, lines.size());
  const std::wstring program = install_test::programOf(lines[0]);
  EXPECT_EQ(common::toUtf8(L"\"" + program + L"\" " + params), lines[0]);
  install_test::expectRanFromAProtectedFolderThatIsGone(program);
  EXPECT_TRUE(utility::ufile::fileExists(package));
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

}  // namespace

// The package runs as administrator with this process's environment, which comes from the user's
// registry (any program of the user can set TEMP, PATH or ComSpec there). A package that unpacks into
// its temporary folder, or starts cmd or a tool through PATH, would then run what the user put there:
// it gets the folder only administrators can write as its temporary folder and the system's own
// folders for the rest. Its other variables (the stand-in's knobs among them) pass unchanged.
TEST_F(InstallerRun, PackageGetsNoFolderOrProgramFromTheUsersEnvironment) {
  const std::wstring userFolder = dir.path() + L"user-writable";
  ASSERT_TRUE(CreateDirectoryW(userFolder.c_str(), nullptr));
  const std::wstring record = dir.file(L"package-env.txt");
  wchar_t windows[MAX_PATH] = {0}, system[MAX_PATH] = {0};
  ASSERT_NE(0u, GetSystemWindowsDirectoryW(windows, MAX_PATH));
  ASSERT_NE(0u, GetSystemDirectoryW(system, MAX_PATH));
  {
    ReplacedEnv temp(L"TEMP", userFolder), tmp(L"TMP", userFolder), comspec(L"ComSpec", userFolder + L"\\cmd.exe");
    ReplacedEnv windir(L"windir", userFolder), root(L"SystemRoot", userFolder), drive(L"SystemDrive", L"Z:");
    ReplacedEnv path(L"PATH", userFolder + L";" + system);
    ScopedEnv knobs(L"VELTRO_FAKE_INSTALL", L"env=" + record);
    ASSERT_TRUE(runInstaller(package, buildInstallerParameters(L"100", L"en", folder, L""), L"100", 20000));
  }
  testing_support::pumpUntil([&] { return !app.messages.empty(); }, 10000);
  const std::string seen = testing_support::readFileBytes(record);
  ASSERT_FALSE(seen.empty()) << "the package recorded nothing";
  auto lines = install_test::recordedCommandLines(folder + L"\\Veltro.exe");
  ASSERT_EQ(1u, lines.size());
  const std::wstring copy = install_test::programOf(lines[0]);
  const std::wstring protectedFolder = utility::ufile::parentDirOf(copy);  // with its trailing "\"
  EXPECT_EQ(protectedFolder.substr(0, protectedFolder.size() - 1), recordedValue(seen, "TEMP"));
  EXPECT_EQ(protectedFolder.substr(0, protectedFolder.size() - 1), recordedValue(seen, "TMP"));
  EXPECT_EQ(protectedFolder, recordedValue(seen, "GetTempPath"));
  EXPECT_EQ(std::wstring(system) + L"\\cmd.exe", recordedValue(seen, "ComSpec"));
  EXPECT_EQ(windows, recordedValue(seen, "windir"));
  EXPECT_EQ(windows, recordedValue(seen, "SystemRoot"));
  EXPECT_EQ(std::wstring(windows).substr(0, 2), recordedValue(seen, "SystemDrive"));
  EXPECT_EQ(std::wstring::npos, recordedValue(seen, "PATH").find(userFolder)) << seen;
  EXPECT_EQ(0u, recordedValue(seen, "PATH").find(system)) << seen;
  install_test::expectRanFromAProtectedFolderThatIsGone(copy);
}

TEST_F(InstallerRun, ErrorArrivesAsMessage11124AndTheRunStillCountsAsEnded) {
  ScopedEnv knobs(L"VELTRO_FAKE_INSTALL", L"error=-3;exit=5");
  EXPECT_TRUE(runInstaller(package, buildInstallerParameters(L"42", L"", folder, L""), L"42", 20000));
  ASSERT_TRUE(testing_support::pumpUntil([&] { return !app.messages.empty(); }, 10000));
  EXPECT_EQ(std::vector<UINT>{11124}, app.messages);
  EXPECT_EQ(IpcAction::ShowInstallErrorBox, app.actions[0]);
  std::vector<std::wstring> expected = {L"add:install_fail{failure_reason=errorcode_-3}",
                                        L"track:install_fail(100)"};
  EXPECT_EQ(expected, events.summary());  // the GA4 label is the model's open id
}

TEST_F(InstallerRun, PackageStillRunningAfterTheWaitIsATimeOut) {
  ScopedEnv knobs(L"VELTRO_FAKE_INSTALL", L"sleep=2500;nopost");
  DWORD start = GetTickCount();
  EXPECT_FALSE(runInstaller(package, buildInstallerParameters(L"100", L"en", folder, L""), L"100", 400));
  EXPECT_LT(GetTickCount() - start, 2000u);
  std::vector<std::wstring> expected = {L"track:install_fail_timeout(100)",
                                        L"add:install_fail{failure_reason=timeout}"};
  EXPECT_EQ(expected, events.summary());
  // The package was left running, so its protected folder stays (until the next restart). Once it has
  // ended, the test removes what would otherwise stay in the prefix.
  auto lines = install_test::recordedCommandLines(folder + L"\\Veltro.exe");
  ASSERT_EQ(1u, lines.size());
  const std::wstring copy = install_test::programOf(lines[0]);
  EXPECT_TRUE(utility::ufile::fileExists(copy));
  Sleep(2600);
  testing_support::removeTree(utility::ufile::parentDirOf(copy));
}

TEST_F(InstallerRun, FolderEndingInASeparatorIsInstalledInto) {
  const std::wstring withSeparator = folder + L"\\";
  EXPECT_TRUE(runInstaller(package, buildInstallerParameters(L"100", L"", withSeparator, L""), L"100", 20000));
  EXPECT_TRUE(utility::ufile::fileExists(withSeparator + L"zozorede.exe"));
  // The package is told the folder without its trailing separator (which would escape the closing quote).
  EXPECT_EQ(folder, readRegString(L"Software\\VeltroTest\\Veltro9", L"InstallDir"));
  testing_support::pumpUntil([&] { return !app.messages.empty(); }, 10000);
}

TEST_F(InstallerRun, MissingPackageIsAPackageError) {
  EXPECT_FALSE(runInstaller(dir.file(L"none.exe"), L"-silence", L"9", 1000));
  std::vector<std::wstring> expected = {L"track:install_fail_packageerror(9)",
                                        L"add:install_fail{failure_reason=package_error_2}"};
  EXPECT_EQ(expected, events.summary());
}

TEST_F(InstallerRun, InstallTaskInstallsWritesTheChannelAndReportsOnce) {
  DownloaderModel* model = DownloaderModel::instance();
  model->installPath = folder;
  model->openId = L"2024";
  model->languageCode = L"en";
  model->googleId = L"";
  model->machineChannel = L"777";
  utility::ufile::makeDir(folder);
  const std::wstring packageInFolder = install_test::copyFixture(L"fake_installer.exe", folder + L"\\", L"Veltro.exe");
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
  auto lines = install_test::recordedCommandLines(packageInFolder);
  ASSERT_EQ(1u, lines.size());
  const std::wstring program = install_test::programOf(lines[0]);
  EXPECT_EQ(common::toUtf8(L"\"" + program + L"\" -silence -downloader -openid=2024 -language=en -path=\"" +
                           folder + L"\""),
            lines[0]);
  install_test::expectRanFromAProtectedFolderThatIsGone(program);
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
  DWORD error = 0;
  model->packageToRun = PackageToRun::copyOf(package, error);
  ASSERT_TRUE(model->packageToRun != nullptr) << error;
  ASSERT_TRUE(model->packageToRun->check(packagesigners::policy()).ok);  // the download's check
  const std::wstring handedOver = model->packageToRun->path();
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
  EXPECT_EQ(handedOver, install_test::programOf(lines[0]));
  install_test::expectRanFromAProtectedFolderThatIsGone(handedOver);
}
