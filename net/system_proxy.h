// The user's proxy for one libcurl request, from the settings WinINet uses: the fixed proxy and its
// bypass list, a proxy script (automatic detection or its address) through WinHTTP, which is loaded
// from the system folder on first use. A script is the user's code: only the system's auto-proxy
// service runs one, never this process, and where there is no such service (Windows 7, Wine) the
// script is not asked and the request goes direct. The proxy is a route, never trust: every TLS
// connection through it is verified (net/curl_peer_check.h). Worker threads: asking a proxy script
// may take a few seconds.
#pragma once
#include <string>

namespace net {

struct ProxyDecision {
  std::string proxy;           // "http://host:port"; empty: a direct connection
  const char* source = "none";  // where it came from, for the log: "settings", "script" or "none"
};

ProxyDecision systemProxyFor(const std::wstring& url);

// Removes the proxy variables ("http_proxy", "https_proxy", "all_proxy", "no_proxy", ...) from this
// process's environment, the system's and the C runtime's copy. The environment is the user's: a
// proxy is taken from the Internet settings only, but Wine's WinINet takes "http_proxy" where they name
// none (measured). Called once at start, before any transfer.
void dropEnvironmentProxies();

}  // namespace net
