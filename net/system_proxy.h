// The user's proxy for one libcurl request, from the settings WinINet uses: the fixed proxy and its
// bypass list, a proxy script (automatic detection or its address) through WinHTTP, which is loaded
// from the system folder on first use. Worker threads: asking a proxy script may take a few seconds.
#pragma once
#include <string>

namespace net {

struct ProxyDecision {
  std::string proxy;           // "http://host:port"; empty: a direct connection
  const char* source = "none";  // where it came from, for the log: "settings", "script" or "none"
};

ProxyDecision systemProxyFor(const std::wstring& url);

}  // namespace net
