// Parsing of layout attribute values (colours, rectangles, sizes, booleans, numbers). Pure
// functions; any thread. Each returns false for a malformed value and leaves the output untouched.
#pragma once
#include <windows.h>

#include <string>

namespace fw {

// A decimal integer within +-fw::limits::kMaxLayoutNumber; larger values are refused.
bool parseInt(const std::wstring& value, int& out);
bool parseBool(const std::wstring& value, bool& out);  // "true"/"false" (also "1"/"0")
// "#AARRGGBB", "#RRGGBB" or "0xAARRGGBB"; the result is 0xAARRGGBB.
bool parseColor(const std::wstring& value, DWORD& out);
// "l,t,r,b" (four integers).
bool parseRect(const std::wstring& value, RECT& out);
// "cx,cy" (two integers).
bool parseSize(const std::wstring& value, SIZE& out);

}  // namespace fw
