// Where the model's operations send their events: the vendor reporter (addEvent, wake) and GA4
// (trackEvent through the model's analytics). Tests install their own sink to see the events.
// Any thread; setEventSink only while no worker raises events.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One member of an event's "properties": a text or a number.
struct EventField {
  std::string name;
  std::wstring text;
  int64_t number = 0;
  bool isNumber = false;

  static EventField textField(const char* name, const std::wstring& value) {
    EventField f;
    f.name = name;
    f.text = value;
    return f;
  }
  static EventField numberField(const char* name, int64_t value) {
    EventField f;
    f.name = name;
    f.number = value;
    f.isNumber = true;
    return f;
  }
};

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Queues a reporter event with its fields.
  virtual void addEvent(const std::wstring& name, const std::vector<EventField>& fields) = 0;
  // Queues a GA4 event.
  virtual void trackEvent(const std::wstring& name, const std::wstring& label) = 0;
  // Sends a GA4 event on the calling thread and returns when the post has ended.
  virtual void trackEventNow(const std::wstring& name, const std::wstring& label) = 0;
  // Uploads the reporter's queue now.
  virtual void wake() = 0;
};

// The sink in use: the one set by setEventSink, else the reporter and the model's analytics.
EventSink& eventSink();
// Replaces the sink (null restores the default); the caller keeps ownership.
void setEventSink(EventSink* sink);
