#include "model/event_sink.h"

#include <atomic>

#include "common/log.h"
#include "model/downloader_model.h"
#include "report/event_batch.h"
#include "report/vt_reporter.h"

namespace {

class DefaultEventSink : public EventSink {
 public:
  void addEvent(const std::wstring& name, const std::vector<EventField>& fields) override {
    if (fields.empty()) {
      VTReporter::instance().addEvent(name);
      return;
    }
    VTReporter::instance().addEvent(
        name, [fields](rapidjson::Value& properties, rapidjson::Document::AllocatorType& allocator) {
          for (const auto& f : fields) {
            if (f.isNumber)
              report::addIntProperty(properties, allocator, f.name.c_str(), f.number);
            else
              report::addStringProperty(properties, allocator, f.name.c_str(), f.text);
          }
        });
  }
  // GA4 goes through the model's analytics. A worker reaches it only while the model exists (the model
  // joins its workers before it goes); an event raised when there is none is dropped, never the
  // reason to make a model nobody would close.
  void trackEvent(const std::wstring& name, const std::wstring& label) override {
    if (DownloaderModel* model = DownloaderModel::existing()) {
      model->trackEvent(name, label);
    } else {
      VLOG("eventSink", L"no model: GA4 event %s dropped", name.c_str());
    }
  }
  void trackEventNow(const std::wstring& name, const std::wstring& label) override {
    if (DownloaderModel* model = DownloaderModel::existing()) {
      model->trackEventNow(name, label);
    } else {
      VLOG("eventSink", L"no model: GA4 event %s dropped", name.c_str());
    }
  }
  void wake() override { VTReporter::instance().wake(); }
};

std::atomic<EventSink*> g_sink{nullptr};

}  // namespace

EventSink& eventSink() {
  static DefaultEventSink defaultSink;
  EventSink* sink = g_sink.load();
  return sink ? *sink : defaultSink;
}

void setEventSink(EventSink* sink) { g_sink.store(sink); }
