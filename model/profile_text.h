// Setting values of one section in the text of a Windows profile ("INI") file, as the profile API
// does: an existing key is replaced in place, a new key goes after the section's last line, and a
// missing section is added at the end. A plain text function, so that "data.ini" is read and written
// through checked handles instead of by path. Any thread.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace profiletext {

// `text` is the file's bytes in an ASCII-compatible encoding (the ANSI code page, or UTF-8 for a
// UTF-16 file); other lines keep their bytes. Section and key names are matched without regard to
// ASCII case (ours are ASCII). Lines may end with CR LF, LF or CR; new lines end with CR LF. CR and
// LF inside a key or a value are dropped: they would start lines of their own.
std::string setValues(std::string text, const std::string& section,
                      const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace profiletext
