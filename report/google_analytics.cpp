#include "report/google_analytics.h"

#include <objbase.h>

#include <chrono>
#include <cstdint>

#include "common/log.h"
#include "common/text.h"
#include "report/ga4_request.h"
#include "report/pcid.h"
#include "report/report_settings.h"

namespace vbox {

GoogleAnalytics::GoogleAnalytics() : state(std::make_shared<State>()) {
  state->pcidSources = report::win32PcidSources();
  state->transport = report::defaultTransport();
}

GoogleAnalytics::~GoogleAnalytics() {
  {
    // Events queued just before the end (the old-system notice, a cancel) still go out, within a bound.
    std::unique_lock<std::mutex> lock(state->taskMutex);
    if (!state->workerFinished) {
      state->stopRequested = true;
      state->stopDeadline = GetTickCount() + kFinalSendMs;
      state->taskCondition.notify_all();
      state->taskCondition.wait_for(lock, std::chrono::milliseconds(kFinalSendMs),
                                    [this] { return state->workerFinished; });
    }
  }
  // A send still running after the bound is asked to stop: its transfer returns, and the worker ends
  // without sending the rest.
  worker.requestStop();
  worker.stop(kStopJoinMs);
}

void GoogleAnalytics::calcPCID() { calcPCID(*state); }

void GoogleAnalytics::calcPCID(State& s) {
  std::lock_guard<std::mutex> guard(s.pcidMutex);
  if (!s.pcid.empty()) return;
  const report::PcidSources& sources = s.pcidSources;

  std::wstring stored = sources.readRegistry ? sources.readRegistry() : std::wstring();
  if (report::acceptRegistryPcid(stored)) {
    s.pcid = common::toAnsi(stored);
    VLOG("vbox::GoogleAnalytics::calcPCID", L"read pcmac from pc %s", stored.c_str());
    if (!s.pcid.empty()) return;
  }

  std::string fileBytes = sources.readDataFile ? sources.readDataFile() : std::string();
  if (fileBytes.size() > 30) {
    s.pcid = report::pcidFromDataFile(fileBytes);
    VLOG("vbox::GoogleAnalytics::calcPCID", L"read from corvane %s", common::fromAnsi(s.pcid).c_str());
    if (s.pcid.empty()) VLOG("vbox::GoogleAnalytics::calcPCID", L"the identifier file holds no identifier: not used");
  }

  if (s.pcid.empty()) {
    if (sources.listAdapters) s.pcid = report::pcidFromAdapters(sources.listAdapters());
    if (s.pcid.empty()) {
      GUID guid{};
      if (SUCCEEDED(CoCreateGuid(&guid))) s.pcid = report::formatGuid(guid.Data1, guid.Data2, guid.Data3, guid.Data4);
    }
    VLOG("vbox::GoogleAnalytics::calcPCID", L"create pcmac %s", common::fromAnsi(s.pcid).c_str());
  }

  DWORD error = 0;
  if (sources.saveRegistry && !sources.saveRegistry(common::fromAnsi(s.pcid), error)) {
    VLOG("vbox::GoogleAnalytics::calcPCID", L"save rcmac error %d", static_cast<int>(error));
  }
}

std::wstring GoogleAnalytics::getPCID() {
  calcPCID(*state);
  std::lock_guard<std::mutex> guard(state->pcidMutex);
  return common::fromAnsi(state->pcid);
}

void GoogleAnalytics::trackEvent(const std::wstring& name, const std::wstring& label) {
  if (state->disabled) return;
  std::unique_lock<std::mutex> lock(state->taskMutex);
  if (state->tasks.size() >= kMaxPendingJobs) return;
  state->tasks.push_back(Job{name, label});
  if (state->workerFinished) {
    worker.stop(INFINITE);  // an earlier worker has ended already: this only waits for its return
    state->workerFinished = false;
    state->stopRequested = false;
    std::shared_ptr<State> s = state;
    const bool started = worker.start([s](const utility::StopToken& stop) { workerLoop(*s, stop); },
                                      [s] {
                                        // The loop failed outside a send: the next event starts a new
                                        // worker, and the destructor does not wait for this one.
                                        std::lock_guard<std::mutex> guard(s->taskMutex);
                                        s->workerFinished = true;
                                        s->taskCondition.notify_all();
                                      });
    if (!started) {
      state->workerFinished = true;  // the event stays queued for the next attempt
      common::log("vbox::GoogleAnalytics::trackEvent", __LINE__, L"no thread for sending events");
    }
  }
  lock.unlock();
  state->taskCondition.notify_one();
}

void GoogleAnalytics::trackEventNow(const std::wstring& name, const std::wstring& label) {
  if (state->disabled) return;
  send(*state, Job{name, label});
}

size_t GoogleAnalytics::pendingJobs() {
  std::lock_guard<std::mutex> guard(state->taskMutex);
  return state->tasks.size();
}

void GoogleAnalytics::workerLoop(State& s, const utility::StopToken& stop) {
  for (;;) {
    runGuarded("GoogleAnalytics::workerLoop", [&s] { calcPCID(s); });
    std::unique_lock<std::mutex> lock(s.taskMutex);
    // Only the destructor asks the worker to stop, and it sets stopRequested first, which wakes this.
    s.taskCondition.wait(lock, [&s] { return s.stopRequested || !s.tasks.empty(); });
    const bool pastDeadline =
        s.stopRequested && static_cast<int32_t>(GetTickCount() - s.stopDeadline) >= 0;
    if (s.tasks.empty() || pastDeadline || stop.stopRequested()) {
      s.workerFinished = true;
      s.taskCondition.notify_all();
      return;
    }
    Job job = s.tasks.front();
    s.tasks.pop_front();
    s.busy = true;
    lock.unlock();
    runGuarded("GoogleAnalytics::workerLoop", [&s, &job] { send(s, job); });  // one lost event at most
    lock.lock();
    s.busy = false;
  }
}

void GoogleAnalytics::send(State& s, const Job& job) {
  std::string id;
  {
    std::lock_guard<std::mutex> guard(s.pcidMutex);
    id = s.pcid;
  }
  std::string body = report::buildGa4Body(id, job.name, job.label);
  std::string url = report::buildGa4Url(report::reportSettings().ga4Url, s.measurementId, s.apiSecret);
  std::string answer;
  if (s.transport) s.transport(body, answer, url, std::vector<std::string>());
}

}  // namespace vbox
