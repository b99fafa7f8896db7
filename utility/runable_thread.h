// One worker slot: starts a dedicated thread that runs one job, and stops it with a bounded wait.
// The slot owns the job (a callable taken by value) from start until stop() has joined the thread, so
// nothing the job captured is freed while it may still run. Controlled from one thread (the owner);
// requestStop may come from any thread. The job polls the StopToken it is handed, and transfers on the
// thread register with its stop source (utility/stop_token.h) so that a stop request also ends a
// blocked read.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>

#include "utility/stop_token.h"

class RunableThread {
 public:
  using Job = std::function<void(const utility::StopToken& stop)>;

  // `name` (a literal) names the worker in the log lines of stop(). `logJoins` false leaves out the
  // line for a join of a thread still running (a helper joined at the end of every transfer would
  // fill the log); a termination is always logged.
  explicit RunableThread(const char* name = "worker", bool logJoins = true) : name_(name), logJoins_(logJoins) {}
  // Requests a stop and joins like stop(kDefaultJoinMs).
  ~RunableThread();
  RunableThread(const RunableThread&) = delete;
  RunableThread& operator=(const RunableThread&) = delete;

  // False when a thread is already held (even one that has finished) or none could be started; the
  // job is then destroyed unrun, here. An empty job is refused the same way.
  // An exception that leaves the job is caught at the thread's edge and logged, and `onFailure` (if
  // any) runs on the worker so the owner learns that the work failed; the process goes on.
  bool start(Job job, std::function<void()> onFailure = nullptr);
  // Waits up to waitMs for the thread, terminates it after that (the last resort, logged with the
  // worker's name), then destroys the job and `onFailure` on this thread. A join of a thread that was
  // still running is logged too. Does not request a stop by itself: call requestStop() first for a
  // clean end.
  void stop(unsigned waitMs);
  void requestStop() { stop_.requestStop(); }
  bool isStopRequested() const { return stop_.stopRequested(); }
  static constexpr unsigned kDefaultJoinMs = 1000;
  bool isRunning() const;

 private:
  static unsigned __stdcall threadProc(void* self);

  // Written by the owner only while no thread is held; the thread reads them until it ends.
  Job job_;
  std::function<void()> onFailure_;
  HANDLE thread_ = nullptr;
  utility::StopSource stop_;
  const char* name_;
  const bool logJoins_;
};

// Runs `work` and catches whatever it throws, so that no exception ends a thread (and the process):
// logged under `where`, false returned. For the entry of every worker thread.
bool runGuarded(const char* where, const std::function<void()>& work);
