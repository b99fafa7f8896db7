#include "report/pcid.h"

#include <algorithm>
#include <cstdio>

#include "common/md5.h"
#include "common/text.h"

namespace report {

std::string pcidFromAdapters(const std::vector<AdapterAddress>& adapters) {
  std::vector<std::string> texts;
  for (const AdapterAddress& address : adapters) {
    bool allZero = std::all_of(address.begin(), address.end(), [](unsigned char b) { return b == 0; });
    if (allZero) continue;
    char text[16];
    snprintf(text, sizeof(text), "%02X%02X%02X%02X%02X%02X", address[0], address[1], address[2], address[3],
             address[4], address[5]);
    texts.push_back(text);
  }
  if (texts.empty()) return std::string();
  std::sort(texts.begin(), texts.end());
  std::string joined;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i) joined += '|';
    joined += texts[i];
  }
  // The texts are ASCII, so the ANSI form is the same bytes.
  std::string digest = common::md5Hex(joined);
  if (texts.size() < 2) return digest;
  char prefix[16];
  snprintf(prefix, sizeof(prefix), "%x-", static_cast<unsigned>(texts.size()));
  return prefix + digest;
}

std::string pcidFromDataFile(const std::string& bytes) {
  if (bytes.size() <= 30) return std::string();
  std::wstring text;
  text.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    wchar_t ch = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (ch == L'\0') break;  // a terminating NUL ends the text; it must not reach the identifier
    text.push_back(ch);
  }
  return common::toAnsi(text);
}

bool acceptRegistryPcid(const std::wstring& value) { return value.size() > 10; }

std::string formatGuid(unsigned long data1, unsigned short data2, unsigned short data3, const unsigned char data4[8]) {
  char text[64];
  snprintf(text, sizeof(text), "%08lX_%04X_%04x_%02X%02X_%02X%02X%02X%02X%02X%02X", data1, data2, data3, data4[0],
           data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
  return text;
}

}  // namespace report
