// Redirects every vendor URL to a local test server named by an administrator: the REG_SZ value
// "Endpoint" of HKLM\SOFTWARE\Morvek\VeltroDev (64-bit view) holds a base such as
// "http://127.0.0.1:18080", accepted only for loopback hosts. The environment is never read: every
// process of the user controls it. Pure functions plus one registry reader; any thread.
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

// Where the override lives; only administrators can write below HKLM\SOFTWARE.
extern const wchar_t* const kOverrideKey;    // "SOFTWARE\\Morvek\\VeltroDev" under HKEY_LOCAL_MACHINE
extern const wchar_t* const kOverrideValue;  // "Endpoint"

// Reads the override now: its loopback base, or empty. Each use and each rejected value is logged.
std::wstring readOverrideFromRegistry();

}  // namespace endpoint
