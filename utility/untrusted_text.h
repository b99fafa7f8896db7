// The checks every piece of server text passes before it becomes part of a path, a shortcut name or a
// link this elevated process acts on. Pure functions; any thread.
#pragma once
#include <string>

namespace utility {
namespace untrusted {

const size_t kMaxNameLength = 100;

// Why `name` cannot be one component of a file or shortcut name, or null when it can: separators
// ("\", "/", ":"), "..", control characters, the other characters Windows refuses in names
// (* ? " < > |), a reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an
// extension), a trailing dot or blank, more than kMaxNameLength characters. An empty name gives
// "empty"; callers for which an empty value means "nothing to do" check that first.
const wchar_t* nameProblem(const std::wstring& name);
inline bool isSafeName(const std::wstring& name) { return nameProblem(name) == nullptr; }

// True for an "http://" or "https://" address (scheme in any case) with a host, and without blanks,
// quotes or control characters, so it can stand unquoted as one command-line argument.
bool isWebAddress(const std::wstring& url);

}  // namespace untrusted
}  // namespace utility
