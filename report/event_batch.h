// Pure building blocks of one event upload: the record type, the compact JSON batch, the request
// time stamp and the signature. Any thread.
#pragma once
#include <rapidjson/document.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace report {

// Adds an event's own members to its "properties" object while the batch is built (worker thread,
// under the reporter's lock: it must not add events itself).
using PropertyFiller =
    std::function<void(rapidjson::Value& properties, rapidjson::Document::AllocatorType& allocator)>;

struct EventRecord {
  std::wstring eventKey;
  int64_t timeMs = 0;  // seconds since 1970 (UTC) times 1000
  PropertyFiller fillProperties;
};

// Values every event carries in its "properties".
struct EventIdentity {
  std::wstring openId;
  std::wstring deviceId;
  std::wstring language;
};

// The fixed version text of every event ("daz_version"), also the GA4 event category.
extern const char kDazVersion[];

// The compact JSON array of `events`, oldest first, each with a fresh id from `newEventId`.
std::string buildEventBatch(const std::vector<EventRecord>& events, const EventIdentity& identity,
                            const std::function<std::string()>& newEventId);

// seconds * 1000 + tick % 1000.
int64_t requestTimestamp(int64_t secondsSince1970, uint32_t tickCount);

// prefix + "timestamp=" + timestamp + (eventCount * 1024), all decimal, nothing between.
std::string signatureText(const std::string& prefix, int64_t timestamp, size_t eventCount);

// The last 8 characters of the lower-case hex MD5 of `text`; empty when the digest is too short.
std::string signatureHeaderValue(const std::string& text);

// Helpers for fillers: a string member (converted to UTF-8) and an integer member.
void addStringProperty(rapidjson::Value& properties, rapidjson::Document::AllocatorType& allocator, const char* name,
                       const std::wstring& value);
void addIntProperty(rapidjson::Value& properties, rapidjson::Document::AllocatorType& allocator, const char* name,
                    int64_t value);

}  // namespace report
