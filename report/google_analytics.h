// GA4 Measurement Protocol sender and owner of the PC identifier shared with the installed emulator.
// trackEvent/trackEventNow/getPCID: any thread (the model calls getPCID once during init, before any
// event); setters: the UI thread during init/shutdown. One object, held by the model as `analytics`.
#pragma once
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "report/pcid_sources.h"
#include "report/report_transport.h"
#include "utility/runable_thread.h"

namespace vbox {

class GoogleAnalytics {
 public:
  // Pending jobs beyond this are dropped silently.
  static const size_t kMaxPendingJobs = 100;
  // At destruction the worker sends what is still queued for at most this long in total.
  static const unsigned kFinalSendMs = 2000;
  // After that bound a send still running is asked to stop and the worker joined within this (libcurl
  // looks for a stop request about once a second while a server keeps silent).
  static const unsigned kStopJoinMs = 2000;

  GoogleAnalytics();
  ~GoogleAnalytics();
  GoogleAnalytics(const GoogleAnalytics&) = delete;
  GoogleAnalytics& operator=(const GoogleAnalytics&) = delete;

  // Fills the identifier once: registry "pcmac", the shared data file, the adapters, a new GUID.
  void calcPCID();
  // calcPCID, then the identifier widened with the ANSI code page.
  std::wstring getPCID();
  // Queues one event for the worker; returns at once.
  void trackEvent(const std::wstring& name, const std::wstring& label);
  // Posts one event on the calling thread; returns when the post has ended.
  void trackEventNow(const std::wstring& name, const std::wstring& label);

  // Set during the model's initialisation, before the first event.
  void setMeasurementId(const std::wstring& id) { state->measurementId = id; }
  void setApiSecret(const std::wstring& secret) { state->apiSecret = secret; }
  // Set when the model shuts down: no event is accepted afterwards; those already queued are still
  // sent at destruction (within kFinalSendMs).
  void setDisabled(bool value) { state->disabled = value; }
  bool isDisabled() const { return state->disabled; }

  // Test seams, set before the first event: the identifier sources and the HTTP transport
  // (defaults: Win32 and libcurl).
  void setPcidSources(const report::PcidSources& sources) { state->pcidSources = sources; }
  void setTransport(report::PostFunction post) { state->transport = std::move(post); }
  size_t pendingJobs();

 private:
  struct Job {
    std::wstring name;
    std::wstring label;
  };
  // Everything the worker touches lives here, shared with the worker's job (which the worker slot
  // releases once the thread is joined).
  struct State {
    std::string pcid;
    std::mutex pcidMutex;
    std::deque<Job> tasks;
    std::mutex taskMutex;
    std::condition_variable taskCondition;
    bool workerFinished = true;
    bool stopRequested = false;  // send what is pending until stopDeadline, then end
    DWORD stopDeadline = 0;      // tick count
    bool busy = false;
    std::wstring measurementId;
    std::wstring apiSecret;
    std::atomic<bool> disabled{false};
    report::PcidSources pcidSources;
    report::PostFunction transport;
  };

  static void calcPCID(State& state);
  static void workerLoop(State& state, const utility::StopToken& stop);
  static void send(State& state, const Job& job);

  std::shared_ptr<State> state;
  // Started by the first event, ends at destruction. Started and stopped under state->taskMutex
  // (trackEvent may come from any thread), or in the destructor.
  RunableThread worker{"ga4"};
};

}  // namespace vbox
