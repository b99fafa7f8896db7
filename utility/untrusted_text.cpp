/*
 * Checks text from outside before it becomes a name, command-line token, log line or web address.
 * The token checks share consistsOf, which applies a length limit and a per-character test.
 * nameProblem checks each character first, then the whole name, and ends with isDeviceName. No
 * state is kept.
 */
#include "utility/untrusted_text.h"

#include <cwctype>

#include "common/text.h"

namespace utility {
namespace untrusted {

namespace {

std::wstring upper(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towupper(c));
  return s;
}

// Windows maps these names to devices whatever extension follows ("NUL.ico" is the null device).
bool isDeviceName(const std::wstring& name) {
  // The stem is the text before the first dot, with trailing blanks removed. "nul.ico" gives "NUL"
  // and "COM1 .txt" gives "COM1", and both are refused.
  std::wstring stem = upper(name.substr(0, name.find(L'.')));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  if (stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL" || stem == L"CONIN$" ||
      stem == L"CONOUT$")
    return true;
  // Only one digit from 1 to 9 counts, so "COM0" and "COM10" (a stem of size 5) are not device
  // names.
  return stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
         stem[3] >= L'1' && stem[3] <= L'9';
}

bool isAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool isAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool isTokenCharacter(wchar_t c) { return isAsciiDigit(c) || isAsciiLetter(c) || c == L'.' || c == L'_'; }

template <typename Allowed>
bool consistsOf(const std::wstring& text, size_t maxLength, Allowed allowed) {
  // Empty text, and text over maxLength (20 for isOpenId, 100 for isPlainToken), fails before any
  // character is looked at.
  if (text.empty() || text.size() > maxLength) return false;
  for (wchar_t c : text)
    if (!allowed(c)) return false;
  return true;
}

}  // namespace

bool isOpenId(const std::wstring& text) { return consistsOf(text, kMaxIdLength, isTokenCharacter); }

bool isPlainToken(const std::wstring& text) { return consistsOf(text, kMaxNameLength, isTokenCharacter); }

bool isPackageName(const std::wstring& text) { return isPlainToken(text) && isSafeName(text); }

bool isLanguageToken(const std::wstring& text) { return consistsOf(text, 3, isAsciiLetter); }

bool isSingleLine(const std::wstring& text) {
  for (wchar_t c : text)
    if (common::isLineBreakOrControl(c)) return false;
  return true;
}

const wchar_t* nameProblem(const std::wstring& name) {
  if (name.empty()) return L"empty";
  if (name.size() > kMaxNameLength) return L"longer than 100 characters";
  for (wchar_t c : name) {
    if (c < 0x20 || c == 0x7F) return L"control character";
    if (c == L'\\' || c == L'/' || c == L':') return L"path separator";
    if (c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' || c == L'|') return L"character not allowed in names";
  }
  // The character checks run first, so "a:b" reports a separator. ".." is refused anywhere in the
  // name, while a single dot is refused only at the end ("a.b.").
  if (name.find(L"..") != std::wstring::npos) return L"\"..\"";
  if (name.back() == L'.' || name.back() == L' ') return L"trailing dot or blank";
  if (isDeviceName(name)) return L"reserved device name";
  return nullptr;
}

bool isWebAddress(const std::wstring& url) {
  size_t sep = url.find(L"://");
  if (sep == std::wstring::npos) return false;
  std::wstring scheme = upper(url.substr(0, sep));
  if (scheme != L"HTTP" && scheme != L"HTTPS") return false;
  size_t hostEnd = url.find_first_of(L"/?#", sep + 3);
  if (hostEnd == sep + 3 || sep + 3 >= url.size()) return false;  // no host
  for (wchar_t c : url)
    if (c <= 0x20 || c == 0x7F || c == L'"' || c == L'\\') return false;
  return true;
}

}  // namespace untrusted
}  // namespace utility
