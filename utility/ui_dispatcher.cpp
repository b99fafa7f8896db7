#include "utility/ui_dispatcher.h"

namespace {
// Any stable process-wide address serves as the default owner key.
const char g_defaultOwner = 0;
}  // namespace

UiDispatcher::OwnerKey defaultOwnerKey() { return reinterpret_cast<UiDispatcher::OwnerKey>(&g_defaultOwner); }

UiDispatcher& UiDispatcher::instance() {
  // Created once, on the UI thread at start-up, and never destroyed.
  static UiDispatcher* dispatcher = new UiDispatcher();
  return *dispatcher;
}

UiDispatcher::UiDispatcher() : uiThread_(GetCurrentThreadId()) {
  window_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (window_) SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UiDispatcher::windowProc));
}

void UiDispatcher::post(OwnerKey owner, Runable* job) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = ownerTable_.find(owner);
    if (it == ownerTable_.end()) {
      ownerTable_[owner] = 1;
    } else if (it->second >= 0) {
      ++it->second;
    }
  }
  // A failed post (no window, full queue) would leak the job; release it instead.
  if (!window_ || !PostMessageW(window_, kRunMessage, static_cast<WPARAM>(owner), reinterpret_cast<LPARAM>(job))) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      auto it = ownerTable_.find(owner);
      if (it != ownerTable_.end() && it->second > 0) --it->second;
    }
    releaseRunable(job);
  }
}

void UiDispatcher::cancel(OwnerKey owner) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = ownerTable_.find(owner);
  if (it != ownerTable_.end()) it->second = -1;
}

void UiDispatcher::runPosted(OwnerKey owner, Runable* job) {
  bool deliver = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = ownerTable_.find(owner);
    if (it != ownerTable_.end() && it->second >= 0) {
      --it->second;
      deliver = true;
    }
  }
  if (deliver && job) job->run();
  releaseRunable(job);
}

UINT_PTR UiDispatcher::setTimer(unsigned periodMs, Runable* job) {
  UINT_PTR id = ++lastTimerId_;
  if (!window_ || !SetTimer(window_, id, periodMs, nullptr)) {
    releaseRunable(job);
    return 0;
  }
  timerTable_[id] = job;
  return id;
}

void UiDispatcher::killTimer(UINT_PTR id) {
  auto it = timerTable_.find(id);
  if (it == timerTable_.end()) return;
  Runable* job = it->second;
  timerTable_.erase(it);
  KillTimer(window_, id);
  // A timer job may stop its own timer while it runs; it is then released once run() returns.
  if (id == runningTimer_) {
    runningTimerKilled_ = true;
    return;
  }
  releaseRunable(job);
}

void UiDispatcher::runTimer(UINT_PTR id) {
  auto it = timerTable_.find(id);
  if (it == timerTable_.end() || !it->second) return;
  Runable* job = it->second;
  runningTimer_ = id;
  runningTimerKilled_ = false;
  job->run();
  runningTimer_ = 0;
  if (runningTimerKilled_) releaseRunable(job);
  runningTimerKilled_ = false;
}

LRESULT CALLBACK UiDispatcher::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kRunMessage) {
    instance().runPosted(static_cast<OwnerKey>(wp), reinterpret_cast<Runable*>(lp));
    return 0;
  }
  if (msg == WM_TIMER) {
    instance().runTimer(static_cast<UINT_PTR>(wp));
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

bool UiTimer::start(unsigned periodMs, Runable* job) {
  if (periodMs == 0 || !job) return false;
  stop();
  id_ = UiDispatcher::instance().setTimer(periodMs, job);
  return id_ != 0;
}

void UiTimer::stop() {
  if (id_) {
    UiDispatcher::instance().killTimer(id_);
    id_ = 0;
  }
}

void postToUi(Runable* job) { UiDispatcher::instance().post(defaultOwnerKey(), job); }

void postFunctionToUi(std::function<void()> function) { postToUi(makeRunable(std::move(function))); }
