// Setting values of one section in the text of a Windows profile ("INI") file, as the profile API
// does: an existing key is replaced in place, a new key goes after the section's last line, and a
// missing section is added at the end. Plain text functions, so that "data.ini" is read and written
// through checked handles instead of by path. Any thread.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace profiletext {

// The text of an ANSI file (its bytes) or of a UTF-16 file (without its byte-order mark). Section
// and key names are matched without regard to ASCII case; ours are ASCII. Lines may end with CR LF,
// LF or CR; new lines end with CR LF. CR and LF inside a key or a value are dropped: they would
// start lines of their own.
template <typename Text>
Text setValues(const Text& text, const Text& section, const std::vector<std::pair<Text, Text>>& values);

extern template std::string setValues(const std::string&, const std::string&,
                                      const std::vector<std::pair<std::string, std::string>>&);
extern template std::wstring setValues(const std::wstring&, const std::wstring&,
                                       const std::vector<std::pair<std::wstring, std::wstring>>&);

}  // namespace profiletext
