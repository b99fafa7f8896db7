#include "utility/runable_thread.h"

#include <process.h>

RunableThread::~RunableThread() { stop(0); }

bool RunableThread::start(Runable* job) {
  if (thread_) return false;
  stopRequested_ = false;
  job_ = job;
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
  if (me->job_) me->job_->run();
  return 0;
}

void RunableThread::stop(unsigned waitMs) {
  if (thread_) {
    if (WaitForSingleObject(thread_, waitMs) == WAIT_TIMEOUT) TerminateThread(thread_, 0xFFFFFFFF);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  releaseRunable(job_);
  job_ = nullptr;
  stopRequested_ = false;
}

bool RunableThread::isRunning() const {
  return thread_ && WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT;
}
