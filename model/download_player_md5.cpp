#include "model/download_player_md5.h"

#include <windows.h>
#include <wincrypt.h>

#include <cctype>
#include <vector>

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
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string result;
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
  if (CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) &&
      CryptCreateHash(provider, CALG_MD5, 0, 0, &hash)) {
    std::vector<BYTE> buffer(1 << 20);
    bool ok = true;
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
        ok = false;
        break;
      }
      if (got == 0) break;
      if (!CryptHashData(hash, buffer.data(), got, 0)) {
        ok = false;
        break;
      }
    }
    BYTE digest[16];
    DWORD size = sizeof(digest);
    if (ok && CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0) && size == 16) {
      static const char kHex[] = "0123456789abcdef";
      for (BYTE b : digest) {
        result.push_back(kHex[b >> 4]);
        result.push_back(kHex[b & 15]);
      }
    }
  }
  if (hash) CryptDestroyHash(hash);
  if (provider) CryptReleaseContext(provider, 0);
  CloseHandle(file);
  return result;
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
