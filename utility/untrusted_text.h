// The checks every piece of outside text (server documents, the executable's file name, its command
// line) passes before it becomes part of a path, a shortcut name, a link, another program's command
// line or a data file this elevated process writes. Pure functions; any thread.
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

// Values that stand unquoted in another program's command line (the package installer's switches, the
// emulator's and the console tool's arguments) come from fixed character sets: no blank, quote, "-",
// "=", "&", "|" or line break can reach such a line, so a value can never add a switch of its own.
const size_t kMaxIdLength = 20;
// An open id: 1 to kMaxIdLength characters of A-Z, a-z, 0-9, "." and "_" (a channel's number, with
// letters after it for some channels: only its leading digits count as a number).
bool isOpenId(const std::wstring& text);
// A Google id, a game id or the like: 1 to kMaxNameLength characters of A-Z, a-z, 0-9, "." and "_".
bool isPlainToken(const std::wstring& text);
// An Android package name: a plain token that is also a safe file name (it names the OBB and icon
// files), so no "..", device name or trailing dot.
bool isPackageName(const std::wstring& text);
// A language code as the file name gives it: 1 to 3 ASCII letters.
bool isLanguageToken(const std::wstring& text);
// Free text (a display name, a window title) that may go into a data file or a log line: no line break
// or other control character (C0, DEL, C1, U+2028, U+2029), which would start a line of its own.
bool isSingleLine(const std::wstring& text);

// True for an "http://" or "https://" address (scheme in any case) with a host, and without blanks,
// quotes or control characters, so it can stand unquoted as one command-line argument.
bool isWebAddress(const std::wstring& url);

}  // namespace untrusted
}  // namespace utility
