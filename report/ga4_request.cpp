#include "report/ga4_request.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "common/text.h"

namespace report {

const char kEventCategory[] = "8.28";

std::string buildGa4Body(const std::string& pcid, const std::wstring& name, const std::wstring& label) {
  std::string ansiName = common::toAnsi(name);
  std::string ansiLabel = common::toAnsi(label);
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("client_id");
  writer.String(pcid.c_str(), static_cast<rapidjson::SizeType>(pcid.size()));
  writer.Key("events");
  writer.StartArray();
  writer.StartObject();
  writer.Key("name");
  writer.String(ansiName.c_str(), static_cast<rapidjson::SizeType>(ansiName.size()));
  writer.Key("params");
  writer.StartObject();
  writer.Key("event_category");
  writer.String(kEventCategory);
  writer.Key("event_label");
  writer.String(ansiLabel.c_str(), static_cast<rapidjson::SizeType>(ansiLabel.size()));
  writer.EndObject();
  writer.EndObject();
  writer.EndArray();
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::string buildGa4Url(const std::string& endpoint, const std::wstring& measurementId, const std::wstring& apiSecret) {
  return endpoint + "?measurement_id=" + common::toAnsi(measurementId) + "&api_secret=" + common::toAnsi(apiSecret);
}

}  // namespace report
