// Parsing of the channel's server documents: the customer-information document, the machine-channel
// answer and the two halves of the open-id package document (customer settings, game list).
// Pure functions over the document text; any thread.
#pragma once
#include <string>

#include "model/channel_settings.h"
#include "model/game_entry.h"

namespace customer_info {

// The entry of one language in the customer-information document.
struct CustomerInfo {
  bool isObject = false;  // false: not JSON, or the root is not an object
  bool hasInstallError = false;
  std::wstring installError;
  bool hasCustomerLink = false;
  std::wstring customerLink;
};
// `languageCode` names the member to read (ANSI); no other language is consulted.
CustomerInfo parseCustomerInfo(const std::string& text, const std::string& languageCode);

enum class ChannelStatus {
  NotJson,       // not JSON, or the root is not an object
  CodeNotRight,  // "code" missing, not an integer, or not 200
  Ok,            // "code" is 200; `channel` is set only when "data" is an integer above 0
};
struct ChannelAnswer {
  ChannelStatus status = ChannelStatus::NotJson;
  std::wstring channel;  // decimal text of "data", or empty
};
ChannelAnswer parseChannelAnswer(const std::string& text);

// Overwrites the members of `settings` that the document gives with the right type; others stay.
// False (nothing changed) when the root is not an object.
bool applyCustomerSettings(const std::string& text, ChannelSettings& settings);

// Appends the usable records of "result" (those with an apk URL, a game id or a package name).
// Returns the number appended; nothing when the root is not an object or "result" is not an array.
size_t appendAppList(const std::string& text, GameList& list);

}  // namespace customer_info
