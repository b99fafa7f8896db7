// The MD5 the server announced for a package, and its comparison with the digest taken while the
// package downloaded. Pure; any thread.
#pragma once
#include <string>

namespace packagecheck {

// Whether `expected` is a usable MD5 text: 32 hexadecimal digits, blanks around it ignored.
bool isMd5Text(const std::string& expected);

// True when `actual` equals `expected` (letter case and surrounding blanks ignored).
bool md5Equals(const std::string& expected, const std::string& actual);

}  // namespace packagecheck
