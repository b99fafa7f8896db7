// Helpers of the install and launch tests: the stand-in programs, environment knobs, log capture.
// Test thread only (the log capture may be fed from any thread).
#pragma once
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "common/log.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "utility/ufile.h"

namespace install_test {

using testing_support::copyFixture;
using testing_support::fixtureDir;

// Sets an environment variable for the life of the object (children inherit it).
class ScopedEnv {
 public:
  ScopedEnv(const wchar_t* name, const std::wstring& value) : name_(name) {
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~ScopedEnv() { SetEnvironmentVariableW(name_, nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const wchar_t* name_;
};

// Collects log lines as "function|text" while alive.
class LogCapture : public testing_support::LogCapture {
 public:
  LogCapture() : testing_support::LogCapture(L"|") {}
};

// Lines of a command-line record written by a stand-in program (UTF-8, one per run).
std::vector<std::string> recordedCommandLines(const std::wstring& programPath);
// Lines of the current-folder record of a stand-in program (UTF-8, one per run).
std::vector<std::string> recordedFolders(const std::wstring& programPath);

// The program a recorded command line started (the text between its first two double quotes).
std::wstring programOf(const std::string& line);
// Fails the test unless `program` was a package copy in a protected folder of the installer's own
// ("<common application data>\VeltroSetup-<16 hex digits>\Veltro.exe") that is gone by now.
void expectRanFromAProtectedFolderThatIsGone(const std::wstring& program);

}  // namespace install_test
