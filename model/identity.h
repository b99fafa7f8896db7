// The identity grammar of the executable's file name and the game item list of the command line.
// Pure functions over strings; any thread.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace identity {

// What a file name says; `present` is false when the stem has fewer than 4 tokens.
struct FileIdentity {
  bool present = false;
  std::wstring type;      // as written (compare lower-cased)
  std::wstring language;  // language token
  std::wstring package;   // package token (not yet filtered by length)
  std::wstring openId;    // open-id token
  std::wstring googleId;  // joined Google id tokens
};

// The file name of a module path without folder and extension: after the last "\" (the last "/" when
// there is no "\"; empty when there is neither), before the last "." (the whole name without one).
std::wstring stemOf(const std::wstring& modulePath);

// Splits the stem at "_" (tokens trimmed of blanks, empty tokens kept) and applies the grammar.
FileIdentity parseStem(const std::wstring& stem);

// The identity with every value that reaches another program's command line, a URL or a file name
// checked (utility::untrusted): an open id of digits only, a language token of ASCII letters (when it
// has the 1 to 3 characters of a language code), a package name and a Google id from the plain token
// set. A value that fails is cleared, so the default for it holds, and described in `dropped` for the
// log ("open id [1 -x=2]").
FileIdentity checkedIdentity(const FileIdentity& id, std::vector<std::wstring>& dropped);

// Edition named by a type token, compared lower-case: 4, 64, 3, 9, or 0 for an unknown type.
int editionOfType(const std::wstring& type);

// The open id read as a decimal number (leading digits, 0 without any) lies in 2001..2999.
bool isAdvertisingOpenId(const std::wstring& openId);

// key=value items of a command line separated by "|": keys trimmed and lower-cased, values trimmed; a
// later key replaces an earlier one; items without "=" or with an empty key are skipped. When the text
// is longer than 5 characters one leading and then one trailing double quote are removed first.
std::map<std::wstring, std::wstring> parseCommandLine(const std::wstring& commandLine);

}  // namespace identity
