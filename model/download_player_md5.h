// Checking a downloaded package against the MD5 the server announced. Worker threads.
#pragma once
#include <string>

namespace packagecheck {

// Lower-case hexadecimal MD5 of the file's content; empty when it cannot be read.
std::string fileMd5Hex(const std::wstring& path);

// Whether `expected` is a usable MD5 text: 32 hexadecimal digits, blanks around it ignored.
bool isMd5Text(const std::string& expected);

// True when `actual` equals `expected` (letter case and surrounding blanks ignored).
bool md5Equals(const std::string& expected, const std::string& actual);

}  // namespace packagecheck
