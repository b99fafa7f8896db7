#include "utility/runable_thread.h"

#include <process.h>

#include <cstring>
#include <exception>

#include "common/log.h"

RunableThread::~RunableThread() {
  if (thread_) requestStop();
  stop(kDefaultJoinMs);
}

bool RunableThread::start(Job job, std::function<void()> onFailure) {
  if (thread_ || !job) return false;
  stop_.reset();
  job_ = std::move(job);
  onFailure_ = std::move(onFailure);
  uintptr_t h = _beginthreadex(nullptr, 0, &RunableThread::threadProc, this, 0, nullptr);
  if (!h) {
    job_ = nullptr;
    onFailure_ = nullptr;
    return false;
  }
  thread_ = reinterpret_cast<HANDLE>(h);
  return true;
}

unsigned __stdcall RunableThread::threadProc(void* self) {
  auto* me = static_cast<RunableThread*>(self);
  utility::setCurrentStopSource(&me->stop_);
  const utility::StopToken token(me->stop_);
  if (!runGuarded("RunableThread::threadProc", [me, &token] { me->job_(token); }) && me->onFailure_) {
    runGuarded("RunableThread::threadProc", me->onFailure_);
  }
  return 0;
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

void RunableThread::stop(unsigned waitMs) {
  if (thread_) {
    const bool wasRunning = WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT;
    const DWORD begin = GetTickCount();
    if (WaitForSingleObject(thread_, waitMs) == WAIT_TIMEOUT) {
      common::log("RunableThread::stop", __LINE__, L"worker %S did not stop within %u ms: terminated", name_,
                  waitMs);
      TerminateThread(thread_, 0xFFFFFFFF);
    } else if (wasRunning && logJoins_) {
      common::log("RunableThread::stop", __LINE__, L"worker %S joined after %u ms", name_,
                  static_cast<unsigned>(GetTickCount() - begin));
    }
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  // After the join: whatever the job captured is freed on the owner's thread, never under the job.
  job_ = nullptr;
  onFailure_ = nullptr;
  stop_.reset();
}

bool RunableThread::isRunning() const {
  return thread_ && WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT;
}
