/*
 * Reads server JSON into customer info, a channel answer, channel settings and a game list. Each
 * public function first runs parseObject and gives up when the root is not an object. The reader
 * helpers then copy a member only when it is present with the expected JSON type, and otherwise
 * leave the destination as it was. Strings are decoded from UTF-8, except the game list's
 * resolution and gameid, which are decoded as ANSI.
 */
#include "model/customer_info.h"

#include "common/text.h"
#include "model/json_parse.h"

namespace customer_info {
namespace {

// Parses `text` (a leading UTF-8 byte-order mark is skipped); true when the root is an object.
bool parseObject(const std::string& text, rapidjson::Document& doc) {
  // Text shorter than three bytes compares unequal, so start stays 0 and nothing is skipped.
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  json::parse(doc, text.data() + start, text.size() - start);
  return !doc.HasParseError() && doc.IsObject();
}

// The returned pointer points into the document, so it is valid only while that document lives.
const rapidjson::Value* member(const rapidjson::Value& object, const char* name) {
  auto it = object.FindMember(name);
  return it == object.MemberEnd() ? nullptr : &it->value;
}

std::string rawString(const rapidjson::Value& value) {
  return std::string(value.GetString(), value.GetStringLength());
}

// Copies a string member decoded from UTF-8; false when absent or not a string.
bool readUtf8(const rapidjson::Value& object, const char* name, std::wstring& out) {
  const rapidjson::Value* v = member(object, name);
  if (!v || !v->IsString()) return false;
  out = common::fromUtf8(rawString(*v));
  return true;
}

bool readAnsi(const rapidjson::Value& object, const char* name, std::wstring& out) {
  const rapidjson::Value* v = member(object, name);
  if (!v || !v->IsString()) return false;
  out = common::fromAnsi(rawString(*v));
  return true;
}

// Only the exact string "1" gives true; "true" gives false, and a number 1 (not a string) leaves
// out unchanged.
void readFlagText(const rapidjson::Value& object, const char* name, bool& out) {
  const rapidjson::Value* v = member(object, name);
  if (v && v->IsString()) out = rawString(*v) == "1";
}

// The second branch catches values above INT64_MAX, which IsInt64 rejects; bool, string or double
// members leave out unchanged.
void readIntFlag(const rapidjson::Value& object, const char* name, bool& out) {
  const rapidjson::Value* v = member(object, name);
  if (!v) return;
  if (v->IsInt64()) out = v->GetInt64() != 0;
  else if (v->IsUint64()) out = v->GetUint64() != 0;
}

}  // namespace

CustomerInfo parseCustomerInfo(const std::string& text, const std::string& languageCode) {
  CustomerInfo info;
  rapidjson::Document doc;
  // Returns before isObject is set, so a caller can tell malformed text from an object that lacks
  // the language entry.
  if (!parseObject(text, doc)) return info;
  info.isObject = true;
  // The entry is keyed by languageCode; for example, "en" selects {"en":{"installError":...}}.
  const rapidjson::Value* entry = member(doc, languageCode.c_str());
  if (!entry || !entry->IsObject()) return info;
  info.hasInstallError = readUtf8(*entry, "installError", info.installError);
  info.hasCustomerLink = readUtf8(*entry, "customerLink", info.customerLink);
  return info;
}

ChannelAnswer parseChannelAnswer(const std::string& text) {
  ChannelAnswer answer;
  rapidjson::Document doc;
  if (!parseObject(text, doc)) return answer;
  const rapidjson::Value* code = member(doc, "code");
  // Only the integer 200 counts; the string "200" or the double 200.0 gives CodeNotRight.
  if (!code || !code->IsInt64() || code->GetInt64() != 200) {
    answer.status = ChannelStatus::CodeNotRight;
    return answer;
  }
  answer.status = ChannelStatus::Ok;
  const rapidjson::Value* data = member(doc, "data");
  // A channel is set only for positive values; 0 or a negative value leaves it as it was. The
  // Uint64 branch takes values above INT64_MAX, such as 18446744073709551615.
  if (data && data->IsInt64() && data->GetInt64() > 0) {
    answer.channel = common::decimal(data->GetInt64());
  } else if (data && data->IsUint64() && !data->IsInt64()) {
    answer.channel = common::decimal(data->GetUint64());
  }
  return answer;
}

// Overlays onto the existing settings: absent or mistyped members keep their earlier values, and
// true is returned even when nothing matched.
bool applyCustomerSettings(const std::string& text, ChannelSettings& settings) {
  rapidjson::Document doc;
  if (!parseObject(text, doc)) return false;
  readUtf8(doc, "launch_h", settings.launchH);
  readUtf8(doc, "launch_V", settings.launchV);
  readUtf8(doc, "title", settings.title);
  readUtf8(doc, "runapp", settings.runApp);
  readUtf8(doc, "qqlink", settings.qqLink);
  readUtf8(doc, "shortcutname", settings.shortcutName);
  readUtf8(doc, "shortcuturl", settings.shortcutUrl);
  readUtf8(doc, "heapsize", settings.heapSize);
  readIntFlag(doc, "ad", settings.showAd);
  readIntFlag(doc, "cleanmodel", settings.cleanModel);
  readIntFlag(doc, "runappstore", settings.runAppStore);
  const rapidjson::Value* root = member(doc, "root");
  if (root && root->IsBool()) settings.rootEnabled = root->GetBool() ? 1 : 0;
  return true;
}

size_t appendAppList(const std::string& text, GameList& list) {
  rapidjson::Document doc;
  if (!parseObject(text, doc)) return 0;
  const rapidjson::Value* result = member(doc, "result");
  if (!result || !result->IsArray()) return 0;
  size_t added = 0;
  // Items that are not objects are skipped without being counted.
  for (const rapidjson::Value& item : result->GetArray()) {
    if (!item.IsObject()) continue;
    GameEntry entry;
    readUtf8(item, "app_download_url", entry.apkUrl);
    readUtf8(item, "app_package_name", entry.packageName);
    readUtf8(item, "gamename", entry.name);
    readUtf8(item, "game_slt_url", entry.gameSltUrl);
    readAnsi(item, "resolution", entry.resolution);
    readAnsi(item, "gameid", entry.gameId);
    readUtf8(item, "app_icon", entry.iconUrl);
    readUtf8(item, "app_obb", entry.obbUrl);
    readFlagText(item, "from_appstore", entry.fromAppStore);
    readFlagText(item, "xapk", entry.isXapk);
    // An item is kept when it has any of apkUrl, gameId or packageName; one with only gamename is
    // dropped. The return value counts only the entries appended.
    if (entry.apkUrl.empty() && entry.gameId.empty() && entry.packageName.empty()) continue;
    list.push_back(entry);
    ++added;
  }
  return added;
}

}  // namespace customer_info
