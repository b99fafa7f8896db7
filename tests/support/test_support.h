// Helpers shared by the unit tests: temporary folders, message pumping on the UI thread, files.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace testing_support {

// A fresh folder under %TEMP% that is removed (with its contents) at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::wstring& path() const { return path_; }  // with a trailing "\"
  std::wstring file(const std::wstring& name) const { return path_ + name; }

 private:
  std::wstring path_;
};

// Runs the message loop of this thread until `done` is true or `timeoutMs` passed; returns `done()`.
bool pumpUntil(const std::function<bool()>& done, unsigned timeoutMs);
// Runs the message loop of this thread for `ms` milliseconds.
void pumpFor(unsigned ms);

// Milliseconds of the performance counter, for benchmarks.
double nowMs();

std::string readFileBytes(const std::wstring& path);

// <test exe folder>\fixtures\ (the stand-in programs the build makes), with a trailing "\".
std::wstring fixtureDir();
// Copies the stand-in `name` into `dir` (trailing "\") as `newName`; returns the new path. A copy that
// fails fails the test.
std::wstring copyFixture(const std::wstring& name, const std::wstring& dir, const std::wstring& newName);
bool writeFileBytes(const std::wstring& path, const std::string& bytes);
void removeTree(const std::wstring& path);

}  // namespace testing_support
