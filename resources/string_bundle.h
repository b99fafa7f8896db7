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

// Validation of a bundle file's bytes (UTF-8) before use: size, well-formed XML with one root, at most
// limits::kMaxBundleStrings strings of at most limits::kMaxBundleStringChars each. False with `problem`.
bool checkLanguageBundle(const std::string& bytes, std::wstring& problem);

// The bundle file `name` of the skin: an override that fails checkLanguageBundle is ignored (logged)
// for the embedded copy. UI thread (reads the skin file table).
bool readLanguageBundle(const std::wstring& name, std::string& bytes);

}  // namespace resources
