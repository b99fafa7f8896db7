/*
 * Builds the two parts of one GA4 Measurement Protocol post: a compact JSON body carrying a single
 * event, with the PC identifier as client_id, and the collection URL with the measurement id and
 * secret as query values. Both are pure string work.
 */
#include "report/ga4_request.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "common/text.h"

namespace report {

const char kEventCategory[] = "8.28";

std::string buildGa4Body(const std::string& pcid, const std::wstring& name, const std::wstring& label) {
  // The post sends the body as it is, declared as UTF-8: every text goes in as UTF-8 (the identifier
  // is held in the ANSI code page).
  const std::string utf8Name = common::toUtf8(name);
  const std::string utf8Label = common::toUtf8(label);
  const std::string utf8Pcid = common::toUtf8(common::fromAnsi(pcid));
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("client_id");
  // Lengths are passed explicitly, so the writer does not scan for a terminator.
  writer.String(utf8Pcid.c_str(), static_cast<rapidjson::SizeType>(utf8Pcid.size()));
  writer.Key("events");
  // Each body holds exactly one event object: its name, then params with the shared fixed category
  // and the label.
  writer.StartArray();
  writer.StartObject();
  writer.Key("name");
  writer.String(utf8Name.c_str(), static_cast<rapidjson::SizeType>(utf8Name.size()));
  writer.Key("params");
  writer.StartObject();
  writer.Key("event_category");
  writer.String(kEventCategory);
  writer.Key("event_label");
  writer.String(utf8Label.c_str(), static_cast<rapidjson::SizeType>(utf8Label.size()));
  writer.EndObject();
  writer.EndObject();
  writer.EndArray();
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

// The endpoint goes in unchanged, so it must not already hold a query.
std::string buildGa4Url(const std::string& endpoint, const std::wstring& measurementId, const std::wstring& apiSecret) {
  return endpoint + "?measurement_id=" + common::toAnsi(common::percentEncode(measurementId)) +
         "&api_secret=" + common::toAnsi(common::percentEncode(apiSecret));
}

}  // namespace report
