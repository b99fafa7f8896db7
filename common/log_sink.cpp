#include "common/log_sink.h"

#include <windows.h>

#include <atomic>
#include <chrono>

#include "common/log_file.h"

namespace common {
namespace {
std::atomic<LogSink*> g_sink{nullptr};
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

// The file is opened through the link-safe helper (the per-user data folder is the user's): a link
// planted in place of the log or its folder is refused and nothing is written, rather than truncated
// or written through.
void LogSink::writerLoop(std::wstring path) {
  LogFile file;
  file.open(path);
  for (;;) {
    std::unique_lock<std::mutex> guard(lock_);
    wakeUp_.wait_for(guard, std::chrono::milliseconds(500),
                     [this] { return stopRequested_ || pending_.size() >= kPendingLimit; });
    if (!pending_.empty()) {
      file.append(pending_);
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
