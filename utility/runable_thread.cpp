#include "utility/runable_thread.h"

#include <process.h>

#include <atomic>
#include <cstring>
#include <exception>

#include "common/log.h"

namespace {

// Threads left running by their slot that have not ended yet.
std::atomic<int> g_leftRunning{0};

enum ThreadState : int { kRunning, kLeft, kEnded };

}  // namespace

struct RunableThread::Shared {
  Job job;
  std::function<void()> onFailure;
  utility::StopSource stop;
  std::atomic<int> state{kRunning};
  // A stop was requested while the job still ran: its end is a join whenever stop() comes to it
  // (the job may well have ended by then), and the join is timed from the request.
  std::atomic<bool> askedWhileRunning{false};
  std::atomic<DWORD> askedTick{0};
};

RunableThread::~RunableThread() {
  // A thread left by an earlier stop is not waited for again: it holds what it uses by itself.
  if (left_) return;
  if (thread_) requestStop();
  stop(kDefaultJoinMs);
}

bool RunableThread::start(Job job, std::function<void()> onFailure) {
  if (!job) return false;
  if (thread_ && left_) {
    // A left job that has returned leaves its thread within moments: that end is waited for.
    const DWORD waitMs = shared_->state.load() == kEnded ? kDefaultJoinMs : 0;
    if (WaitForSingleObject(thread_.get(), waitMs) == WAIT_TIMEOUT) {
      // Its job may still use what a new one would use too (a downloader, a file).
      common::log("RunableThread::start", __LINE__, L"worker %S still runs from before: not started again", name_);
      return false;
    }
    release();  // the thread left by a stop has ended since
  }
  if (thread_) return false;
  auto shared = std::make_shared<Shared>();
  shared->job = std::move(job);
  shared->onFailure = std::move(onFailure);
  // Published before the thread runs: its job may ask this slot about its stop at once.
  shared_ = shared;
  current_ = shared.get();
  auto* forThread = new std::shared_ptr<Shared>(shared);
  uintptr_t h = _beginthreadex(nullptr, 0, &RunableThread::threadProc, forThread, 0, nullptr);
  if (!h) {
    delete forThread;
    current_ = nullptr;
    shared_.reset();
    return false;
  }
  thread_.reset(reinterpret_cast<HANDLE>(h));
  return true;
}

unsigned __stdcall RunableThread::threadProc(void* param) {
  std::unique_ptr<std::shared_ptr<Shared>> held(static_cast<std::shared_ptr<Shared>*>(param));
  Shared& shared = **held;
  utility::setCurrentStopSource(&shared.stop);
  const utility::StopToken token(shared.stop);
  if (!runGuarded("RunableThread::threadProc", [&shared, &token] { shared.job(token); }) && shared.onFailure) {
    runGuarded("RunableThread::threadProc", shared.onFailure);
  }
  utility::setCurrentStopSource(nullptr);
  int expected = kRunning;
  if (!shared.state.compare_exchange_strong(expected, kEnded)) {
    // Left by its slot: nobody waits for this end but the count.
    shared.state = kEnded;
    --g_leftRunning;
  }
  return 0;  // `held` goes here; a slot that still holds the state frees the job when it lets go
}

bool runGuarded(const char* where, const std::function<void()>& work) {
  char what[256] = "unknown exception";  // copied: the exception object is gone after its handler
  try {
    work();
    return true;
  } catch (const std::exception& e) {
    std::strncpy(what, e.what(), sizeof what - 1);
    what[sizeof what - 1] = '\0';
  } catch (...) {
  }
  try {  // out of memory may make the log line fail as well: the work still counts as failed
    common::log(where, __LINE__, L"work ended by an exception: %S", what);
  } catch (...) {
  }
  return false;
}

bool RunableThread::stop(unsigned waitMs) {
  bool joined = true;
  if (thread_) {
    const bool wasRunning = WaitForSingleObject(thread_.get(), 0) == WAIT_TIMEOUT;
    const DWORD begin = GetTickCount();
    if (WaitForSingleObject(thread_.get(), waitMs) == WAIT_TIMEOUT) {
      joined = false;
      if (left_) {
        common::log("RunableThread::stop", __LINE__, L"worker %S, left earlier, still runs after %u ms more", name_,
                    waitMs);
      } else {
        ++g_leftRunning;
        int expected = kRunning;
        if (shared_ && shared_->state.compare_exchange_strong(expected, kLeft)) {
          left_ = true;
          common::log("RunableThread::stop", __LINE__,
                      L"worker %S did not stop within %u ms: left to end by itself", name_, waitMs);
        } else {
          --g_leftRunning;  // it ended just now
          joined = true;
        }
      }
    } else if (logJoins_ && (wasRunning || (shared_ && shared_->askedWhileRunning))) {
      // A worker asked to stop while it ran often ends before its owner gets to stop() (the owner
      // stops others first, or the machine is busy): that is still the join its stop request led to.
      const DWORD since = shared_ && shared_->askedWhileRunning ? shared_->askedTick.load() : begin;
      common::log("RunableThread::stop", __LINE__, L"worker %S joined after %u ms", name_,
                  static_cast<unsigned>(GetTickCount() - since));
    }
  }
  if (joined) release();
  return joined;
}

// After the join, whatever the job captured is freed on the owner's thread, never under the job. A
// thread left running is kept (handle, state and the stop flag its job may still ask for) until it
// has ended: a later stop() waits for it again and start() refuses a second job beside it.
void RunableThread::release() {
  thread_.reset();
  left_ = false;
  current_ = nullptr;
  shared_.reset();
}

bool RunableThread::joinUnlessStopped() {
  if (!thread_) return stop(0);
  utility::StopEvent workerStop;
  HANDLE waits[2] = {thread_.get(), workerStop.handle()};
  const DWORD count = workerStop.handle() ? 2 : 1;
  const DWORD woke = WaitForMultipleObjects(count, waits, FALSE, INFINITE);
  return stop(woke == WAIT_OBJECT_0 ? 0 : kHelperGraceMs);
}

bool RunableThread::waitFor(unsigned waitMs) const {
  return !thread_ || WaitForSingleObject(thread_.get(), waitMs) != WAIT_TIMEOUT;
}

void RunableThread::requestStop() {
  Shared* shared = current_.load();
  if (!shared) return;
  if (shared->state.load() == kRunning && !shared->askedWhileRunning.load()) {
    shared->askedTick = GetTickCount();
    shared->askedWhileRunning = true;
  }
  shared->stop.requestStop();
}

bool RunableThread::isStopRequested() const {
  Shared* shared = current_.load();
  return shared && shared->stop.stopRequested();
}

bool RunableThread::isRunning() const { return thread_ && WaitForSingleObject(thread_.get(), 0) == WAIT_TIMEOUT; }

int RunableThread::leftRunning() { return g_leftRunning.load(); }

bool runUnlessStopped(const char* name, const std::function<void()>& call) {
  RunableThread helper(name, false);
  if (!utility::currentStopSource() || !helper.start([call](const utility::StopToken&) { call(); })) {
    call();
    return true;
  }
  return helper.joinUnlessStopped();
}
