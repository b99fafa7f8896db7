// One worker slot: starts a dedicated thread that runs one job, and stops it with a bounded wait.
// Controlled from one thread (the owner); requestStop and isStopRequested may come from any thread.
// The job polls the StopToken it is handed, and transfers on the thread register with its stop source
// (utility/stop_token.h) so that a stop request also ends a blocked read.
//
// No thread is ever terminated: a thread ended inside WinINet, crypt32 or the heap can leave their
// locks taken (the process then hangs at exit) or leave a helper writing into a dead stack. A thread
// that has not ended when its wait is over is left to end by itself instead, and what it uses is
// shared with it: its job (with everything the job captured) and its stop source live until both the
// slot and the thread are done with them. What a job reaches only by pointer is its owner's to keep:
// the model is not deleted while one of its workers is still running, and the process ends without
// tearing down the system DLLs under a thread left running (app/main.cpp). Every wait a worker itself
// blocks in is reachable by its stop, so only helpers inside a system call that closing a handle does
// not wake (a WinINet wait under Wine, a signature check) are ever left, and they hold nothing else.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>

#include "common/handles.h"
#include "utility/stop_token.h"

class RunableThread {
 public:
  using Job = std::function<void(const utility::StopToken& stop)>;

  // `name` (a literal) names the worker in the log lines of stop(). `logJoins` false leaves out the
  // line for a join of a thread still running (a helper joined at the end of every transfer would
  // fill the log); a thread left running is always logged.
  explicit RunableThread(const char* name = "worker", bool logJoins = true) : name_(name), logJoins_(logJoins) {}
  // Requests a stop and joins like stop(kDefaultJoinMs); a thread left by an earlier stop() is not
  // waited for again.
  ~RunableThread();
  RunableThread(const RunableThread&) = delete;
  RunableThread& operator=(const RunableThread&) = delete;

  // False when a thread is held (even one that has finished), when the thread this slot left running
  // has not ended yet (logged), or when none could be started; the job is then destroyed unrun, here.
  // An empty job is refused the same way. A thread left by stop() that has ended since is released.
  // An exception that leaves the job is caught at the thread's edge and logged, and `onFailure` (if
  // any) runs on the worker so the owner learns that the work failed; the process goes on.
  bool start(Job job, std::function<void()> onFailure = nullptr);
  // Waits up to waitMs for the thread. Joined: the job and `onFailure` are destroyed here, on this
  // thread, and true is returned; the join is logged (with the time since the stop request) when the
  // thread was still running at this call or when the stop was requested while it ran. Not ended by then: the thread is left to end by itself (logged with
  // the worker's name), keeping its job and stop source, and false is returned; the slot keeps it, so
  // a later stop() waits for it again (false while it still runs). Does not request a stop by itself:
  // call requestStop() first for a clean end.
  bool stop(unsigned waitMs);
  // For a helper of a worker: waits for the helper like stop(INFINITE), except that a stop request of
  // the worker that calls this (the stop source of the calling thread) ends the wait; the helper then
  // gets kHelperGraceMs more and is otherwise left running. True when joined.
  bool joinUnlessStopped();
  // Waits up to waitMs for the thread to end, without leaving it; true when it has ended (or none is held).
  bool waitFor(unsigned waitMs) const;
  void requestStop();
  bool isStopRequested() const;
  static constexpr unsigned kDefaultJoinMs = 1000;
  static constexpr unsigned kHelperGraceMs = 200;
  bool isRunning() const;

  // Threads left running by stop() that have not ended yet, in the whole process.
  static int leftRunning();

 private:
  struct Shared;
  static unsigned __stdcall threadProc(void* shared);
  void release();

  // What the thread uses, shared with it; replaced by the owner only. Other threads (the job asking its
  // slot whether it was asked to stop) read `current_`, which names the same state: it is replaced only
  // while no thread of this slot runs, so what it names outlives every such read.
  std::shared_ptr<Shared> shared_;
  std::atomic<Shared*> current_{nullptr};
  common::ScopedHandle thread_;
  bool left_ = false;  // thread_ was left running by stop() (counted in leftRunning until it ends)
  const char* name_;
  const bool logJoins_;
};

// Runs `work` and catches whatever it throws, so that no exception ends a thread (and the process):
// logged under `where`, false returned. For the entry of every worker thread.
bool runGuarded(const char* where, const std::function<void()>& work);

// For a worker whose `call` sits in a system call that nothing interrupts (closing a handle does not
// wake it): `call` runs on a helper thread (named `name` in the log) that the worker waits for unless
// it is asked to stop; then this returns false at once and the helper runs on by itself, so `call`
// must own, or share, everything it uses. On a thread without a worker, or when no helper thread can
// be had, `call` runs here. True when `call` has finished.
bool runUnlessStopped(const char* name, const std::function<void()>& call);
