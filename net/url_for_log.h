// How an address appears in the log: the values of query parameters that carry a secret (the GA4 API
// secret, a token, a key, a signature) are replaced by "<hidden>", so that every user's log does not
// hand out the vendor's credentials. Pure function; any thread.
#pragma once
#include <string>

namespace net {

// `url` in the system ANSI code page, as the transports take it; the result is wide, for the log.
std::wstring urlForLog(const std::string& url);
std::wstring urlForLog(const std::wstring& url);

}  // namespace net
