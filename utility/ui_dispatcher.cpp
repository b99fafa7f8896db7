#include "utility/ui_dispatcher.h"

#include <atomic>
#include <memory>

#include "utility/thread_check.h"

namespace {
std::atomic<UiDispatcher::OwnerKey> g_lastOwnerKey{0};
}  // namespace

UiDispatcher::OwnerKey UiDispatcher::newOwnerKey() { return ++g_lastOwnerKey; }

UiDispatcher::OwnerKey defaultOwnerKey() {
  static const UiDispatcher::OwnerKey key = UiDispatcher::newOwnerKey();
  return key;
}

UiDispatcher& UiDispatcher::instance() {
  // Created once, on the UI thread at start-up, and never destroyed.
  static UiDispatcher* dispatcher = new UiDispatcher();
  return *dispatcher;
}

UiDispatcher::UiDispatcher() : uiThread_(GetCurrentThreadId()) {
  utility::setUiThreadId(uiThread_);
  window_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (window_) SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UiDispatcher::windowProc));
}

void UiDispatcher::post(OwnerKey owner, std::function<void()> task) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = ownerTable_.find(owner);
    if (it == ownerTable_.end()) {
      ownerTable_[owner] = 1;
    } else if (it->second >= 0) {
      ++it->second;
    }
    queue_.push_back(Posted{owner, std::move(task)});
  }
  // Without a wake-up the entry would wait for the next one; a failed post is rare enough (no window,
  // a full message queue) that the entry is simply left for the next wake-up.
  if (window_) PostMessageW(window_, kRunMessage, 0, 0);
}

void UiDispatcher::cancel(OwnerKey owner) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = ownerTable_.find(owner);
  if (it != ownerTable_.end()) it->second = -1;
}

void UiDispatcher::runNextPosted() {
  // Every message takes the oldest entry: entries run in posting order, also when a task pumps
  // messages itself (a modal box) and the next entry runs inside it.
  Posted next{0, nullptr};
  bool deliver = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (queue_.empty()) return;
    next = std::move(queue_.front());
    queue_.pop_front();
    auto it = ownerTable_.find(next.owner);
    if (it != ownerTable_.end() && it->second >= 0) {
      --it->second;
      deliver = true;
    }
  }
  if (deliver && next.task) next.task();
  // `next` is destroyed here, on the UI thread, run or not.
}

UINT_PTR UiDispatcher::setTimer(unsigned periodMs, std::function<void()> job) {
  utility::checkUiThread("UiDispatcher::setTimer");
  UINT_PTR id = ++lastTimerId_;
  if (!job || !window_ || !SetTimer(window_, id, periodMs, nullptr)) return 0;
  timerTable_[id] = std::make_shared<std::function<void()>>(std::move(job));
  return id;
}

void UiDispatcher::killTimer(UINT_PTR id) {
  utility::checkUiThread("UiDispatcher::killTimer");
  auto it = timerTable_.find(id);
  if (it == timerTable_.end()) return;
  timerTable_.erase(it);
  KillTimer(window_, id);
}

void UiDispatcher::runTimer(UINT_PTR id) {
  auto it = timerTable_.find(id);
  if (it == timerTable_.end()) return;
  // Held here: the job may stop its own timer while it runs, and is destroyed when it returns.
  std::shared_ptr<std::function<void()>> job = it->second;
  (*job)();
}

LRESULT CALLBACK UiDispatcher::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kRunMessage) {
    instance().runNextPosted();
    return 0;
  }
  if (msg == WM_TIMER) {
    instance().runTimer(static_cast<UINT_PTR>(wp));
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

bool UiTimer::start(unsigned periodMs, std::function<void()> job) {
  utility::checkUiThread("UiTimer::start");
  if (periodMs == 0 || !job) return false;
  stop();
  id_ = UiDispatcher::instance().setTimer(periodMs, std::move(job));
  return id_ != 0;
}

void UiTimer::stop() {
  if (id_) {
    UiDispatcher::instance().killTimer(id_);
    id_ = 0;
  }
}

void postFunctionToUi(std::function<void()> function) {
  UiDispatcher::instance().post(defaultOwnerKey(), std::move(function));
}
