// The process helpers: command-line quoting and the ways to start a program, checked against the
// stand-in console tool.
#include "utility/process.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "tests/support/test_support.h"
#include "tests/unit/install/install_test_util.h"
#include "utility/ufile.h"

using namespace utility::process;
using install_test::LogCapture;
using install_test::ScopedEnv;

// Each case passes a file and a parameter string to quotedCommandLine. The file is quoted whether
// or not it holds a blank. The parameters follow after one blank only when they are non-empty, so
// an empty string adds nothing after the closing quote.
TEST(ProcessCommandLine, QuotesFileAndAddsParamsOnlyWhenGiven) {
  struct Case {
    const wchar_t* file;
    const wchar_t* params;
    const wchar_t* expected;
  } cases[] = {
      {L"C:\\Program Files\\x.exe", L"", L"\"C:\\Program Files\\x.exe\""},
      {L"D:\\Emu\\vedovured.exe", L"modify --index 0", L"\"D:\\Emu\\vedovured.exe\" modify --index 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, quotedCommandLine(c.file, c.params)) << c.file;
}

class ProcessRun : public ::testing::Test {
 protected:
  void SetUp() override { tool = install_test::copyFixture(L"vedovured.exe", dir.path(), L"tool one.exe"); }
  testing_support::TempDir dir;
  std::wstring tool;
};

// The tool runs once per case, with its exit code set through the knobs. execute returns true only
// for exit code 0, and it logs the create call and the exit code on every run. After the loop the
// tool has recorded two command lines, one per run.
TEST_F(ProcessRun, ExecuteReportsExitCodeAndLogsIt) {
  struct Case {
    const wchar_t* knobs;
    bool expected;
    const wchar_t* line;
  } cases[] = {
      {L"exit=0", true, L"execute exitcode = 0 lastError"},
      {L"exit=1", false, L"execute exitcode = 1 lastError"},
  };
  for (const auto& c : cases) {
    // The started tool takes its behaviour from this variable. Here that is the exit code it
    // returns.
    ScopedEnv env(L"VELTRO_FAKE_TOOL", c.knobs);
    LogCapture log;
    EXPECT_EQ(c.expected, execute(tool, L"installapk --index 0", false, 20000)) << c.knobs;
    EXPECT_TRUE(log.contains(L"utility::process::create|createProcess filename = [" + tool +
                             L"], param = [installapk --index 0], show = 0"));
    EXPECT_TRUE(log.contains(std::wstring(L"utility::process::execute|") + c.line)) << c.knobs;
  }
  // These lines are the ones the tool itself wrote. They show the command line the child actually
  // received, not only the one that was logged.
  auto lines = install_test::recordedCommandLines(tool);
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("\"" + common::toUtf8(tool) + "\" installapk --index 0", lines[0]);
}

TEST_F(ProcessRun, ExecuteWithoutWaitIsTrueEvenWhenTheProgramFails) {
  ScopedEnv env(L"VELTRO_FAKE_TOOL", L"exit=1");
  // A time-out of 0 means execute does not wait. It returns true once the program has started, so
  // exit code 1 is never seen.
  EXPECT_TRUE(execute(tool, L"", false, 0));
}

TEST_F(ProcessRun, ExecuteTimeOutReturnsFalseAndLeavesTheChildRunning) {
  ScopedEnv env(L"VELTRO_FAKE_TOOL", L"sleep=2500");
  LogCapture log;
  DWORD start = GetTickCount();
  // The tool sleeps 2500 ms, but execute gives up after 300 ms. The elapsed time must stay under
  // 2000 ms, which shows that execute did not wait for the child.
  EXPECT_FALSE(execute(tool, L"", false, 300));
  EXPECT_LT(GetTickCount() - start, 2000u);
  EXPECT_TRUE(log.contains(L"utility::process::execute|execute timeout!!!"));
  // The child is still there and finishes on its own: its record appears, then the file is free.
  EXPECT_EQ(1u, install_test::recordedCommandLines(tool).size());
  // The child sleeps 2500 ms counted from its own start. 2800 ms is enough for it to end and let
  // go of the tool's file before the temporary folder is removed.
  Sleep(2800);
}

TEST_F(ProcessRun, CreateWithoutParamsQuotesOnlyTheFile) {
  DWORD pid = 0;
  // create returns the process handle and writes the pid through the optional pointer. The caller
  // owns the handle and must wait on it and close it.
  HANDLE h = create(tool, L"", false, &pid);
  ASSERT_NE(nullptr, h);
  EXPECT_NE(0u, pid);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, 20000));
  CloseHandle(h);
  auto lines = install_test::recordedCommandLines(tool);
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ("\"" + common::toUtf8(tool) + "\"", lines[0]);  // no trailing blank
}

