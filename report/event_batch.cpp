/*
 * Serializes recorded events into a JSON array for upload, and produces the timestamp and
 * signature values sent with it. buildEventBatch writes each event's fixed fields and identity
 * properties, then lets the record's fillProperties add its own through addStringProperty or
 * addIntProperty. requestTimestamp, signatureText and signatureHeaderValue feed each other in that
 * order.
 */
#include "report/event_batch.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "common/md5.h"
#include "common/text.h"

namespace report {

const char kDazVersion[] = "8.28";

namespace {
rapidjson::Value utf8Value(const std::wstring& text, rapidjson::Document::AllocatorType& allocator) {
  std::string utf8 = common::toUtf8(text);
  rapidjson::Value value;
  // SetString with the allocator copies the bytes, so the value outlives the local utf8 string.
  value.SetString(utf8.c_str(), static_cast<rapidjson::SizeType>(utf8.size()), allocator);
  return value;
}
}  // namespace

void addStringProperty(rapidjson::Value& properties, rapidjson::Document::AllocatorType& allocator, const char* name,
                       const std::wstring& value) {
  rapidjson::Value key(name, allocator);
  properties.AddMember(key, utf8Value(value, allocator), allocator);
}

void addIntProperty(rapidjson::Value& properties, rapidjson::Document::AllocatorType& allocator, const char* name,
                    int64_t value) {
  rapidjson::Value key(name, allocator);
  properties.AddMember(key, rapidjson::Value(value), allocator);
}

std::string buildEventBatch(const std::vector<EventRecord>& events, const EventIdentity& identity,
                            const std::function<std::string()>& newEventId) {
  rapidjson::Document doc;
  doc.SetArray();
  auto& allocator = doc.GetAllocator();
  for (const EventRecord& record : events) {
    rapidjson::Value item(rapidjson::kObjectType);
    item.AddMember("appId", 1, allocator);
    // Without a generator, every event gets an empty eventId.
    std::string id = newEventId ? newEventId() : std::string();
    item.AddMember("eventId", rapidjson::Value(id.c_str(), static_cast<rapidjson::SizeType>(id.size()), allocator),
                   allocator);
    item.AddMember("eventKey", utf8Value(record.eventKey, allocator), allocator);
    item.AddMember("timestamp", rapidjson::Value(static_cast<int64_t>(record.timeMs)), allocator);

    rapidjson::Value properties(rapidjson::kObjectType);
    // StringRef stores no copy, which holds because the constant array lives for the whole
    // program.
    properties.AddMember("daz_version", rapidjson::StringRef(kDazVersion), allocator);
    properties.AddMember("daz_mac", utf8Value(identity.deviceId, allocator), allocator);
    properties.AddMember("device_id", utf8Value(identity.deviceId, allocator), allocator);
    properties.AddMember("openid", utf8Value(identity.openId, allocator), allocator);
    properties.AddMember("language", utf8Value(identity.language, allocator), allocator);
    properties.AddMember("downloader_package", 1, allocator);
    if (record.fillProperties) record.fillProperties(properties, allocator);
    item.AddMember("properties", properties, allocator);
    doc.PushBack(item, allocator);
  }
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  doc.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

int64_t requestTimestamp(int64_t secondsSince1970, uint32_t tickCount) {
  // Milliseconds come from the whole seconds plus the tick count's last three digits: 1000 s with
  // tick 123456 gives 1000456.
  return secondsSince1970 * 1000 + static_cast<int64_t>(tickCount % 1000);
}

std::string signatureText(const std::string& prefix, int64_t timestamp, size_t eventCount) {
  // Example: timestamp 1000456 and 3 events append "timestamp=1000456" and then "3072" to the
  // prefix, with no separator between them.
  return prefix + "timestamp=" + std::to_string(timestamp) + std::to_string(static_cast<uint64_t>(eventCount) * 1024);
}

std::string signatureHeaderValue(const std::string& text) {
  std::string digest = common::md5Hex(text);
  // A digest shorter than 16 characters gives an empty value; otherwise its last 8 hex characters
  // are used.
  if (digest.size() < 16) return std::string();
  return digest.substr(digest.size() - 8);
}

}  // namespace report
