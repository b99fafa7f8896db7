// Starting programs as the desktop user: the shell lookup and the launch decisions against a recorded
// system (tables), the Windows side once under Wine, whose test prefix has a shell window owned by the
// Windows folder's explorer.exe (tests/fixtures/desktop_anchor.cpp).
#include "utility/launch.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "common/text.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "tests/unit/install/install_test_util.h"
#include "utility/process_tree.h"
#include "utility/ufile.h"
#include "utility/usystem.h"

using namespace utility::launch;

namespace {

const wchar_t kWindows[] = L"C:\\Windows";
const wchar_t kShell[] = L"C:\\Windows\\explorer.exe";
HWND const kShellWindow = reinterpret_cast<HWND>(0x10020);

// A system given as a table; every start is recorded instead of made.
class TableSystem : public System {
 public:
  bool elevation = true;
  HWND window = kShellWindow;
  DWORD windowOwner = 0;
  std::map<DWORD, std::wstring> images;  // pid -> image path
  bool tokenUsable = true;
  std::vector<std::wstring> calls;  // "token <pid> <program>", "plain <program>"

  bool hasElevation() override { return elevation; }
  std::wstring windowsFolder() override { return kWindows; }
  HWND shellWindow() override { return window; }
  DWORD windowProcess(HWND w) override { return w == window ? windowOwner : 0; }
  std::wstring processImage(DWORD pid) override {
    auto it = images.find(pid);
    return it == images.end() ? std::wstring() : it->second;
  }
  bool startWithTokenOf(const Shell& shell, const Request& request, Started& out) override {
    calls.push_back(L"token " + std::to_wstring(shell.pid) + L" " + request.program + L" in " + request.currentDir);
    if (!tokenUsable) out.error = ERROR_ACCESS_DENIED;
    return tokenUsable;
  }
  bool startPlain(const Request& request, Started&) override {
    calls.push_back(L"plain " + request.program + L" in " + request.currentDir);
    return true;
  }
};

Request request(const std::wstring& program, const std::wstring& args = L"") {
  Request r;
  r.program = program;
  r.commandLine = unelevatedCommandLine(program, args);
  return r;
}

}  // namespace

TEST(LaunchDecisions, FullPathsFoldersAndTheShellImage) {
  struct PathCase {
    const wchar_t* path;
    bool full;
    const wchar_t* folder;
  } paths[] = {
      {L"C:\\Windows\\system32\\rundll32.exe", true, L"C:\\Windows\\system32"},
      {L"D:\\Veltro\\Veltro9\\\\zozorede.exe", true, L"D:\\Veltro\\Veltro9\\"},
      {L"C:\\x.exe", true, L"C:\\"},
      {L"\\\\server\\share\\x.exe", true, L"\\\\server\\share"},
      {L"taskkill", false, L""},
      {L"taskkill.exe", false, L""},
      {L"iexplore.exe", false, L""},
      {L"bin\\tool.exe", false, L"bin"},
      {L"\\Windows\\x.exe", false, L"\\Windows"},
      {L"C:x.exe", false, L""},
      {L"\\\\\\x.exe", false, L"\\\\"},
      {L"", false, L""},
  };
  for (const auto& c : paths) {
    EXPECT_EQ(c.full, isFullPath(c.path)) << c.path;
    EXPECT_EQ(c.folder, folderOf(c.path)) << c.path;
  }
  struct ImageCase {
    const wchar_t* image;
    bool shell;
  } images[] = {
      {L"C:\\Windows\\explorer.exe", true},
      {L"C:\\WINDOWS\\Explorer.EXE", true},  // the file system ignores letter case
      {L"explorer.exe", false},              // a bare name proves nothing
      {L"C:\\Windows\\System32\\explorer.exe", false},
      {L"C:\\Users\\me\\Downloads\\explorer.exe", false},
      {L"D:\\Windows\\explorer.exe", false},
      {L"C:\\Windows\\explorer.exe.exe", false},
      {L"C:\\Windows\\explorer", false},
      {L"", false},
  };
  for (const auto& c : images) EXPECT_EQ(c.shell, isShellImage(c.image, L"C:\\Windows")) << c.image;
  EXPECT_TRUE(isShellImage(L"C:\\Windows\\explorer.exe", L"C:\\Windows\\"));
  EXPECT_FALSE(isShellImage(L"\\explorer.exe", L""));
  EXPECT_EQ(L"\"D:\\Emu\\zozorede.exe\" ", unelevatedCommandLine(L"D:\\Emu\\zozorede.exe", L""));
}

