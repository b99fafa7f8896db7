#include "common/text.h"

#include <windows.h>

namespace common {
namespace {

std::string narrow(const std::wstring& text, UINT codePage, DWORD flags) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr,
                      nullptr);
  return out;
}

std::wstring widen(const std::string& text, UINT codePage, DWORD flags) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

}  // namespace

// Invalid UTF-8 or UTF-16 is rejected (empty result) rather than silently patched.
std::string toUtf8(const std::wstring& text) { return narrow(text, CP_UTF8, WC_ERR_INVALID_CHARS); }
std::wstring fromUtf8(const std::string& text) { return widen(text, CP_UTF8, MB_ERR_INVALID_CHARS); }
std::string toAnsi(const std::wstring& text) { return narrow(text, CP_ACP, 0); }
std::wstring fromAnsi(const std::string& text) { return widen(text, CP_ACP, 0); }

}  // namespace common
