// String bundle parsing with pugixml.
#include "resources/string_bundle.h"

#include <windows.h>

#include "common/log.h"
#include "common/text.h"
#include "pugixml.hpp"

namespace resources {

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
  pugi::xml_node root = doc.document_element();
  if (!root) {
    common::log(logFunction, __LINE__, L"load language error. root is null");
    return false;
  }
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element || std::string(child.name()) != "String") continue;
    std::string id = child.attribute("id").value();
    std::string content = child.text().get();
    if (id.empty() || content.empty()) continue;
    strings[common::fromUtf8(id)] = common::fromUtf8(content);
  }
  return true;
}

}  // namespace resources
