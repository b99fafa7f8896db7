#include "common/log_sink.h"

#include <windows.h>
#include <share.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

namespace common {
namespace {
std::atomic<LogSink*> g_sink{nullptr};

// Opens for reading and appending, shared with other processes; a file that starts with the UTF-16
// byte-order mark (written by an old version) is emptied so the log continues as UTF-8.
FILE* openLogFile(const std::wstring& path) {
  FILE* f = _wfsopen(path.c_str(), L"a+b", _SH_DENYNO);
  if (!f) return nullptr;
  unsigned char bom[2] = {0, 0};
  std::fseek(f, 0, SEEK_SET);
  if (std::fread(bom, 1, 2, f) == 2 && bom[0] == 0xFF && bom[1] == 0xFE) {
    std::fclose(f);
    f = _wfsopen(path.c_str(), L"wb", _SH_DENYNO);
  }
  if (f) std::fseek(f, 0, SEEK_END);
  return f;
}

// Keeps the newest kTrimKeep bytes of an over-grown log. Returns the reopened file (or null).
FILE* trimLogFile(FILE* f, const std::wstring& path) {
  std::vector<char> tail(LogSink::kTrimKeep);
  _fseeki64(f, -static_cast<long long>(LogSink::kTrimKeep), SEEK_END);
  size_t got = std::fread(tail.data(), 1, tail.size(), f);
  std::fclose(f);
  f = _wfsopen(path.c_str(), L"wb", _SH_DENYNO);
  if (f && got) {
    std::fwrite(tail.data(), 1, got, f);
    std::fflush(f);
  }
  return f;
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
      }) {}

void LogSink::append(const char* text, size_t size) {
  // The size test is made without the lock, as a cheap early drop; one extra line may pass.
  if (pendingSize_.load(std::memory_order_relaxed) > kPendingLimit) return;
  std::lock_guard<std::mutex> guard(lock_);
  pending_.append(text, size);
  pendingSize_.store(pending_.size(), std::memory_order_relaxed);
  if (pending_.size() >= kPendingLimit) wakeUp_.notify_one();
}

void LogSink::writerLoop(std::wstring path) {
  FILE* file = openLogFile(path);
  for (;;) {
    std::unique_lock<std::mutex> guard(lock_);
    wakeUp_.wait_for(guard, std::chrono::milliseconds(500),
                     [this] { return stopRequested_ || pending_.size() >= kPendingLimit; });
    if (!pending_.empty()) {
      if (file) {
        std::fwrite(pending_.data(), 1, pending_.size(), file);
        std::fflush(file);
        if (static_cast<uint64_t>(_ftelli64(file)) >= kTrimThreshold) file = trimLogFile(file, path);
      }
      pending_.clear();
      pendingSize_.store(0, std::memory_order_relaxed);
    }
    if (stopRequested_) break;
  }
  if (file) std::fclose(file);
}

void LogSink::stopAndJoin() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopRequested_ = true;
  }
  wakeUp_.notify_one();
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