TEST_F(ProcessRun, MissingProgramIsLoggedWithTheLastError) {
  LogCapture log;
  EXPECT_EQ(nullptr, create(dir.file(L"missing.exe"), L"", false));
  EXPECT_FALSE(execute(dir.file(L"missing.exe"), L"", false, 1000));
  // Both create and execute log the last error. Here it is 2 (ERROR_FILE_NOT_FOUND) for a path
  // that does not exist.
  EXPECT_TRUE(log.contains(L"utility::process::create|createProcess failed!!! lastError = 2"));
  EXPECT_TRUE(log.contains(L"utility::process::execute|execute failed!!! last error = 2"));
}

TEST_F(ProcessRun, LaunchAndWaitTellsWhatItSaw) {
  {
    ScopedEnv env(L"VELTRO_FAKE_TOOL", L"exit=7");
    // The exit code 7 comes back unchanged in the LaunchResult, together with a non-zero pid. A
    // program that cannot be started gives NotStarted and keeps the system error instead.
    LaunchResult r = launchAndWait(tool, L"a b", true, 20000);
    EXPECT_EQ(LaunchOutcome::Exited, r.outcome);
    EXPECT_EQ(7u, r.exitCode);
    EXPECT_NE(0u, r.pid);
  }
  {
    LaunchResult r = launchAndWait(dir.file(L"missing.exe"), L"", true, 1000);
    EXPECT_EQ(LaunchOutcome::NotStarted, r.outcome);
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), r.error);
  }
}

// A program named without a folder is never searched for: CreateProcess would look beside this
// executable first, where a download may have dropped a program of that name.
TEST_F(ProcessRun, BareNamesStartNothing) {
  // The copy sits beside the test executable, the place a search for a bare name would look.
  const std::wstring planted = install_test::copyFixture(L"vedovured.exe", utility::ufile::moduleDir(),
                                                         L"veltro_planted_tool.exe");
  LogCapture log;
  EXPECT_EQ(nullptr, create(L"veltro_planted_tool", L"", false));
  // create fails before any start and sets ERROR_BAD_PATHNAME, which is 161. The log line below
  // reports the same value along with the name.
  EXPECT_EQ(static_cast<DWORD>(ERROR_BAD_PATHNAME), GetLastError());
  EXPECT_FALSE(execute(L"veltro_planted_tool.exe", L"/F", false, 2000));
  EXPECT_EQ(LaunchOutcome::NotStarted, launchAndWait(L"veltro_planted_tool.exe", L"", false, 2000).outcome);
  Sleep(1000);  // a started program would have written its record by now
  EXPECT_TRUE(install_test::recordedCommandLines(planted).empty());
  EXPECT_TRUE(log.contains(L"utility::process::create|createProcess failed!!! lastError = 161 (not a full path: "
                           L"veltro_planted_tool)"));
  // The planted copy lies outside the temporary folder, so it has to be deleted by hand.
  DeleteFileW(planted.c_str());
}

// Children run in their own folder, never in the folder the installer was started from.
TEST_F(ProcessRun, ChildrenRunInTheirOwnFolder) {
  std::wstring folder = dir.path();
  // dir.path() ends with a separator, and the folder the tool records has none. Dropping the last
  // character lets the two compare equal.
  folder.pop_back();
  EXPECT_TRUE(execute(tool, L"", false, 20000));
  EXPECT_EQ(LaunchOutcome::Exited, launchAndWait(tool, L"", false, 20000).outcome);
  auto folders = install_test::recordedFolders(tool);
  ASSERT_EQ(2u, folders.size());
  EXPECT_EQ(common::toUtf8(folder), folders[0]);
  EXPECT_EQ(common::toUtf8(folder), folders[1]);
}
