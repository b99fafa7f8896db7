// Batched, signed upload of usage and failure events to the vendor's collection service.
// addEvent/wake: any thread; init/shutdown: the UI thread, once each. One process-wide instance.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/handles.h"
#include "report/event_batch.h"
#include "report/report_transport.h"
#include "utility/runable_thread.h"

class VTReporter {
 public:
  // The process-wide reporter (exists from first use to process exit).
  static VTReporter& instance();

  VTReporter();
  ~VTReporter();
  VTReporter(const VTReporter&) = delete;
  VTReporter& operator=(const VTReporter&) = delete;

  // Stores the identity, creates the wake event and starts the worker. Once.
  void init(const std::wstring& openId, const std::wstring& deviceId, const std::wstring& language);
  // Queues an event (dropped on edition 4); never blocks on the network. The worker is not woken.
  void addEvent(const std::wstring& name, report::PropertyFiller filler = report::PropertyFiller());
  // Sends what is queued now instead of at the next 20-second tick.
  void wake();
  // Last upload of what is queued, then the worker ends. After kShutdownWaitMs a post still running
  // is asked to stop (its transfer returns) and the worker joined within kStopJoinMs, else left to
  // end by itself (never terminated).
  void shutdown();

  // Test seams: the HTTP transport (default libcurl), the upload URL and prefix come from report settings.
  void setTransport(report::PostFunction post) { transport = std::move(post); }
  size_t queuedEvents();

  static const DWORD kWaitMs = 20000;
  static const DWORD kShutdownWaitMs = 8000;
  static const DWORD kStopJoinMs = 2000;
  static const DWORD kRetryPauseMs = 100;

 private:
  void _threadReport();
  void reportCycle();

  std::vector<report::EventRecord> events;
  RunableThread worker{"reporter"};
  CRITICAL_SECTION lock;
  common::ScopedHandle wakeEvent;
  std::wstring openId;
  std::wstring deviceId;
  std::wstring language;
  std::atomic<bool> stopRequested{false};
  report::PostFunction transport;
};
