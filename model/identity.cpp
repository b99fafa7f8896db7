/*
 * Reads the executable's file-name stem as identity tokens, vets them, maps the type token to an
 * edition and splits a "|"-separated key=value command line. The private helpers trim only spaces
 * and tabs, lower-case with towlower, split while keeping empty pieces, and join tokens with "_".
 * The expected path is stemOf, then parseStem, then checkedIdentity. No function keeps state.
 */
#include "model/identity.h"

#include <cwctype>
#include <vector>

#include "utility/untrusted_text.h"

namespace identity {
namespace {

std::wstring trimBlanks(const std::wstring& s) {
  size_t b = s.find_first_not_of(L" \t");
  if (b == std::wstring::npos) return L"";
  size_t e = s.find_last_not_of(L" \t");
  return s.substr(b, e - b + 1);
}

std::wstring lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

std::vector<std::wstring> split(const std::wstring& s, wchar_t separator) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(separator, start);
    // Text without the separator gives one part, and empty text gives one empty part; "a__b" gives
    // "a", "", "b".
    parts.push_back(s.substr(start, at == std::wstring::npos ? std::wstring::npos : at - start));
    if (at == std::wstring::npos) break;
    start = at + 1;
  }
  return parts;
}

bool allDigits(const std::wstring& s) {
  for (wchar_t c : s)
    if (c < L'0' || c > L'9') return false;
  return true;  // an empty token counts as all digits
}

std::wstring join(const std::vector<std::wstring>& tokens, size_t first, size_t last) {
  std::wstring out;
  // `last` is clamped to the token count, and first > last yields an empty string.
  for (size_t i = first; i <= last && i < tokens.size(); ++i) {
    if (i > first) out += L'_';
    out += tokens[i];
  }
  return out;
}

}  // namespace

std::wstring stemOf(const std::wstring& modulePath) {
  size_t slash = modulePath.rfind(L'\\');
  if (slash == std::wstring::npos) slash = modulePath.rfind(L'/');
  if (slash == std::wstring::npos) return L"";
  std::wstring name = modulePath.substr(slash + 1);
  size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? name : name.substr(0, dot);
}

FileIdentity parseStem(const std::wstring& stem) {
  FileIdentity id;
  std::vector<std::wstring> tokens = split(stem, L'_');
  for (std::wstring& t : tokens) t = trimBlanks(t);
  const size_t n = tokens.size();
  // The last token is never read as an id. With 4 tokens the third is the open id and the fourth
  // is ignored.
  if (n < 4) return id;
  id.present = true;
  id.type = tokens[0];
  id.language = tokens[1];
  if (n == 4) {
    id.openId = tokens[2];
  } else if (allDigits(tokens[2])) {
    id.openId = tokens[2];
    if (n - 2 >= 3) id.googleId = join(tokens, 3, n - 2);
  } else {
    // The stem "veltro4_en_com.pkg_123_g1_x" (6 tokens) gives package "com.pkg", open id "123" and
    // Google id "g1". With only 5 tokens there is no Google id.
    id.package = tokens[2];
    id.openId = tokens[3];
    if (n - 2 >= 4) id.googleId = join(tokens, 4, n - 2);
  }
  return id;
}

FileIdentity checkedIdentity(const FileIdentity& id, std::vector<std::wstring>& dropped) {
  namespace untrusted = utility::untrusted;
  FileIdentity checked = id;
  auto drop = [&dropped](std::wstring& value, const wchar_t* what) {
    dropped.push_back(std::wstring(what) + L" [" + value + L"]");
    value.clear();
  };
  // Each check runs only on a non-empty value, so an absent token is never reported in `dropped`.
  if (!checked.openId.empty() && !untrusted::isOpenId(checked.openId)) drop(checked.openId, L"open id");
  // Longer language tokens are no language code anyway and are ignored by the grammar.
  if (!checked.language.empty() && checked.language.size() <= 3 && !untrusted::isLanguageToken(checked.language))
    drop(checked.language, L"language");
  if (!checked.package.empty() && !untrusted::isPackageName(checked.package)) drop(checked.package, L"package");
  if (!checked.googleId.empty() && !untrusted::isPlainToken(checked.googleId)) drop(checked.googleId, L"google id");
  return checked;
}

int editionOfType(const std::wstring& type) {
  const std::wstring t = lower(type);
  if (t == L"veltro4") return 4;
  if (t == L"veltro64") return 64;
  if (t == L"veltro3") return 3;
  if (t == L"veltro9") return 9;
  return 0;
}

bool isAdvertisingOpenId(const std::wstring& openId) {
  long value = 0;
  for (wchar_t c : openId) {
    // Reading stops at the first non-digit, so "2050abc" counts as 2050 and is accepted.
    if (c < L'0' || c > L'9') break;
    value = value * 10 + (c - L'0');
    if (value > 100000) return false;  // far outside the range; stop before overflowing
  }
  return value >= 2001 && value <= 2999;
}

std::map<std::wstring, std::wstring> parseCommandLine(const std::wstring& commandLine) {
  std::wstring text = commandLine;
  // Text of 5 characters or fewer keeps its quotes.
  if (text.size() > 5) {
    if (text.front() == L'"') text.erase(0, 1);
    if (!text.empty() && text.back() == L'"') text.pop_back();
  }
  std::map<std::wstring, std::wstring> entries;
  size_t start = 0;
  for (;;) {
    size_t bar = text.find(L'|', start);
    const std::wstring item = text.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start);
    size_t eq = item.find(L'=');
    if (eq != std::wstring::npos) {
      std::wstring key = lower(trimBlanks(item.substr(0, eq)));
      // The value is everything after the first "=", so "a=b=c" maps key "a" to "b=c".
      if (!key.empty()) entries[key] = trimBlanks(item.substr(eq + 1));
    }
    if (bar == std::wstring::npos) break;
    start = bar + 1;
  }
  return entries;
}

}  // namespace identity
