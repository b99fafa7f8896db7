/*
 * Converts between UTF-16 and byte encodings with the system's WideCharToMultiByte and
 * MultiByteToWideChar, escapes control characters for one-line output, percent-encodes URL parts
 * and writes numbers without printf. Both converters make a sizing call first, then convert into a
 * buffer of exactly that size.
 */
#include "common/text.h"

#include <windows.h>

namespace common {
namespace {

// The call without a buffer returns the needed length; zero or less means failure (with
// WC_ERR_INVALID_CHARS, for example, an unpaired surrogate), and the result is then empty, as for
// empty input.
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

bool isLineBreakOrControl(wchar_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

std::wstring escapeLineBreaks(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    if (!isLineBreakOrControl(c)) {
      out += c;
    } else if (c == L'\r') {
      out += L"\\r";
    } else if (c == L'\n') {
      out += L"\\n";
    } else if (c == L'\t') {
      out += L"\\t";
    } else {
      static const wchar_t kHex[] = L"0123456789abcdef";
      out += L"\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
    }
  }
  return out;
}

std::wstring percentEncode(const std::wstring& value) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring out;
  // Works on UTF-8 bytes, so "é" becomes "%C3%A9" and a space "%20"; text that fails to convert
  // gives an empty result.
  for (unsigned char b : toUtf8(value)) {
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                            b == '.' || b == '_' || b == '~';
    if (unreserved) {
      out += static_cast<wchar_t>(b);
    } else {
      out += L'%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::wstring decimal(long long value) {
  // The narrow conversion is the library's own digit writer, without printf.
  const std::string digits = std::to_string(value);
  return std::wstring(digits.begin(), digits.end());
}

std::wstring decimal(unsigned long long value) {
  const std::string digits = std::to_string(value);
  return std::wstring(digits.begin(), digits.end());
}

std::wstring hex(unsigned long long value, int width, bool upperCase) {
  const wchar_t* digits = upperCase ? L"0123456789ABCDEF" : L"0123456789abcdef";
  wchar_t text[16];
  int n = 0;
  // Digits are collected lowest first; the do-while writes one "0" for zero, and sixteen places
  // hold any 64-bit value.
  do {
    text[n++] = digits[value & 15];
    value >>= 4;
  } while (value);
  // Zeros only pad up to `width`, and a longer number is never cut: hex(0xAB, 4) gives "00AB",
  // hex(0x12345, 2) gives "12345".
  std::wstring out(width > n ? static_cast<size_t>(width - n) : 0, L'0');
  while (n) out += text[--n];
  return out;
}

}  // namespace common
