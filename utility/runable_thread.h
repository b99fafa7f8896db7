// One worker slot: starts a dedicated thread that runs one Runable, and stops it with a bounded wait.
// Controlled from one thread (the owner); requestStop may come from any thread. The job polls
// isStopRequested(), and transfers on the thread register with its stop source (utility/stop_token.h)
// so that a stop request also ends a blocked read.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>

#include "utility/runable.h"
#include "utility/stop_token.h"

class RunableThread {
 public:
  // `name` (a literal) names the worker in the log lines of stop().
  explicit RunableThread(const char* name = "worker") : name_(name) {}
  // Requests a stop and joins like stop(kDefaultJoinMs).
  ~RunableThread();
  RunableThread(const RunableThread&) = delete;
  RunableThread& operator=(const RunableThread&) = delete;

  // False (and the job is not taken) when a thread is already held, even one that has finished.
  // An exception that leaves the job is caught at the thread's edge and logged, and `onFailure` (if
  // any) runs on the worker so the owner learns that the work failed; the process goes on.
  bool start(Runable* job, std::function<void()> onFailure = nullptr);
  // Waits up to waitMs for the thread, terminates it after that (the last resort, logged with the
  // worker's name), then releases the job. A join of a thread that was still running is logged too.
  // Does not request a stop by itself: call requestStop() first for a clean end.
  void stop(unsigned waitMs);
  void requestStop() { stop_.requestStop(); }
  bool isStopRequested() const { return stop_.stopRequested(); }
  static constexpr unsigned kDefaultJoinMs = 1000;
  bool isRunning() const;

 private:
  static unsigned __stdcall threadProc(void* self);

  Runable* job_ = nullptr;
  std::function<void()> onFailure_;
  HANDLE thread_ = nullptr;
  utility::StopSource stop_;
  const char* name_;
};

// Runs `work` and catches whatever it throws, so that no exception ends a thread (and the process):
// logged under `where`, false returned. For the entry of every worker thread.
bool runGuarded(const char* where, const std::function<void()>& work);
