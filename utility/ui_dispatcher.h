// Hands work to the UI thread. Workers post tasks (std::function, or a Runable that is released after
// it ran) under an owner key; the UI thread runs them in posting order. An owner that is torn down
// cancels its key, and whatever it still has queued is then destroyed unrun. Keys come from
// newOwnerKey(), a counter, so a cancelled key is never handed to a later owner. Timers run a Runable
// periodically on the UI thread.
// post/cancel/newOwnerKey: any thread. create/setTimer/killTimer: the UI thread only (checked in test builds).
#pragma once
#include <windows.h>

#include <cstdint>
#include <deque>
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

  // A key no other owner ever had: 1, 2, 3, ... (no address of an object can be that small on
  // Windows, so these never meet keys taken from addresses).
  static OwnerKey newOwnerKey();

  void post(OwnerKey owner, std::function<void()> task);
  void post(OwnerKey owner, Runable* job);
  void cancel(OwnerKey owner);
  UINT_PTR setTimer(unsigned periodMs, Runable* job);
  void killTimer(UINT_PTR id);

  HWND window() const { return window_; }
  DWORD uiThreadId() const { return uiThread_; }

 private:
  UiDispatcher();
  static LRESULT CALLBACK windowProc(HWND, UINT, WPARAM, LPARAM);
  void runNextPosted();
  void runTimer(UINT_PTR id);

  std::mutex lock_;
  std::map<OwnerKey, long> ownerTable_;
  struct Posted {
    OwnerKey owner;
    std::function<void()> task;
  };
  std::deque<Posted> queue_;  // under lock_; one wake-up message per entry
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
