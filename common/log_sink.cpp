#include "common/log_sink.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "common/handles.h"
#include "common/safe_file.h"

namespace common {
namespace {
std::atomic<LogSink*> g_sink{nullptr};

bool writeAll(HANDLE file, const char* data, size_t size) {
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(size > (1u << 30) ? (1u << 30) : size);
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

// Opens for reading and appending, shared with readers and writers of other processes. The per-user
// data folder is the user's: the file is opened through the link-safe helper, so a link planted in
// place of the log or its folder is refused (no log is written) instead of being truncated or written
// through. A file that starts with the UTF-16 byte-order mark (written by an old version) is emptied
// so the log continues as UTF-8.
ScopedFile openLogFile(const std::wstring& path) {
  ScopedFile file;
  if (safefile::openFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         safefile::Create::kOpenOrCreate, file) != safefile::Outcome::kDone)
    return ScopedFile();
  unsigned char bom[2] = {0, 0};
  DWORD got = 0;
  if (ReadFile(file.get(), bom, 2, &got, nullptr) && got == 2 && bom[0] == 0xFF && bom[1] == 0xFE) {
    LARGE_INTEGER zero = {};
    SetFilePointerEx(file.get(), zero, nullptr, FILE_BEGIN);
    SetEndOfFile(file.get());
  }
  return file;
}

// Appends at the end (another process may have written meanwhile) and returns the end position, or -1.
int64_t appendToLog(HANDLE file, const std::string& text) {
  LARGE_INTEGER zero = {}, end = {};
  if (!SetFilePointerEx(file, zero, nullptr, FILE_END) || !writeAll(file, text.data(), text.size())) return -1;
  if (!SetFilePointerEx(file, zero, &end, FILE_CURRENT)) return -1;
  return end.QuadPart;
}

// Keeps the newest kTrimKeep bytes of an over-grown log, in place on the same handle.
void trimLogFile(HANDLE file) {
  std::vector<char> tail(LogSink::kTrimKeep);
  LARGE_INTEGER back = {}, zero = {};
  back.QuadPart = -static_cast<LONGLONG>(LogSink::kTrimKeep);
  DWORD got = 0;
  if (!SetFilePointerEx(file, back, nullptr, FILE_END) ||
      !ReadFile(file, tail.data(), static_cast<DWORD>(tail.size()), &got, nullptr))
    return;
  if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) || !writeAll(file, tail.data(), got)) return;
  SetEndOfFile(file);
}
}  // namespace

// The writer cannot log its own failure; an exception (out of memory while trimming) ends the
// writing, never the process.
LogSink::LogSink(const std::wstring& path)
    : writer_([this, path] {
        try {
          writerLoop(path);
        } catch (...) {
        }
      }) {
  writerId_ = writer_.get_id();
}

void LogSink::append(const char* text, size_t size) {
  // The size test is made without the lock, as a cheap early drop; one extra line may pass.
  if (pendingSize_.load(std::memory_order_relaxed) > kPendingLimit) return;
  std::lock_guard<std::mutex> guard(lock_);
  pending_.append(text, size);
  pendingSize_.store(pending_.size(), std::memory_order_relaxed);
  if (pending_.size() >= kPendingLimit) wakeUp_.notify_one();
}

void LogSink::writerLoop(std::wstring path) {
  ScopedFile file = openLogFile(path);
  for (;;) {
    std::unique_lock<std::mutex> guard(lock_);
    wakeUp_.wait_for(guard, std::chrono::milliseconds(500),
                     [this] { return stopRequested_ || pending_.size() >= kPendingLimit; });
    if (!pending_.empty()) {
      if (file) {
        const int64_t end = appendToLog(file.get(), pending_);
        if (end >= 0 && static_cast<uint64_t>(end) >= kTrimThreshold) trimLogFile(file.get());
      }
      pending_.clear();
      pendingSize_.store(0, std::memory_order_relaxed);
    }
    if (stopRequested_) break;
  }
}

void LogSink::stopAndJoin() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopRequested_ = true;
  }
  wakeUp_.notify_one();
  if (std::this_thread::get_id() == writerId_) return;
  std::lock_guard<std::mutex> joining(joinLock_);
  if (writer_.joinable()) writer_.join();
}

LogSink* logSink() { return g_sink.load(); }

void initLogFile(const std::wstring& path) {
  if (path.empty() || g_sink.load()) return;
  g_sink.store(new LogSink(path));
}

void finishLogFile() {
  // The sink stays allocated: another thread may still be appending to it.
  if (LogSink* sink = g_sink.load()) sink->stopAndJoin();
}

void resetLogSinkForTest(const std::wstring& path) {
  LogSink* old = g_sink.exchange(nullptr);
  if (old) {
    old->stopAndJoin();
    delete old;
  }
  if (!path.empty()) g_sink.store(new LogSink(path));
}

}  // namespace common
