// An EventSink that records what it is given, installed for the life of the object. Any thread.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "model/event_sink.h"

namespace install_test {

// While an instance lives, it is the sink that setEventSink installed. Its destructor sets the
// sink to null. All recording and reading goes through mutex_.
class RecordingEventSink : public EventSink {
 public:
  struct Event {
    std::wstring kind;  // "add", "track" or "wake"
    std::wstring name;
    std::vector<EventField> fields;
    // The label is empty for add and wake events. The fields are empty for track, trackNow and
    // wake events.
    std::wstring label;
  };

  RecordingEventSink() { setEventSink(this); }
  ~RecordingEventSink() override { setEventSink(nullptr); }

  void addEvent(const std::wstring& name, const std::vector<EventField>& fields) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({L"add", name, fields, L""});
  }
  void trackEvent(const std::wstring& name, const std::wstring& label) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({L"track", name, {}, label});
  }
  void trackEventNow(const std::wstring& name, const std::wstring& label) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({L"trackNow", name, {}, label});
  }
  void wake() override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({L"wake", L"", {}, L""});
  }
  // Returns a copy made under the lock, so a caller can read it while other threads keep adding
  // events.
  std::vector<Event> events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }
  // "add:install_fail{failure_reason=timeout}", "track:install_fail_timeout(100)", "wake".
  std::vector<std::wstring> summary() {
    std::vector<std::wstring> out;
    // The loop runs over the copy from events(), so the lock is held only while that copy is made.
    for (const auto& e : events()) {
      if (e.kind == L"wake") {
        out.push_back(L"wake");
      } else if (e.kind == L"track") {
        out.push_back(L"track:" + e.name + L"(" + e.label + L")");
      } else {
        std::wstring s = L"add:" + e.name;
        if (!e.fields.empty()) {
          s += L"{";
          for (size_t i = 0; i < e.fields.size(); ++i) {
            if (i) s += L",";
            // Each character of the field's name is widened one by one into the wide string.
            s += std::wstring(e.fields[i].name.begin(), e.fields[i].name.end()) + L"=";
            // A numeric field shows only "#" in place of its value. A text field shows its text.
            s += e.fields[i].isNumber ? L"#" : e.fields[i].text;
          }
          s += L"}";
        }
        out.push_back(s);
      }
    }
    return out;
  }

 private:
  // Needed because the sink may be called from any thread while a test reads it.
  std::mutex mutex_;
  std::vector<Event> events_;
};

}  // namespace install_test
