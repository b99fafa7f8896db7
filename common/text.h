// Text conversion between UTF-16 (the system's inner form), UTF-8 (files, JSON, log) and the
// system ANSI code page (libcurl paths and URLs, some profile values). Any thread.
// An empty or invalid input gives an empty result.
#pragma once
#include <string>

namespace common {

std::string toUtf8(const std::wstring& text);
std::wstring fromUtf8(const std::string& text);
std::string toAnsi(const std::wstring& text);
std::wstring fromAnsi(const std::string& text);

// A character that ends a line or controls a terminal: C0 (tab included), DEL, C1, U+2028 and U+2029.
// Text that is to stay on one line of a log or a data file must not contain any.
bool isLineBreakOrControl(wchar_t c);
// `text` with every such character written as an escape ("\r", "\n", "\t", "\u2028", ...), so it
// stays on one line and still shows what was there.
std::wstring escapeLineBreaks(const std::wstring& text);

// `value` as it may stand in a URL's query or path: its UTF-8 bytes, each one other than the
// unreserved "A-Z a-z 0-9 - . _ ~" written as "%XX" (upper-case hexadecimal).
std::wstring percentEncode(const std::wstring& value);

// Numbers as text, written here rather than by std::to_wstring or swprintf: both go through MinGW's
// wide printf, whose formatting engine (about 25 KB) would come into the executable for a few digits.
// `decimal` writes what std::to_wstring writes; `hex` what printf's "%0<width>X" writes (upper-case
// digits) or "%0<width>x" (lower-case): at least `width` digits, zeros in front.
std::wstring decimal(long long value);
std::wstring decimal(unsigned long long value);
inline std::wstring decimal(int value) { return decimal(static_cast<long long>(value)); }
inline std::wstring decimal(long value) { return decimal(static_cast<long long>(value)); }
inline std::wstring decimal(unsigned value) { return decimal(static_cast<unsigned long long>(value)); }
inline std::wstring decimal(unsigned long value) { return decimal(static_cast<unsigned long long>(value)); }
std::wstring hex(unsigned long long value, int width, bool upperCase = true);

}  // namespace common