// The shell is the process that owns the shell window, and only when it runs the Windows folder's
// explorer.exe: another process named explorer.exe (one a user started from Downloads, say) is never
// chosen, whether or not it owns the window.
TEST(LaunchDecisions, TheShellIsFoundThroughItsWindow) {
  struct Case {
    const char* what;
    HWND window;
    DWORD owner;
    std::map<DWORD, std::wstring> images;
    DWORD chosen;
  } cases[] = {
      {"shell window of the Windows folder's explorer", kShellWindow, 40, {{40, kShell}, {41, L"C:\\x\\explorer.exe"}}, 40},
      {"no shell window, an explorer.exe runs", nullptr, 0, {{40, kShell}, {41, L"C:\\Users\\me\\explorer.exe"}}, 0},
      {"window owned by a planted explorer.exe", kShellWindow, 41, {{40, kShell}, {41, L"C:\\Users\\me\\explorer.exe"}}, 0},
      {"window owned by another shell", kShellWindow, 42, {{40, kShell}, {42, L"C:\\Program Files\\Shell\\shell.exe"}}, 0},
      {"owner's image unreadable", kShellWindow, 43, {{40, kShell}}, 0},
      {"window without a process", kShellWindow, 0, {{40, kShell}}, 0},
  };
  for (const auto& c : cases) {
    TableSystem system;
    system.window = c.window;
    system.windowOwner = c.owner;
    system.images = c.images;
    Shell shell = findShell(system);
    EXPECT_EQ(c.chosen, shell.pid) << c.what;
    EXPECT_EQ(c.chosen == 0, !shell.reason.empty()) << c.what;
    Started started = startAsUser(request(L"D:\\Emu\\zozorede.exe"), system);
    EXPECT_EQ(c.chosen != 0, static_cast<bool>(started)) << c.what;
    if (c.chosen) {
      EXPECT_EQ(Route::ShellToken, started.route) << c.what;
      EXPECT_EQ(std::vector<std::wstring>{L"token 40 D:\\Emu\\zozorede.exe in D:\\Emu"}, system.calls) << c.what;
    } else {
      EXPECT_TRUE(system.calls.empty()) << c.what;  // no start at all, least of all an elevated one
    }
  }
}

TEST(LaunchDecisions, NothingStartsElevatedInstead) {
  TableSystem system;
  system.windowOwner = 40;
  system.images = {{40, kShell}};

  system.tokenUsable = false;  // the shell's token cannot be taken or used
  Started started = startAsUser(request(L"D:\\Emu\\zozorede.exe"), system);
  EXPECT_FALSE(started);
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), started.error);
  EXPECT_EQ(std::vector<std::wstring>{L"token 40 D:\\Emu\\zozorede.exe in D:\\Emu"}, system.calls);

  system.tokenUsable = true;
  system.calls.clear();
  for (const wchar_t* bare : {L"taskkill", L"iexplore.exe", L"zozorede.exe"}) {
    Started refused = startAsUser(request(bare), system);
    EXPECT_FALSE(refused) << bare;
    EXPECT_EQ(static_cast<DWORD>(ERROR_BAD_PATHNAME), refused.error) << bare;
  }
  Started overlong = startAsUser(request(L"D:\\Emu\\zozorede.exe", std::wstring(kMaxCommandLine, L'a')), system);
  EXPECT_FALSE(overlong);
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), overlong.error);
  EXPECT_TRUE(system.calls.empty());

  // Without elevation (XP) the own token is the user's: the plain start, in the program's folder.
  system.elevation = false;
  Request explicitFolder = request(L"C:\\Windows\\system32\\rundll32.exe");
  explicitFolder.currentDir = L"C:\\Windows\\system32";
  EXPECT_EQ(Route::OwnToken, startAsUser(request(L"D:\\Emu\\zozorede.exe"), system).route);
  EXPECT_EQ(Route::OwnToken, startAsUser(explicitFolder, system).route);
  EXPECT_EQ((std::vector<std::wstring>{L"plain D:\\Emu\\zozorede.exe in D:\\Emu",
                                       L"plain C:\\Windows\\system32\\rundll32.exe in C:\\Windows\\system32"}),
            system.calls);
}

// Under Wine the test prefix's desktop is the Windows folder's explorer.exe, named the shell window.
TEST(LaunchOnWine, TheShellTokenStartsTheProgramInItsFolder) {
  testing_support::TempDir dir;
  const std::wstring tool = install_test::copyFixture(L"zozorede.exe", dir.path(), L"zozorede.exe");
  // A process named explorer.exe that is not the shell runs meanwhile.
  const std::wstring impostor = install_test::copyFixture(L"zozorede.exe", dir.path(), L"explorer.exe");
  Request sleeper;
  sleeper.program = impostor;
  sleeper.commandLine = L"\"" + impostor + L"\"";
  install_test::ScopedEnv knobs(L"VELTRO_FAKE_TOOL", L"sleep=20000");
  Started other = startWithOwnToken(sleeper);
  ASSERT_TRUE(other);

  const Shell shell = findShell(realSystem());
  wchar_t windows[MAX_PATH] = {0};
  GetSystemWindowsDirectoryW(windows, MAX_PATH);
  EXPECT_NE(0u, shell.pid) << shell.reason;
  EXPECT_NE(other.pid, shell.pid);
  EXPECT_TRUE(isShellImage(shell.image, windows)) << shell.image;

  testing_support::LogCapture log(true);
  {
    install_test::ScopedEnv none(L"VELTRO_FAKE_TOOL", L"");
    EXPECT_EQ(0, runWithoutAdmin(tool, L"package=demo"));
  }
  ASSERT_TRUE(testing_support::pumpUntil([&] { return !install_test::recordedFolders(tool).empty(); }, 20000));
  EXPECT_EQ(common::toUtf8(L"\"" + tool + L"\" package=demo"), install_test::recordedCommandLines(tool).at(0));
  std::wstring folder = dir.path();
  folder.pop_back();
  EXPECT_EQ(common::toUtf8(folder), install_test::recordedFolders(tool).at(0));
  EXPECT_TRUE(log.contains(L"utility::launch::startAsUser: started " + tool + L" as the desktop user (token of " +
                           shell.image));
  TerminateProcess(other.process.get(), 0);
  WaitForSingleObject(other.process.get(), 10000);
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
