// The stop request of one worker, and how it reaches a blocking transfer on that worker: a transfer
// registers a callback (close my handles) for as long as it runs; a stop request sets the flag and runs
// every registered callback on the stopping thread, so a blocked read returns at once.
// StopSource: requestStop/stopRequested any thread; reset by the owner while no transfer runs.
// StopToken: any thread. StopCallbackScope, StopEvent and currentThreadStopRequested: the worker
// thread itself.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

#include "common/handles.h"

namespace utility {

class StopSource {
 public:
  StopSource() = default;
  StopSource(const StopSource&) = delete;
  StopSource& operator=(const StopSource&) = delete;

  // Sets the flag and runs the callbacks registered now. Callbacks must be short and must not block
  // (closing handles, shutting a socket); they run under this source's lock.
  void requestStop();
  bool stopRequested() const { return requested_.load(); }
  // Clears the flag for the next job.
  void reset() { requested_ = false; }

  // Runs `callback` at once (on this thread) when a stop was already requested. Returns an id for
  // removeCallback.
  int addCallback(std::function<void()> callback);
  // After it returns the callback is not running and never runs again.
  void removeCallback(int id);

 private:
  std::atomic<bool> requested_{false};
  std::mutex lock_;
  std::map<int, std::function<void()>> callbacks_;
  int lastId_ = 0;
};

// What a worker's job sees of its stop source: whether a stop was requested, and nothing it could
// change. Valid while the job runs.
class StopToken {
 public:
  explicit StopToken(const StopSource& source) : source_(&source) {}
  bool stopRequested() const { return source_->stopRequested(); }

 private:
  const StopSource* source_;
};

// The stop source of the worker that runs on this thread (null on the UI thread and other threads).
StopSource* currentStopSource();
// Set by the worker thread type for the thread it starts.
void setCurrentStopSource(StopSource* source);
// True when the worker running on this thread was asked to stop.
bool currentThreadStopRequested();

// Registers a callback with the current thread's stop source for its own lifetime; does nothing on a
// thread without one.
class StopCallbackScope {
 public:
  explicit StopCallbackScope(std::function<void()> callback);
  ~StopCallbackScope();
  StopCallbackScope(const StopCallbackScope&) = delete;
  StopCallbackScope& operator=(const StopCallbackScope&) = delete;

 private:
  StopSource* source_;
  int id_ = 0;
};

// A manual-reset event that a stop request of the current thread's worker sets, for a worker that
// waits on a handle (a process, a helper thread) and must still see its stop: it waits on both. On a
// thread without a stop source handle() is null and nothing sets it.
class StopEvent {
 public:
  StopEvent();
  ~StopEvent();
  StopEvent(const StopEvent&) = delete;
  StopEvent& operator=(const StopEvent&) = delete;
  HANDLE handle() const { return event_.get(); }

 private:
  common::ScopedHandle event_;  // closed after the callback is removed: it never sets a closed handle
  StopSource* source_;
  int id_ = 0;
};

}  // namespace utility
