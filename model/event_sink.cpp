#include "model/event_sink.h"

#include <atomic>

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
  void trackEvent(const std::wstring& name, const std::wstring& label) override {
    DownloaderModel::instance()->trackEvent(name, label);
  }
  void trackEventNow(const std::wstring& name, const std::wstring& label) override {
    DownloaderModel::instance()->trackEventNow(name, label);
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
