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

}  // namespace common
