#include "config/endpoint_override.h"

#include <windows.h>

#include <cwctype>
#include <vector>

#include "common/handles.h"
#include "common/log.h"

namespace endpoint {
namespace {

std::wstring lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

bool isLoopbackIpv4(const std::wstring& host) {
  int octets = 0;
  size_t i = 0;
  int first = -1;
  while (i <= host.size()) {
    size_t start = i;
    int value = 0;
    while (i < host.size() && host[i] >= L'0' && host[i] <= L'9') {
      value = value * 10 + (host[i] - L'0');
      if (value > 255 || i - start >= 3) return false;
      ++i;
    }
    if (i == start) return false;
    if (octets == 0) first = value;
    ++octets;
    if (i == host.size()) break;
    if (host[i] != L'.' || octets == 4) return false;
    ++i;
  }
  return octets == 4 && first == 127;
}

bool isLoopbackHost(const std::wstring& host) {
  std::wstring h = lower(host);
  // IPv6 loopback passes only as "[::1]".
  return h == L"localhost" || h == L"[::1]" || isLoopbackIpv4(h);
}

}  // namespace

std::wstring loopbackBase(const std::wstring& value) {
  std::wstring v = value;
  while (!v.empty() && (v.back() == L' ' || v.back() == L'/')) v.pop_back();
  size_t lead = v.find_first_not_of(L' ');
  if (lead == std::wstring::npos) return L"";
  v = v.substr(lead);

  size_t sep = v.find(L"://");
  if (sep == std::wstring::npos) return L"";
  std::wstring scheme = lower(v.substr(0, sep));
  if (scheme != L"http" && scheme != L"https") return L"";
  std::wstring authority = v.substr(sep + 3);
  // Only the authority may remain: a path, query, fragment, user info, backslash or space refuses
  // the value.
  if (authority.empty() || authority.find_first_of(L"/?#@\\ ") != std::wstring::npos) return L"";

  std::wstring host = authority, port;
  size_t colon = authority.rfind(L':');
  size_t bracket = authority.rfind(L']');
  // The last colon separates a port only after any closing bracket: "[::1]:8080" gives host
  // "[::1]" and port "8080", while "[::1]" has no port.
  if (colon != std::wstring::npos && (bracket == std::wstring::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of(L"0123456789") != std::wstring::npos)
      return L"";
    if (std::stoul(port) == 0 || std::stoul(port) > 65535) return L"";
  }
  if (!isLoopbackHost(host)) return L"";
  return scheme + L"://" + lower(host) + (port.empty() ? L"" : L":" + port);
}

std::wstring rewriteUrl(const std::wstring& url, const std::wstring& base) {
  if (base.empty()) return url;
  size_t sep = url.find(L"://");
  if (sep == std::wstring::npos) return url;
  // Everything from the first "/", "?" or "#" after the authority is kept; a URL without "://"
  // comes back unchanged.
  size_t rest = url.find_first_of(L"/?#", sep + 3);
  return base + (rest == std::wstring::npos ? std::wstring() : url.substr(rest));
}

const wchar_t* const kOverrideKey = L"SOFTWARE\\Morvek\\VeltroDev";
const wchar_t* const kOverrideValue = L"Endpoint";

std::wstring readOverrideFromRegistry() {
  // The 64-bit view, so that a plain "reg add" reaches this 32-bit program on 64-bit Windows too.
  common::ScopedRegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kOverrideKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.receive()) !=
      ERROR_SUCCESS)
    return L"";
  std::vector<wchar_t> buffer(1024, L'\0');
  DWORD type = 0;
  // One element is held back so the value always fits a terminator; a longer value fails the query
  // and is logged as unreadable.
  DWORD bytes = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
  LONG rc =
      RegQueryValueExW(key.get(), kOverrideValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes);
  key.reset();
  if (rc == ERROR_FILE_NOT_FOUND) return L"";
  if (rc != ERROR_SUCCESS || type != REG_SZ) {
    VLOG("endpoint::readOverrideFromRegistry", L"Endpoint ignored: not a readable REG_SZ value (status %d, type %d)",
         static_cast<int>(rc), static_cast<int>(type));
    return L"";
  }
  std::wstring value(buffer.data(), bytes / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  std::wstring base = loopbackBase(value);
  if (base.empty())
    VLOG("endpoint::readOverrideFromRegistry", L"Endpoint ignored, not a loopback base: %s", value.c_str());
  else
    VLOG("endpoint::readOverrideFromRegistry", L"test override: vendor endpoints redirected to %s", base.c_str());
  return base;
}

}  // namespace endpoint
