// Helpers of the install and launch tests: the stand-in programs, environment knobs, log capture.
// Test thread only (the log capture may be fed from any thread).
#pragma once
#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/log.h"
#include "model/package_to_run.h"
#include "tests/support/log_capture.h"
#include "tests/support/package_folders.h"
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

// The stand-in `source` as the download hands a package over: in a package folder of its own, its
// signature checked and held. Null (failing the test) when it cannot be made or is refused.
std::unique_ptr<PackageToRun> checkedPackage(const std::wstring& source);

}  // namespace install_test
