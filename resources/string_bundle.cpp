// String bundle parsing with pugixml.
#include "resources/string_bundle.h"

#include <windows.h>

#include "common/log.h"
#include "common/text.h"
#include "pugixml.hpp"
#include "resources/skin_files.h"
#include "resources/skin_limits.h"

namespace resources {
namespace limits = resources::limits;

// Parses UTF-16 bundle text and adds each String child of the root that has a non-empty id and
// text to `strings`; entries already there stay, and a later id overwrites an earlier one.
bool loadLanguageBundle(const std::wstring& bundleText, std::map<std::wstring, std::wstring>& strings,
                        const char* logFunction) {
  int length = static_cast<int>(bundleText.size());
  common::log(logFunction, __LINE__, L"load language length %d", length);
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(bundleText.data(), bundleText.size() * sizeof(wchar_t),
                                                  pugi::parse_default, pugi::encoding_wchar);
  // pugixml accepts several top-level elements; a well-formed document has exactly one.
  int roots = 0;
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element) ++roots;
  }
  // An empty document or one without a single root element counts as a parse failure.
  if (!parsed || roots != 1) {
    common::log(logFunction, __LINE__, L"language load from string error. length:%d, error:%d", length,
                static_cast<int>(GetLastError()));
    return false;
  }
  // Reached only with exactly one root element, so root is that element.
  pugi::xml_node root = doc.document_element();
  if (!root) {
    common::log(logFunction, __LINE__, L"load language error. root is null");
    return false;
  }
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
    // Other element names and non-element nodes between children are skipped.
    if (child.type() != pugi::node_element || std::string(child.name()) != "String") continue;
    std::string id = child.attribute("id").value();
    std::string content = child.text().get();
    if (id.empty() || content.empty()) continue;
    strings[common::fromUtf8(id)] = common::fromUtf8(content);
  }
  return true;
}

// Sizes from 1 byte to kMaxBundleBytes pass the first test; then come UTF-8 conversion, XML
// parsing, exactly one root element, and the count and length bounds, with the first failure named
// in `problem`.
bool checkLanguageBundle(const std::string& bytes, std::wstring& problem) {
  if (bytes.empty() || bytes.size() > limits::kMaxBundleBytes) {
    problem = L"size " + common::decimal(bytes.size()) + L" bytes";
    return false;
  }
  // The bundle reaches the parser as UTF-16: bytes that are not UTF-8 would convert to nothing.
  if (common::fromUtf8(bytes).empty()) {
    problem = L"not UTF-8 text";
    return false;
  }
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    problem = L"XML error at byte " + common::decimal(parsed.offset) + L": " + common::fromUtf8(parsed.description());
    return false;
  }
  int roots = 0;
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element) ++roots;
  }
  if (roots != 1) {
    problem = L"not one root element";
    return false;
  }
  int strings = 0;
  // Every element child counts towards kMaxBundleStrings, not only String ones, and the length is
  // measured in UTF-16 units after conversion.
  for (pugi::xml_node child = doc.document_element().first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (++strings > limits::kMaxBundleStrings) {
      problem = L"more than " + common::decimal(limits::kMaxBundleStrings) + L" strings";
      return false;
    }
    if (common::fromUtf8(child.text().get()).size() > limits::kMaxBundleStringChars) {
      problem = L"string " + common::fromUtf8(child.attribute("id").value()) + L" longer than " +
                common::decimal(limits::kMaxBundleStringChars) + L" characters";
      return false;
    }
  }
  return true;
}

bool readLanguageBundle(const std::wstring& name, std::string& bytes) {
  // The override in the skin folder is used when it passes checkLanguageBundle; otherwise the
  // embedded copy must pass it.
  return readCheckedSkinFile(name, bytes, checkLanguageBundle);
}

}  // namespace resources
