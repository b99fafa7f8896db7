// Hands work to the UI thread. Workers post tasks (callables taken by value) under an owner key; the
// UI thread runs them in posting order and destroys them there, run or not. An owner that is torn
// down cancels its key, and whatever it still has queued is then destroyed unrun. Keys come from
// newOwnerKey(), a counter, so a cancelled key is never handed to a later owner. Timers run a
// callable periodically on the UI thread.
// post/cancel/newOwnerKey: any thread. create/setTimer/killTimer: the UI thread only (checked in test builds).
#pragma once
#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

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
  void cancel(OwnerKey owner);
  // 0 when no timer could be set (the job is then dropped).
  UINT_PTR setTimer(unsigned periodMs, std::function<void()> job);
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
  // Shared so that a job that stops its own timer lives until it returns.
  std::map<UINT_PTR, std::shared_ptr<std::function<void()>>> timerTable_;
  UINT_PTR lastTimerId_ = 0;
  HWND window_ = nullptr;
  DWORD uiThread_ = 0;
};

// A periodic UI-thread timer that owns its job until stopped. UI thread only.
class UiTimer {
 public:
  UiTimer() = default;
  ~UiTimer() { stop(); }
  UiTimer(const UiTimer&) = delete;
  UiTimer& operator=(const UiTimer&) = delete;
  bool start(unsigned periodMs, std::function<void()> job);
  void stop();
  bool running() const { return id_ != 0; }

 private:
  UINT_PTR id_ = 0;
};

// Posts under the process-wide default owner key.
void postFunctionToUi(std::function<void()> function);
UiDispatcher::OwnerKey defaultOwnerKey();
