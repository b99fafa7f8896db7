// One worker slot: starts a dedicated thread that runs one Runable, and stops it with a bounded wait.
// Controlled from one thread (the owner); the job polls isStopRequested().
#pragma once
#include <windows.h>

#include <atomic>

#include "utility/runable.h"

class RunableThread {
 public:
  RunableThread() = default;
  ~RunableThread();
  RunableThread(const RunableThread&) = delete;
  RunableThread& operator=(const RunableThread&) = delete;

  // False (and the job is not taken) when a thread is already held, even one that has finished.
  bool start(Runable* job);
  // Waits up to waitMs for the thread, terminates it after that, then releases the job.
  // Does not request a stop by itself: call requestStop() first for a clean end.
  void stop(unsigned waitMs);
  void requestStop() { stopRequested_ = true; }
  bool isStopRequested() const { return stopRequested_; }
  bool isRunning() const;

 private:
  static unsigned __stdcall threadProc(void* self);

  Runable* job_ = nullptr;
  HANDLE thread_ = nullptr;
  std::atomic<bool> stopRequested_{false};
};
