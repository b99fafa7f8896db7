// Helpers of the install and launch tests: the stand-in programs, environment knobs, log capture.
// Test thread only (the log capture may be fed from any thread).
#pragma once
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "common/log.h"
#include "utility/ufile.h"

namespace install_test {

// <test exe folder>\fixtures\ with a trailing "\".
inline std::wstring fixtureDir() { return utility::ufile::moduleDir() + L"fixtures\\"; }

// Copies a stand-in program into `dir` (trailing "\") under `newName`; returns the new path.
inline std::wstring copyFixture(const std::wstring& name, const std::wstring& dir, const std::wstring& newName) {
  std::wstring to = dir + newName;
  CopyFileW((fixtureDir() + name).c_str(), to.c_str(), FALSE);
  return to;
}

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
class LogCapture {
 public:
  LogCapture() {
    instance() = this;
    common::setLogCallback(&LogCapture::callback);
  }
  ~LogCapture() {
    common::setLogCallback(nullptr);
    instance() = nullptr;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::wstring> lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  bool contains(const std::wstring& fragment) {
    for (const auto& l : lines())
      if (l.find(fragment) != std::wstring::npos) return true;
    return false;
  }
  // Index of the first line containing `fragment`, or -1.
  int indexOf(const std::wstring& fragment) {
    auto all = lines();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i].find(fragment) != std::wstring::npos) return static_cast<int>(i);
    return -1;
  }

 private:
  static LogCapture*& instance() {
    static LogCapture* current = nullptr;
    return current;
  }
  static void callback(const char* function, int, const wchar_t* text) {
    LogCapture* self = instance();
    if (!self) return;
    std::wstring line;
    for (const char* p = function; p && *p; ++p) line.push_back(static_cast<wchar_t>(*p));
    line += L"|";
    line += text;
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->lines_.push_back(line);
  }

  std::mutex mutex_;
  std::vector<std::wstring> lines_;
};

// Lines of a command-line record written by a stand-in program (UTF-8, one per run).
std::vector<std::string> recordedCommandLines(const std::wstring& programPath);

}  // namespace install_test
