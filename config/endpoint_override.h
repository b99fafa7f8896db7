// Redirects every vendor URL to a local test server: VELTRO_ENDPOINT names a base such as
// "http://127.0.0.1:18080", accepted only for loopback hosts. Pure functions plus one environment
// reader; any thread.
#pragma once
#include <string>

namespace endpoint {

// The base "scheme://host[:port]" of `value` when it is an http or https URL whose host is loopback
// (127.0.0.0/8, "localhost", "[::1]") with nothing after the authority but an optional "/";
// empty otherwise.
std::wstring loopbackBase(const std::wstring& value);

// `url` with its scheme, host and port replaced by `base`; path and query are kept. `url` unchanged
// when `base` is empty or `url` has no "scheme://".
std::wstring rewriteUrl(const std::wstring& url, const std::wstring& base);

// Reads VELTRO_ENDPOINT now: its loopback base, or empty (a value that is set but rejected is logged).
std::wstring readOverrideFromEnvironment();

}  // namespace endpoint
