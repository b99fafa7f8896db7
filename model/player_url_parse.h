// Reading the player-files document into the server data of the model, as a pure function over plain
// values (the parse task on the UI thread applies the result to the model). Any thread.
#pragma once
#include <string>

namespace playerfiles {

enum class Edition { k3, k4, k64, k9 };

// The server data the document can change. Fields absent from the document keep their values.
struct ServerData {
  std::wstring playerUrl, playerSpareUrl, playerVersion;
  std::string playerMd5;  // as delivered; may come from the "daz4" block when the edition's lacks one
  std::wstring player4Url, player4SpareUrl, player4Version;
  // MD5 delivered in the "daz4" block; empty when none (taken over by a switch to edition 4).
  std::string player4Md5;
  // MD5 delivered in the edition's own block (the one the package URL comes from); empty when none.
  std::string editionMd5;
};

struct ParseResult {
  bool isObject = false;     // false: the document was unusable and nothing was changed
  bool hasJumpUrl = false;   // "homeurl" gave a URL for the language or for "en"
  std::wstring jumpUrl;
};

// Applies "daz4" first, then the edition's block ("daz", "daz64", "daz9"; edition 4 copies the
// "daz4" values), then looks up "homeurl" for `languageCode`, falling back to "en".
ParseResult applyPlayerFiles(const std::string& body, Edition edition, const std::wstring& languageCode,
                             ServerData& data);

}  // namespace playerfiles
