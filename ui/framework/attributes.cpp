// Attribute value parsing: strict, so that a typo in a layout is reported instead of becoming 0.
#include "ui/framework/attributes.h"

#include <cwchar>
#include <vector>

#include "ui/framework/skin_limits.h"

namespace fw {
namespace {
// Strips only spaces and tabs from both ends; a value made only of blanks becomes empty, which
// every parser below then refuses.
std::wstring trim(const std::wstring& s) {
  size_t a = s.find_first_not_of(L" \t");
  if (a == std::wstring::npos) return std::wstring();
  size_t b = s.find_last_not_of(L" \t");
  return s.substr(a, b - a + 1);
}

// Splits on each comma and requires every piece to be a valid integer and the count to match
// exactly, so "1,2,3" for four values, "1,,3,4" and a trailing "1,2," all fail. `out` is assigned
// only after everything has parsed.
bool parseIntList(const std::wstring& value, size_t count, std::vector<int>& out) {
  std::vector<int> numbers;
  size_t start = 0;
  while (true) {
    size_t comma = value.find(L',', start);
    int n = 0;
    if (!parseInt(value.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start), n)) {
      return false;
    }
    numbers.push_back(n);
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  if (numbers.size() != count) return false;
  out = numbers;
  return true;
}
}  // namespace

// Takes an optional sign followed by decimal digits only. The magnitude is built in a long long
// and checked after each digit, and the sign is applied at the end.
bool parseInt(const std::wstring& value, int& out) {
  std::wstring t = trim(value);
  if (t.empty()) return false;
  size_t i = (t[0] == L'-' || t[0] == L'+') ? 1 : 0;
  // A lone "+" or "-" has no digits and is refused.
  if (i == t.size()) return false;
  long long n = 0;
  for (size_t k = i; k < t.size(); ++k) {
    if (t[k] < L'0' || t[k] > L'9') return false;
    n = n * 10 + (t[k] - L'0');
    if (n > fw::limits::kMaxLayoutNumber) return false;  // refused, never wrapped
  }
  out = static_cast<int>(t[0] == L'-' ? -n : n);
  return true;
}

bool parseBool(const std::wstring& value, bool& out) {
  std::wstring t = trim(value);
  // Matching is exact and case-sensitive, so "True" or "yes" is refused.
  if (t == L"true" || t == L"1") { out = true; return true; }
  if (t == L"false" || t == L"0") { out = false; return true; }
  return false;
}

bool parseColor(const std::wstring& value, DWORD& out) {
  std::wstring t = trim(value);
  // A "#" or "0x" prefix is required, so bare hex is refused, and "0x" alone falls to the refusal.
  if (!t.empty() && t[0] == L'#') t = t.substr(1);
  else if (t.size() > 2 && t[0] == L'0' && (t[1] == L'x' || t[1] == L'X')) t = t.substr(2);
  else return false;
  // Either prefix accepts six or eight digits, so "0xRRGGBB" works too.
  if (t.size() != 6 && t.size() != 8) return false;
  DWORD n = 0;
  for (wchar_t c : t) {
    int d = (c >= L'0' && c <= L'9') ? c - L'0' : (c >= L'a' && c <= L'f') ? c - L'a' + 10
          : (c >= L'A' && c <= L'F') ? c - L'A' + 10 : -1;
    if (d < 0) return false;
    n = (n << 4) | static_cast<DWORD>(d);
  }
  // Six digits get opaque alpha: "#FF8000" gives 0xFFFF8000, while eight digits are kept exactly
  // as written.
  out = t.size() == 6 ? (0xFF000000u | n) : n;
  return true;
}

bool parseRect(const std::wstring& value, RECT& out) {
  std::vector<int> n;
  if (!parseIntList(value, 4, n)) return false;
  out = RECT{n[0], n[1], n[2], n[3]};
  return true;
}

bool parseSize(const std::wstring& value, SIZE& out) {
  std::vector<int> n;
  if (!parseIntList(value, 2, n)) return false;
  out = SIZE{n[0], n[1]};
  return true;
}

}  // namespace fw
