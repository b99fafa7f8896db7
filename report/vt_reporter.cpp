/*
 * Gathers events from any thread into a locked queue and uploads them in batches from one worker
 * thread. addEvent stamps and queues a record. The worker wakes on wake() or after kWaitMs. Each
 * reportCycle turns the whole queue into one JSON batch, signs it with a time stamp and the event
 * count, and posts it, with one retry. shutdown ends the loop after a final cycle for late events.
 */
#include "report/vt_reporter.h"

#include <ctime>

#include "common/log.h"
#include "common/text.h"
#include "report/report_settings.h"
#include "utility/usystem.h"

namespace {
int64_t secondsNow() { return static_cast<int64_t>(_time64(nullptr)); }

std::string newEventId() { return common::toUtf8(utility::usystem::newGuidString()); }
}  // namespace

VTReporter& VTReporter::instance() {
  // Never destroyed: the reporter is used until the process ends.
  static VTReporter* reporter = new VTReporter();
  return *reporter;
}

VTReporter::VTReporter() : transport(report::defaultTransport()) {
  InitializeCriticalSection(&lock);
  // Created here rather than in init so that wake() before init is harmless.
  wakeEvent.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
}

VTReporter::~VTReporter() {
  if (worker.isRunning()) shutdown();
  worker.stop(0);
  DeleteCriticalSection(&lock);
}

void VTReporter::init(const std::wstring& openIdValue, const std::wstring& deviceIdValue,
                      const std::wstring& languageValue) {
  openId = openIdValue;
  deviceId = deviceIdValue;
  language = languageValue;
  stopRequested = false;
  // The loop watches stopRequested, not the token, and shutdown sets it before waking the worker.
  if (!worker.start([this](const utility::StopToken&) { _threadReport(); })) {
    VLOG("VTReporter::init", L"start report thread error");
  }
}

void VTReporter::addEvent(const std::wstring& name, report::PropertyFiller filler) {
  report::ReportSettings settings = report::reportSettings();
  if (settings.isEdition4 && settings.isEdition4()) {
    VLOG("VTReporter::addEvent", L"player 4 32. not report!");
    return;
  }
  report::EventRecord record;
  record.eventKey = name;
  // Whole seconds times 1000, so the millisecond part is always zero.
  record.timeMs = secondsNow() * 1000;
  record.fillProperties = std::move(filler);
  EnterCriticalSection(&lock);
  events.push_back(std::move(record));
  LeaveCriticalSection(&lock);
}

void VTReporter::wake() {
  if (wakeEvent) SetEvent(wakeEvent.get());
}

void VTReporter::shutdown() {
  stopRequested = true;
  wake();
  // The worker gets kShutdownWaitMs to finish its last cycle. Only after that is a stop requested,
  // and the join waits at most kStopJoinMs more.
  if (!worker.waitFor(kShutdownWaitMs)) worker.requestStop();
  worker.stop(kStopJoinMs);
}

size_t VTReporter::queuedEvents() {
  EnterCriticalSection(&lock);
  size_t count = events.size();
  LeaveCriticalSection(&lock);
  return count;
}

void VTReporter::_threadReport() {
  while (!stopRequested) {
    VLOG("VTReporter::_threadReport", L"waitfor event");
    // Every return, whether signalled or timed out, runs a cycle, so queued events go out within
    // about kWaitMs even without wake().
    WaitForSingleObject(wakeEvent.get(), kWaitMs);
    VLOG("VTReporter::_threadReport", L"event comming");
    reportCycle();
  }
  // Events queued while the last cycle was posting would otherwise be lost at exit.
  if (queuedEvents() > 0) reportCycle();
}

void VTReporter::reportCycle() {
  report::EventIdentity identity{openId, deviceId, language};
  EnterCriticalSection(&lock);
  // The count, the batch and clear() share one lock hold. An event added meanwhile falls into the
  // next cycle, and the signed count matches the body.
  size_t count = events.size();
  std::string body = report::buildEventBatch(events, identity, newEventId);
  events.clear();
  LeaveCriticalSection(&lock);

  if (body.size() < 6) {
    VLOG("VTReporter::_threadReport", L"no body");
    return;
  }

  report::ReportSettings settings = report::reportSettings();
  int64_t stamp = report::requestTimestamp(secondsNow(), GetTickCount());
  std::string signature = report::signatureHeaderValue(report::signatureText(settings.signaturePrefix, stamp, count));
  // signatureHeaderValue yields either 8 characters or nothing, so an empty value drops the batch.
  if (signature.size() < 8) {
    VLOG("VTReporter::_threadReport", L"md5 calc error!!");
    return;
  }
  std::vector<std::string> headers;
  headers.push_back("timestamp: " + std::to_string(stamp));
  headers.push_back("signature: " + signature);

  VLOG("VTReporter::_threadReport", L"post report quest");
  std::string answer;
  bool sent = transport && transport(body, answer, settings.collectionUrl, headers);
  // Only a failed transfer is retried, once, with the same headers and time stamp.
  if (!sent && transport) {
    Sleep(kRetryPauseMs);
    answer.clear();
    sent = transport(body, answer, settings.collectionUrl, headers);
    if (!sent) answer.clear();
  }
  VLOG("VTReporter::_threadReport", L"report ret:%s", common::fromUtf8(answer).c_str());
}
