#include "config/endpoint_override.h"

#include <windows.h>

#include <cwctype>
#include <vector>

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
  if (authority.empty() || authority.find_first_of(L"/?#@\\ ") != std::wstring::npos) return L"";

  std::wstring host = authority, port;
  size_t colon = authority.rfind(L':');
  size_t bracket = authority.rfind(L']');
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
  size_t rest = url.find_first_of(L"/?#", sep + 3);
  return base + (rest == std::wstring::npos ? std::wstring() : url.substr(rest));
}

std::wstring readOverrideFromEnvironment() {
  DWORD needed = GetEnvironmentVariableW(L"VELTRO_ENDPOINT", nullptr, 0);
  if (needed == 0) return L"";
  std::vector<wchar_t> buffer(needed + 1, L'\0');
  DWORD got = GetEnvironmentVariableW(L"VELTRO_ENDPOINT", buffer.data(), needed + 1);
  if (got == 0 || got > needed) return L"";
  std::wstring value(buffer.data(), got);
  std::wstring base = loopbackBase(value);
  if (base.empty())
    VLOG("endpoint::readOverrideFromEnvironment", L"VELTRO_ENDPOINT ignored, not a loopback base: %s",
         value.c_str());
  else
    VLOG("endpoint::readOverrideFromEnvironment", L"vendor endpoints redirected to %s", base.c_str());
  return base;
}

}  // namespace endpoint
