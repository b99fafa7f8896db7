#include "common/safe_path.h"

#include <windows.h>

#include <vector>

namespace common {
namespace safepath {
namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool sameText(const std::wstring& a, const std::wstring& b) {
  // The file system compares names without regard to case; so does this, with the system's table.
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The root ("C:" or "\\server\share" as two components after a UNC mark) and the names below it.
struct Parsed {
  bool full = false;
  bool unc = false;
  std::vector<std::wstring> parts;  // drive ("C:") or server and share first, then the names
};

Parsed parse(const std::wstring& text) {
  Parsed p;
  const std::wstring path = withoutLongPrefix(text);
  size_t pos = 0;
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
    p.unc = true;
    pos = 2;
  } else if (path.size() >= 3 && path[1] == L':' && isSeparator(path[2]) &&
             ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'))) {
    p.parts.push_back(path.substr(0, 2));
    pos = 3;
  } else {
    return p;
  }
  while (pos < path.size()) {
    size_t end = pos;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    if (end > pos) p.parts.push_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  for (const std::wstring& part : p.parts) {
    if (part == L"." || part == L"..") return Parsed();
  }
  // A UNC path needs its server and its share.
  p.full = !p.unc || p.parts.size() >= 2;
  return p;
}

}  // namespace

std::wstring withoutLongPrefix(const std::wstring& path) {
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
  return path;
}

bool isMeantPath(const std::wstring& reported, const std::wstring& meant) {
  const Parsed a = parse(reported), b = parse(meant);
  if (!a.full || !b.full || a.unc != b.unc || a.parts.size() != b.parts.size()) return false;
  for (size_t i = 0; i < a.parts.size(); ++i) {
    if (!sameText(a.parts[i], b.parts[i])) return false;
  }
  return true;
}

bool splitFolderAndName(const std::wstring& path, std::wstring& folder, std::wstring& name) {
  size_t sep = path.find_last_of(L"\\/");
  if (sep == std::wstring::npos || sep == 0) return false;
  name = path.substr(sep + 1);
  folder = path.substr(0, sep + 1);
  if (folder.back() == L'/') folder.back() = L'\\';
  return !name.empty() && name != L"." && name != L".." && name.find(L':') == std::wstring::npos;
}

}  // namespace safepath
}  // namespace common
