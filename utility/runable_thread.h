// One worker slot: starts a dedicated thread that runs one Runable, and stops it with a bounded wait.
// Controlled from one thread (the owner); the job polls isStopRequested().
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>

#include "utility/runable.h"

class RunableThread {
 public:
  RunableThread() = default;
  ~RunableThread();
  RunableThread(const RunableThread&) = delete;
  RunableThread& operator=(const RunableThread&) = delete;

  // False (and the job is not taken) when a thread is already held, even one that has finished.
  // An exception that leaves the job is caught at the thread's edge and logged, and `onFailure` (if
  // any) runs on the worker so the owner learns that the work failed; the process goes on.
  bool start(Runable* job, std::function<void()> onFailure = nullptr);
  // Waits up to waitMs for the thread, terminates it after that, then releases the job.
  // Does not request a stop by itself: call requestStop() first for a clean end.
  void stop(unsigned waitMs);
  void requestStop() { stopRequested_ = true; }
  bool isStopRequested() const { return stopRequested_; }
  bool isRunning() const;

 private:
  static unsigned __stdcall threadProc(void* self);

  Runable* job_ = nullptr;
  std::function<void()> onFailure_;
  HANDLE thread_ = nullptr;
  std::atomic<bool> stopRequested_{false};
};

// Runs `work` and catches whatever it throws, so that no exception ends a thread (and the process):
// logged under `where`, false returned. For the entry of every worker thread.
bool runGuarded(const char* where, const std::function<void()>& work);
