#include "utility/runable_thread.h"

#include <process.h>

#include <cstdio>
#include <exception>

#include "common/log.h"

RunableThread::~RunableThread() {
  if (thread_) requestStop();
  stop(kDefaultJoinMs);
}

bool RunableThread::start(Runable* job, std::function<void()> onFailure) {
  if (thread_) return false;
  stop_.reset();
  job_ = job;
  onFailure_ = std::move(onFailure);
  uintptr_t h = _beginthreadex(nullptr, 0, &RunableThread::threadProc, this, 0, nullptr);
  if (!h) {
    job_ = nullptr;
    return false;
  }
  thread_ = reinterpret_cast<HANDLE>(h);
  return true;
}

unsigned __stdcall RunableThread::threadProc(void* self) {
  auto* me = static_cast<RunableThread*>(self);
  utility::setCurrentStopSource(&me->stop_);
  if (!runGuarded("RunableThread::threadProc", [me] {
        if (me->job_) me->job_->run();
      }) &&
      me->onFailure_) {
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
    std::snprintf(what, sizeof what, "%s", e.what());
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
    } else if (wasRunning) {
      common::log("RunableThread::stop", __LINE__, L"worker %S joined after %u ms", name_,
                  static_cast<unsigned>(GetTickCount() - begin));
    }
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  releaseRunable(job_);
  job_ = nullptr;
  onFailure_ = nullptr;
  stop_.reset();
}

bool RunableThread::isRunning() const {
  return thread_ && WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT;
}
