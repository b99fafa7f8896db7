#include "report/pcid.h"

#include <algorithm>

#include "common/md5.h"
#include "common/text.h"

namespace report {

namespace {

// Appends `value` in hexadecimal, at least `width` digits: what printf's "%0<width>X" (or "x") writes.
// The digits are ASCII, so the wide text is narrowed by copying.
void appendHex(std::string& out, unsigned long value, int width, bool upper = true) {
  for (wchar_t digit : common::hex(value, width, upper)) out.push_back(static_cast<char>(digit));
}

}  // namespace

std::string pcidFromAdapters(const std::vector<AdapterAddress>& adapters) {
  std::vector<std::string> texts;
  for (const AdapterAddress& address : adapters) {
    bool allZero = std::all_of(address.begin(), address.end(), [](unsigned char b) { return b == 0; });
    if (allZero) continue;
    std::string text;
    for (int i = 0; i < 6; ++i) appendHex(text, address[i], 2);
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
  std::string prefix;
  appendHex(prefix, static_cast<unsigned long>(texts.size()), 1, false);
  return prefix + "-" + digest;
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
  // The text goes into the log, the user's registry and a request's address: a command line, a line
  // break or a path planted in the file is no identifier.
  if (!isIdentifierText(text)) return std::string();
  return common::toAnsi(text);
}

bool isIdentifierText(const std::wstring& text) {
  for (wchar_t c : text) {
    const bool hex = (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
    if (!hex && c != L'-' && c != L'_') return false;
  }
  return true;
}

bool acceptRegistryPcid(const std::wstring& value) { return value.size() > 10; }

std::string formatGuid(unsigned long data1, unsigned short data2, unsigned short data3, const unsigned char data4[8]) {
  // "%08lX_%04X_%04x_%02X%02X_%02X%02X%02X%02X%02X%02X": the third group in lower case.
  std::string text;
  appendHex(text, data1, 8);
  text.push_back('_');
  appendHex(text, data2, 4);
  text.push_back('_');
  appendHex(text, data3, 4, false);
  text.push_back('_');
  for (int i = 0; i < 8; ++i) {
    if (i == 2) text.push_back('_');
    appendHex(text, data4[i], 2);
  }
  return text;
}

}  // namespace report
