#include "net/system_proxy.h"

#include <windows.h>
#include <winhttp.h>

#include <stdlib.h>

#include <atomic>

#include "common/log.h"
#include "common/unique_handle.h"
#include "net/proxy_rules.h"

namespace net {

namespace {

// WinHTTP's header clashes with WinINet's, which common/handles.h includes: its kinds live here.
struct WinHttpHandleTraits {  // WinHttpOpen
  using Type = HINTERNET;
  static Type invalid() { return nullptr; }
  static bool valid(Type h) { return h != nullptr; }
  static bool close(Type h) { return WinHttpCloseHandle(h) != FALSE; }
};
struct GlobalTextTraits {  // strings WinHTTP hands over for GlobalFree
  using Type = LPWSTR;
  static Type invalid() { return nullptr; }
  static bool valid(Type h) { return h != nullptr; }
  static bool close(Type h) { return GlobalFree(h) == nullptr; }
};
using WinHttpHandle = common::UniqueHandle<WinHttpHandleTraits>;
using GlobalText = common::UniqueHandle<GlobalTextTraits>;

std::wstring textOf(const GlobalText& text) { return text ? std::wstring(text.get()) : std::wstring(); }

#ifndef WINHTTP_AUTOPROXY_RUN_OUTPROCESS_ONLY
#define WINHTTP_AUTOPROXY_RUN_OUTPROCESS_ONLY 0x00020000
#endif
const DWORD kOutOfProcessOnly = WINHTTP_AUTOPROXY_RUN_OUTPROCESS_ONLY;

// Bounds each step of fetching a proxy script (name look-up, connection, request, answer).
const int kScriptStepTimeoutMs = 5000;
// After automatic detection found no script, later requests skip it for this long (WinINet caches
// the same finding), so that a network without one does not pay the search on every event upload.
const DWORD kDetectionRetryMs = 60000;
std::atomic<bool> g_detectionFailed{false};
std::atomic<DWORD> g_detectionFailedTick{0};

bool detectionRecentlyFailed() {
  return g_detectionFailed && GetTickCount() - g_detectionFailedTick < kDetectionRetryMs;
}

// Proxy scripts belong to the user and are never run in this elevated process: only the system's
// auto-proxy service (a process of its own, Windows 8 on) may run one for it, as
// WINHTTP_AUTOPROXY_RUN_OUTPROCESS_ONLY asks. WinHttpCreateProxyResolver exists where that service
// does, and fails where it does not: Wine 8 has no service (ERROR_WINHTTP_AUTO_PROXY_SERVICE_ERROR),
// and runs a script in the calling process whatever the flag says (measured: a script that loops for
// ever held the caller for good). Without the service a script is not run and libcurl goes direct.
enum class ServiceState { kUnknown, kPresent, kMissing };
std::atomic<ServiceState> g_service{ServiceState::kUnknown};

bool scriptServicePresent() {
  ServiceState known = g_service;
  if (known != ServiceState::kUnknown) return known == ServiceState::kPresent;
  using CreateResolver = DWORD(WINAPI*)(HINTERNET, HINTERNET*);
  // winhttp.dll is loaded already, from the system folder (the proxy settings were read through it).
  HMODULE winhttp = GetModuleHandleW(L"winhttp.dll");
  auto create = winhttp ? reinterpret_cast<CreateResolver>(
                              reinterpret_cast<void*>(GetProcAddress(winhttp, "WinHttpCreateProxyResolver")))
                        : nullptr;
  bool present = false;
  DWORD error = ERROR_PROC_NOT_FOUND;
  if (create) {
    WinHttpHandle session(WinHttpOpen(L"", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                      WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
    HINTERNET resolver = nullptr;
    error = session ? create(session.get(), &resolver) : GetLastError();
    WinHttpHandle owner(resolver);
    present = error == ERROR_SUCCESS && resolver;
  }
  if (!present)
    VLOG("net::systemProxyFor", L"no auto-proxy service (error %d): proxy scripts are not run, libcurl goes direct",
         static_cast<int>(error));
  g_service = present ? ServiceState::kPresent : ServiceState::kMissing;
  return present;
}

bool askScript(HINTERNET session, const std::wstring& url, WINHTTP_AUTOPROXY_OPTIONS& options,
               std::wstring& proxyList, std::wstring& bypassList) {
  WINHTTP_PROXY_INFO info = {};
  if (!WinHttpGetProxyForUrl(session, url.c_str(), &options, &info)) return false;
  GlobalText proxy(info.lpszProxy);
  GlobalText bypass(info.lpszProxyBypass);
  proxyList = info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY ? textOf(proxy) : std::wstring();
  bypassList = textOf(bypass);
  return true;
}

// The proxy script's answer for `url`: false when there is no script or it cannot be run.
bool scriptProxy(const std::wstring& url, const std::wstring& scriptUrl, bool autoDetect, std::wstring& proxyList,
                 std::wstring& bypassList) {
  const char* const fn = "net::systemProxyFor";
  if (scriptUrl.empty() && (!autoDetect || detectionRecentlyFailed())) return false;
  if (!scriptServicePresent()) return false;
  WinHttpHandle session(WinHttpOpen(L"", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) {
    VLOG(fn, L"WinHttpOpen failed, error %d", static_cast<int>(GetLastError()));
    return false;
  }
  WinHttpSetTimeouts(session.get(), kScriptStepTimeoutMs, kScriptStepTimeoutMs, kScriptStepTimeoutMs,
                     kScriptStepTimeoutMs);
  WINHTTP_AUTOPROXY_OPTIONS options = {};
  // Out of process only, and no log-on with this process's credentials where a script's server asks.
  options.fAutoLogonIfChallenged = FALSE;
  if (!scriptUrl.empty()) {
    options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL | kOutOfProcessOnly;
    options.lpszAutoConfigUrl = scriptUrl.c_str();
    if (askScript(session.get(), url, options, proxyList, bypassList)) return true;
    VLOG(fn, L"proxy script %s not usable, error %d", scriptUrl.c_str(), static_cast<int>(GetLastError()));
  }
  if (!autoDetect || detectionRecentlyFailed()) return false;
  options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT | kOutOfProcessOnly;
  options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  options.lpszAutoConfigUrl = nullptr;
  if (askScript(session.get(), url, options, proxyList, bypassList)) {
    g_detectionFailed = false;
    return true;
  }
  const DWORD err = GetLastError();
  if (!g_detectionFailed) VLOG(fn, L"automatic proxy detection found no script, error %d", static_cast<int>(err));
  g_detectionFailedTick = GetTickCount();
  g_detectionFailed = true;
  return false;
}

}  // namespace

ProxyDecision systemProxyFor(const std::wstring& url) {
  ProxyDecision decision;
  UrlTarget target;
  if (!parseUrlTarget(url, target)) return decision;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG settings = {};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&settings)) {
    VLOG("net::systemProxyFor", L"no proxy settings, error %d", static_cast<int>(GetLastError()));
    return decision;
  }
  GlobalText scriptUrl(settings.lpszAutoConfigUrl);
  GlobalText proxy(settings.lpszProxy);
  GlobalText bypass(settings.lpszProxyBypass);
  const std::wstring bypassList = textOf(bypass);
  const bool loopbackToo = loopbackThroughProxy(bypassList);
  // Loopback addresses go direct unless the user's list says otherwise: no script is asked for them.
  if (isLoopbackHost(target.host) && !loopbackToo) return decision;

  std::wstring scriptProxyList, scriptBypassList;
  if (scriptProxy(url, textOf(scriptUrl), settings.fAutoDetect != FALSE, scriptProxyList, scriptBypassList)) {
    decision.source = "script";
    decision.proxy = chooseProxy(scriptProxyList, scriptBypassList + (loopbackToo ? L";<-loopback>" : L""), url);
    return decision;
  }
  if (proxy) {
    decision.source = "settings";
    decision.proxy = chooseProxy(textOf(proxy), bypassList, url);
  }
  return decision;
}

void dropEnvironmentProxies() {
  // Names are compared without regard to case, so "HTTP_PROXY" goes with "http_proxy".
  static const wchar_t* const kNames[] = {L"http_proxy", L"https_proxy", L"ftp_proxy", L"all_proxy", L"no_proxy"};
  for (const wchar_t* name : kNames) {
    if (GetEnvironmentVariableW(name, nullptr, 0) == 0 && !_wgetenv(name)) continue;
    SetEnvironmentVariableW(name, nullptr);
    _wputenv((std::wstring(name) + L"=").c_str());
    VLOG("net::dropEnvironmentProxies",
         L"%s dropped from the environment: a proxy comes from the Internet settings only", name);
  }
}

}  // namespace net
