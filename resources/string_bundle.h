// String bundles ("language/downloader_<code>.xml"): <StringBundle><String id="..">text</String>...
// Parsed into a caller's map. Any thread (no shared state).
#pragma once
#include <map>
#include <string>

namespace resources {

// Fills `strings` from the bundle text; logs and returns false when the XML is not well formed or has
// no root element (then `strings` keeps what it had). Log lines carry `logFunction`.
bool loadLanguageBundle(const std::wstring& bundleText, std::map<std::wstring, std::wstring>& strings,
                        const char* logFunction = "DownloaderModel::loadLanguage");

}  // namespace resources
