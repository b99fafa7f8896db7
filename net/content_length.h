// The Content-Length header's text as a 64-bit count (packages may pass 4 GiB, which a 32-bit
// numeric query cannot hold). Pure function; any thread.
#pragma once
#include <cstdint>
#include <string>

namespace utility {

// Decimal digits, optionally surrounded by blanks, up to INT64_MAX; anything else (empty, signs,
// other characters, overflow) gives -1: the length is then unknown.
int64_t parseContentLength(const std::wstring& text);

}  // namespace utility
