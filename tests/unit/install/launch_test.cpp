// Unelevated launch and process queries: the decisions as tables, the Win32 parts once under Wine.
#include "utility/launch.h"

#include <gtest/gtest.h>

#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "tests/unit/install/install_test_util.h"
#include "utility/ufile.h"
#include "utility/usystem.h"

using namespace utility::launch;

TEST(LaunchDecisions, CommandLineKeepsTheBlankEvenWithoutArguments) {
  EXPECT_EQ(L"\"D:\\Emu\\zozorede.exe\" ", unelevatedCommandLine(L"D:\\Emu\\zozorede.exe", L""));
  EXPECT_EQ(L"\"D:\\Emu\\zozorede.exe\" package=a.b",
            unelevatedCommandLine(L"D:\\Emu\\zozorede.exe", L"package=a.b"));
}

TEST(LaunchDecisions, ShellProcessIsMatchedExactly) {
  struct Case {
    const wchar_t* path;
    bool match;
  } cases[] = {
      {L"C:\\Windows\\explorer.exe", true},
      {L"explorer.exe", true},  // only the snapshot name was known
      {L"C:\\Windows\\Explorer.exe", false},
      {L"C:\\WINDOWS\\explorer.exe", false},
      {L"D:\\Windows\\explorer.exe", false},
      {L"Explorer.EXE", false},
      {L"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.match, isShellProcessPath(c.path, L"C:\\Windows\\explorer.exe")) << c.path;
}

TEST(LaunchDecisions, VersionsBeforeWindows8UseTheShell) {
  struct Case {
    DWORD major, minor;
    bool before;
  } cases[] = {{5, 1, true}, {6, 0, true}, {6, 1, true}, {6, 2, false}, {6, 3, false}, {10, 0, false}};
  for (const auto& c : cases) EXPECT_EQ(c.before, isBeforeWindows8(c.major, c.minor)) << c.major << "." << c.minor;
}

TEST(LaunchProcesses, ListAndImagePathSeeThisProcess) {
  wchar_t self[MAX_PATH] = {0};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  auto all = listProcesses();
  std::wstring name = utility::ufile::fileNameOf(self, true);
  ASSERT_TRUE(all.count(name)) << name;
  EXPECT_EQ(std::wstring(self), getProcessImagePath(GetCurrentProcessId()));
  EXPECT_EQ(L"", getProcessImagePath(0xFFFFFFF0));
}

TEST(LaunchProcesses, OverlongCommandLineIsRefused) {
  EXPECT_EQ(-1, runWithoutAdmin(L"C:\\x.exe", std::wstring(1100, L'a')));
}

// Reports what this system does with the shell token; under Wine the shell token and
// CreateProcessWithTokenW may or may not be available, so both ends are accepted and printed.
TEST(LaunchProcesses, RunWithoutAdminStartsTheProgramOrFailsCleanly) {
  testing_support::TempDir dir;
  std::wstring tool = install_test::copyFixture(L"zozorede.exe", dir.path(), L"zozorede.exe");
  HANDLE token = getShellToken();
  printf("shell token: %s\n", token ? "found" : "none");
  if (token) CloseHandle(token);
  int rc = runWithoutAdmin(tool, L"package=demo");
  DWORD err = GetLastError();
  printf("runWithoutAdmin: %d (last error %lu)\n", rc, static_cast<unsigned long>(err));
  if (rc == 0) {
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !install_test::recordedCommandLines(tool).empty(); }, 20000));
    auto lines = install_test::recordedCommandLines(tool);
    EXPECT_NE(std::string::npos, lines[0].find("zozorede.exe\" package=demo"));
  } else {
    EXPECT_EQ(-1, rc);
  }
}

// Links from server documents: anything but a web address must start nothing, even when it names a
// program that exists (a local path, its file: URL, the same file through a "\\?\" or UNC-style path).
TEST(OpenUrl, NonWebAddressesOpenNothing) {
  testing_support::TempDir dir;
  const std::wstring tool = install_test::copyFixture(L"zozorede.exe", dir.path(), L"opened.exe");
  const std::wstring record = dir.path() + L"opened_cmdline.txt";
  std::wstring fileUrl = L"file:///" + tool;
  for (wchar_t& c : fileUrl)
    if (c == L'\\') c = L'/';
  const std::wstring addresses[] = {tool, fileUrl, L"\\\\?\\" + tool, L"\\\\localhost\\C$\\" + tool.substr(3),
                                    L"javascript:alert(1)"};
  testing_support::LogCapture log(true);
  for (const std::wstring& address : addresses)
    EXPECT_FALSE(utility::usystem::openUrl(address)) << testing::PrintToString(address);
  Sleep(1500);  // a started program would have written its record by now
  EXPECT_FALSE(utility::ufile::fileExists(record));
  EXPECT_EQ(sizeof(addresses) / sizeof(addresses[0]),
            log.countOf(L"utility::usystem::openUrl: not opened, not an http or https address"));
}

TEST(OpenUrl, BrowserGetsTheAddressAsOneArgument) {
  EXPECT_EQ(L"url.dll,FileProtocolHandler https://example.com/a?b=1",
            utility::usystem::browserLaunchArguments(L"https://example.com/a?b=1"));
}
