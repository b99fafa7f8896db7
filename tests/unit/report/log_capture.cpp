/*
 * Collects log lines into one process-wide list while a LogCapture exists; construction clears the
 * list and installs the callback, destruction removes it, and lookups count matching lines under
 * the same mutex that guards appends.
 */
#include <mutex>

#include "common/log.h"
#include "recording_transport.h"

namespace report_test {
namespace {
std::mutex gMutex;
std::vector<std::wstring> gLines;
void capture(const char*, int, const wchar_t* text) {
  std::lock_guard<std::mutex> guard(gMutex);
  gLines.push_back(text);
}
}  // namespace

LogCapture::LogCapture() {
  {
    std::lock_guard<std::mutex> guard(gMutex);
    // Clearing first keeps an earlier capture's lines out of this one.
    gLines.clear();
  }
  common::setLogCallback(capture);
}
LogCapture::~LogCapture() { common::setLogCallback(nullptr); }

bool LogCapture::contains(const std::wstring& text) { return countOf(text) > 0; }

size_t LogCapture::countOf(const std::wstring& text) {
  std::lock_guard<std::mutex> guard(gMutex);
  size_t n = 0;
  for (const std::wstring& line : gLines) {
    if (line.find(text) != std::wstring::npos) ++n;
  }
  return n;
}

}  // namespace report_test
