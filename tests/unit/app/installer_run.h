// Starts the installer executable (or a copy) under Wine as a user would: until its window shows,
// then closes it. Test thread only.
#pragma once
#include <windows.h>

#include <string>

namespace installer_run {

struct RunResult {
  DWORD exitCode = 1;
  std::string log;  // what the run added to "downloader.log"
};

// Runs `exe` until its window shows, closes the window, and returns the exit code and the fresh log.
RunResult runUntilWindowThenClose(const std::wstring& exe);

}  // namespace installer_run
