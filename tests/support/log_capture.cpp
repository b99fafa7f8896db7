/*
 * Routes the process-wide log callback into lines held at namespace scope. One mutex guards them
 * because log lines may arrive from any thread. Each constructor clears the lines and sets the
 * format before installing the callback. The destructor removes the callback but keeps the lines.
 * The queries copy or scan the lines under the same lock.
 */
#include "tests/support/log_capture.h"

#include <mutex>

#include "common/log.h"
#include "common/text.h"

namespace testing_support {
namespace {
std::mutex g_mutex;
std::vector<std::wstring> g_lines;
bool g_withFunction = false;
std::wstring g_separator = L": ";

void capture(const char* function, int, const wchar_t* text) {
  std::lock_guard<std::mutex> guard(g_mutex);
  // When the function is shown, a null function name gives an empty prefix, so with the default
  // separator the line reads ": text".
  g_lines.push_back(g_withFunction ? common::fromUtf8(function ? function : "") + g_separator + text : text);
}
}  // namespace

LogCapture::LogCapture(bool withFunction) {
  {
    std::lock_guard<std::mutex> guard(g_mutex);
    g_lines.clear();
    g_withFunction = withFunction;
    g_separator = L": ";
  }
  common::setLogCallback(&capture);
}

LogCapture::LogCapture(const wchar_t* functionSeparator) {
  {
    std::lock_guard<std::mutex> guard(g_mutex);
    g_lines.clear();
    g_withFunction = true;
    g_separator = functionSeparator;
  }
  common::setLogCallback(&capture);
}

LogCapture::~LogCapture() { common::setLogCallback(nullptr); }

std::vector<std::wstring> LogCapture::lines() const {
  std::lock_guard<std::mutex> guard(g_mutex);
  return g_lines;
}

size_t LogCapture::countOf(const std::wstring& fragment) const {
  std::lock_guard<std::mutex> guard(g_mutex);
  size_t n = 0;
  for (const auto& line : g_lines)
    if (line.find(fragment) != std::wstring::npos) ++n;
  return n;
}

int LogCapture::indexOf(const std::wstring& fragment) const {
  std::lock_guard<std::mutex> guard(g_mutex);
  for (size_t i = 0; i < g_lines.size(); ++i)
    if (g_lines[i].find(fragment) != std::wstring::npos) return static_cast<int>(i);
  return -1;
}

}  // namespace testing_support
