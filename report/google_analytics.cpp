#include "report/google_analytics.h"

#include <objbase.h>

#include "common/log.h"
#include "common/text.h"
#include "report/ga4_request.h"
#include "report/pcid.h"
#include "report/report_settings.h"

namespace vbox {

GoogleAnalytics::GoogleAnalytics() : pcidSources(report::win32PcidSources()), transport(report::defaultTransport()) {}

GoogleAnalytics::~GoogleAnalytics() {
  std::unique_lock<std::mutex> lock(taskMutex);
  if (!worker.valid()) return;
  if (busy) {
    // A send is in progress: the worker is left to finish on its own and must not be joined here.
    return;
  }
  stopRequested = true;
  lock.unlock();
  taskCondition.notify_all();
  worker.wait();
}

void GoogleAnalytics::calcPCID() {
  std::lock_guard<std::mutex> guard(pcidMutex);
  if (!pcid.empty()) return;

  std::wstring stored = pcidSources.readRegistry ? pcidSources.readRegistry() : std::wstring();
  if (report::acceptRegistryPcid(stored)) {
    pcid = common::toAnsi(stored);
    VLOG("vbox::GoogleAnalytics::calcPCID", L"read pcmac from pc %s", stored.c_str());
    if (!pcid.empty()) return;
  }

  std::string fileBytes = pcidSources.readDataFile ? pcidSources.readDataFile() : std::string();
  if (fileBytes.size() > 30) {
    pcid = report::pcidFromDataFile(fileBytes);
    VLOG("vbox::GoogleAnalytics::calcPCID", L"read from corvane %s", common::fromAnsi(pcid).c_str());
  }

  if (pcid.empty()) {
    if (pcidSources.listAdapters) pcid = report::pcidFromAdapters(pcidSources.listAdapters());
    if (pcid.empty()) {
      GUID guid{};
      if (SUCCEEDED(CoCreateGuid(&guid))) pcid = report::formatGuid(guid.Data1, guid.Data2, guid.Data3, guid.Data4);
    }
    VLOG("vbox::GoogleAnalytics::calcPCID", L"create pcmac %s", common::fromAnsi(pcid).c_str());
  }

  DWORD error = 0;
  if (pcidSources.saveRegistry && !pcidSources.saveRegistry(common::fromAnsi(pcid), error)) {
    VLOG("vbox::GoogleAnalytics::calcPCID", L"save rcmac error %d", static_cast<int>(error));
  }
}

std::wstring GoogleAnalytics::getPCID() {
  calcPCID();
  std::lock_guard<std::mutex> guard(pcidMutex);
  return common::fromAnsi(pcid);
}

void GoogleAnalytics::trackEvent(const std::wstring& name, const std::wstring& label) {
  if (disabled) return;
  std::unique_lock<std::mutex> lock(taskMutex);
  if (tasks.size() >= kMaxPendingJobs) return;
  tasks.push_back(Job{name, label});
  if (!worker.valid() || workerFinished) {
    if (worker.valid()) worker.wait();  // already finished: returns at once
    workerFinished = false;
    stopRequested = false;
    worker = std::async(std::launch::async, [this] { workerLoop(); });
  }
  lock.unlock();
  taskCondition.notify_one();
}

void GoogleAnalytics::trackEventNow(const std::wstring& name, const std::wstring& label) {
  if (disabled) return;
  send(Job{name, label});
}

size_t GoogleAnalytics::pendingJobs() {
  std::lock_guard<std::mutex> guard(taskMutex);
  return tasks.size();
}

void GoogleAnalytics::workerLoop() {
  for (;;) {
    calcPCID();
    std::unique_lock<std::mutex> lock(taskMutex);
    taskCondition.wait(lock, [this] { return stopRequested || !tasks.empty(); });
    if (stopRequested) {
      workerFinished = true;
      return;
    }
    Job job = tasks.front();
    tasks.pop_front();
    busy = true;
    lock.unlock();
    send(job);
    lock.lock();
    busy = false;
  }
}

void GoogleAnalytics::send(const Job& job) {
  std::string id;
  {
    std::lock_guard<std::mutex> guard(pcidMutex);
    id = pcid;
  }
  std::string body = report::buildGa4Body(id, job.name, job.label);
  std::string url = report::buildGa4Url(report::reportSettings().ga4Url, measurementId, apiSecret);
  std::string answer;
  if (transport) transport(body, answer, url, std::vector<std::string>());
}

}  // namespace vbox
