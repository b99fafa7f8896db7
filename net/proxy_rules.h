// Which proxy carries a request, decided from the user's Internet settings the way WinINet decides it:
// the proxy list (one server for every scheme, or one per scheme), the bypass list ("<local>",
// "<-loopback>", host patterns with "*") and the implicit bypass of loopback addresses. Pure
// functions over text; any thread. The settings are the user's and the URL may come from a server:
// anything that does not parse as a plain host and port is not used.
#pragma once
#include <string>

namespace net {

// The parts of an http(s) URL a proxy decision needs.
struct UrlTarget {
  std::string scheme;  // "http" or "https", lower case
  std::string host;    // lower case; an IPv6 address keeps its brackets
  int port = 0;        // the URL's port, or the scheme's default
};

// False for anything but an http or https URL with a usable host.
bool parseUrlTarget(const std::wstring& url, UrlTarget& out);

// True for localhost, 127.0.0.0/8 and [::1].
bool isLoopbackHost(const std::string& host);

// The proxy server ("host:port") that an IE-style list names for `scheme`: entries separated by ";"
// or blanks, each "[scheme=][http://]host[:port]"; an entry for the scheme wins over one for every
// scheme. Also reads a proxy script's answer ("PROXY host:port; DIRECT"). Empty: go direct (no
// entry for the scheme, a SOCKS-only list, "DIRECT" first, or nothing usable).
std::string proxyForScheme(const std::wstring& proxyList, const std::string& scheme);

// True when `target` goes direct by the bypass list, including the implicit loopback bypass that
// "<-loopback>" switches off.
bool bypassesProxy(const std::wstring& bypassList, const UrlTarget& target);

// True when the bypass list holds "<-loopback>": loopback addresses go through the proxy too.
bool loopbackThroughProxy(const std::wstring& bypassList);

// The libcurl proxy for `url` ("http://host:port"), or empty for a direct connection.
std::string chooseProxy(const std::wstring& proxyList, const std::wstring& bypassList, const std::wstring& url);

}  // namespace net
