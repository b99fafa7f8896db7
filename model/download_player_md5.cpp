#include "model/download_player_md5.h"

#include <windows.h>

#include <cctype>
#include <vector>

#include "common/handles.h"
#include "common/md5.h"

namespace packagecheck {

namespace {

std::string normalised(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t\r\n");
  std::string out = text.substr(begin, end - begin + 1);
  for (char& c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string fileMd5Hex(const std::wstring& path) {
  common::ScopedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return {};
  common::Md5 md5;
  std::vector<unsigned char> buffer(1 << 20);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return {};
    if (got == 0) break;
    md5.update(buffer.data(), got);
  }
  return md5.hexDigest();
}

bool isMd5Text(const std::string& expected) {
  std::string text = normalised(expected);
  if (text.size() != 32) return false;
  for (char c : text)
    if (!isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool md5Equals(const std::string& expected, const std::string& actual) {
  return !actual.empty() && normalised(expected) == normalised(actual);
}

}  // namespace packagecheck
