// Hands work to the UI thread. Workers post Runables under an owner key; the UI thread runs them in
// posting order. An owner that is torn down cancels its key, and whatever it still has queued is then
// released unrun. Timers run a Runable periodically on the UI thread.
// post/cancel: any thread. create/setTimer/killTimer: the UI thread only.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "utility/runable.h"

class UiDispatcher {
 public:
  static constexpr UINT kRunMessage = 8888;
  using OwnerKey = uintptr_t;

  // The process-wide dispatcher; created on the first call, which must come from the UI thread.
  static UiDispatcher& instance();

  void post(OwnerKey owner, Runable* job);
  void cancel(OwnerKey owner);
  UINT_PTR setTimer(unsigned periodMs, Runable* job);
  void killTimer(UINT_PTR id);

  HWND window() const { return window_; }
  DWORD uiThreadId() const { return uiThread_; }

 private:
  UiDispatcher();
  static LRESULT CALLBACK windowProc(HWND, UINT, WPARAM, LPARAM);
  void runPosted(OwnerKey owner, Runable* job);
  void runTimer(UINT_PTR id);

  std::mutex lock_;
  std::map<OwnerKey, long> ownerTable_;
  std::map<UINT_PTR, Runable*> timerTable_;
  UINT_PTR lastTimerId_ = 0;
  UINT_PTR runningTimer_ = 0;       // the timer whose job is running now (UI thread)
  bool runningTimerKilled_ = false;  // that job stopped its own timer while running
  HWND window_ = nullptr;
  DWORD uiThread_ = 0;
};

// A periodic UI-thread timer that owns its Runable until stopped. UI thread only.
class UiTimer {
 public:
  UiTimer() = default;
  ~UiTimer() { stop(); }
  UiTimer(const UiTimer&) = delete;
  UiTimer& operator=(const UiTimer&) = delete;
  bool start(unsigned periodMs, Runable* job);
  void stop();
  bool running() const { return id_ != 0; }

 private:
  UINT_PTR id_ = 0;
};

// Posts under the process-wide default owner key.
void postToUi(Runable* job);
void postFunctionToUi(std::function<void()> function);
UiDispatcher::OwnerKey defaultOwnerKey();
