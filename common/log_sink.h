// The log's pending buffer and writer thread. Any thread appends finished lines; one writer thread
// moves them to the file at least every 500 ms (common/log_file.h: appended, and cut at 50 MiB to the
// newest 2 MiB).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace common {

class LogSink {
 public:
  static constexpr unsigned kPendingLimit = 10240;

  // Starts the writer thread on `path`.
  explicit LogSink(const std::wstring& path);
  LogSink(const LogSink&) = delete;
  LogSink& operator=(const LogSink&) = delete;

  // Queues finished line bytes; drops them when the writer is more than kPendingLimit behind.
  void append(const char* text, size_t size);
  void append(const std::string& text) { append(text.data(), text.size()); }

  // Asks the writer to write what is pending and end, and waits for it. Later lines stay unwritten.
  // Any thread, also several at once; on the writer itself (a call from inside its own write) it only
  // asks.
  void stopAndJoin();

 private:
  void writerLoop(std::wstring path);

  bool stopRequested_ = false;
  std::string pending_;
  std::atomic<size_t> pendingSize_{0};  // pending_.size(), readable without the lock
  std::mutex lock_;
  std::condition_variable wakeUp_;
  std::thread writer_;  // not a RunableThread: common sits below utility, and RunableThread logs through here
  std::thread::id writerId_;
  std::mutex joinLock_;  // one join at a time
};

// The process-wide sink, or null before initLogFile.
LogSink* logSink();

// Test hook: replaces the process-wide sink (the old one is stopped and deleted).
void resetLogSinkForTest(const std::wstring& path);

}  // namespace common
