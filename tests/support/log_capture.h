// Collects the log lines written while it is alive, so tests can assert on them. Lines may come
// from any thread. One capture at a time (it replaces the process-wide log callback).
#pragma once
#include <string>
#include <vector>

namespace testing_support {

class LogCapture {
 public:
  // withFunction: each line reads "function: text" instead of the text alone.
  explicit LogCapture(bool withFunction = false);
  // Each line reads "function" + functionSeparator + "text".
  explicit LogCapture(const wchar_t* functionSeparator);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // A snapshot of the lines so far.
  std::vector<std::wstring> lines() const;
  bool contains(const std::wstring& fragment) const { return countOf(fragment) > 0; }
  size_t countOf(const std::wstring& fragment) const;
  // Index of the first line containing `fragment`, or -1.
  int indexOf(const std::wstring& fragment) const;
};

}  // namespace testing_support
