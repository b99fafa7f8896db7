/*
 * Reads the player-files JSON into the caller's ServerData without touching the model. A document
 * that is not a JSON object changes nothing. Each field is overwritten only by a string member of
 * its name, and package addresses must also pass the web-address test. The daz4 block is applied
 * first, then the edition's own block, and then homeurl for the jump URL.
 */
#include "model/player_url_parse.h"

#include "common/text.h"
#include "common/log.h"
#include "model/json_parse.h"
#include "utility/untrusted_text.h"

namespace playerfiles {

namespace {

// A member that is present as a string; anything else counts as absent.
const rapidjson::Value* stringMember(const rapidjson::Value& object, const char* name) {
  auto it = object.FindMember(name);
  if (it == object.MemberEnd() || !it->value.IsString()) return nullptr;
  return &it->value;
}

// The length comes from RapidJSON rather than from a terminating NUL, so a string with embedded
// zero bytes is copied whole.
std::string narrow(const rapidjson::Value& v) { return std::string(v.GetString(), v.GetStringLength()); }

void copyText(const rapidjson::Value& block, const char* name, std::wstring& field) {
  if (const rapidjson::Value* v = stringMember(block, name)) field = common::fromUtf8(narrow(*v));
}

void copyBytes(const rapidjson::Value& block, const char* name, std::string& field) {
  if (const rapidjson::Value* v = stringMember(block, name)) field = narrow(*v);
}

// A package address: taken only when it is http or https, otherwise left as it was and logged.
void copyUrl(const rapidjson::Value& block, const char* name, std::wstring& field) {
  const rapidjson::Value* v = stringMember(block, name);
  if (!v) return;
  std::wstring url = common::fromUtf8(narrow(*v));
  // A rejected address leaves the field with the value the caller put in, so an earlier address
  // stays in use.
  if (utility::untrusted::isWebAddress(url)) {
    field = url;
  } else {
    VLOG("playerfiles::applyPlayerFiles", L"ignore package address [%s]: not http or https", url.c_str());
  }
}

const rapidjson::Value* objectMember(const rapidjson::Value& root, const char* name) {
  auto it = root.FindMember(name);
  if (it == root.MemberEnd() || !it->value.IsObject()) return nullptr;
  return &it->value;
}

}  // namespace

ParseResult applyPlayerFiles(const std::string& body, Edition edition, const std::wstring& languageCode,
                             ServerData& data) {
  ParseResult result;
  rapidjson::Document doc;
  json::parse(doc, body.data(), body.size());
  if (doc.HasParseError() || !doc.IsObject()) return result;
  result.isObject = true;

  std::string md5Of4;
  if (const rapidjson::Value* block = objectMember(doc, "daz4")) {
    copyText(*block, "ver", data.player4Version);
    // The daz4 md5 goes into playerMd5 first, so for the other editions the edition block's md5
    // replaces it only when that block has one.
    copyBytes(*block, "md5", data.playerMd5);
    copyBytes(*block, "md5", md5Of4);
    // md5Of4 starts empty, so a daz4 block without an md5 clears player4Md5, while a missing daz4
    // block leaves player4Md5 as it was.
    data.player4Md5 = md5Of4;
    copyUrl(*block, "url", data.player4Url);
    copyUrl(*block, "url_spare", data.player4SpareUrl);
  }

  // Unlike the other fields, editionMd5 is cleared on each call, so it holds only what this
  // document delivers.
  data.editionMd5.clear();
  if (edition == Edition::k4) {
    data.playerVersion = data.player4Version;
    data.playerUrl = data.player4Url;
    data.playerSpareUrl = data.player4SpareUrl;
    data.editionMd5 = md5Of4;
  } else {
    // Edition k3 reads the "daz" block.
    const char* name = edition == Edition::k64 ? "daz64" : edition == Edition::k9 ? "daz9" : "daz";
    if (const rapidjson::Value* block = objectMember(doc, name)) {
      copyText(*block, "ver", data.playerVersion);
      copyBytes(*block, "md5", data.playerMd5);
      copyBytes(*block, "md5", data.editionMd5);
      copyUrl(*block, "url", data.playerUrl);
      copyUrl(*block, "url_spare", data.playerSpareUrl);
    }
  }

  if (const rapidjson::Value* home = objectMember(doc, "homeurl")) {
    // The language code is looked up as a UTF-8 member name; a missing or non-string entry falls
    // back to "en", and without either no jump URL is reported.
    const rapidjson::Value* url = stringMember(*home, common::toUtf8(languageCode).c_str());
    if (!url) url = stringMember(*home, "en");
    if (url) {
      result.hasJumpUrl = true;
      result.jumpUrl = common::fromAnsi(narrow(*url));
    }
  }
  return result;
}

}  // namespace playerfiles
