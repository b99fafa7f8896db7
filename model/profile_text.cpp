/*
 * Edits INI text one key at a time. For each pair it finds the first section header that matches
 * without regard to case. It then either replaces the key's line or inserts after the section's
 * last non-blank line, and it appends the section when none matches.
 */
#include "model/profile_text.h"

namespace profiletext {
namespace {

std::string trimmed(const std::string& text, size_t from, size_t to) {
  while (from < to && (text[from] == ' ' || text[from] == '\t')) ++from;
  while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
  return text.substr(from, to - from);
}

bool sameAscii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string withoutLineBreaks(const std::string& text) {
  std::string kept;
  for (char c : text)
    if (c != '\r' && c != '\n') kept.push_back(c);
  return kept;
}

void setValue(std::string& text, const std::string& section, const std::string& key, const std::string& value) {
  const std::string entry = key + "=" + value;
  bool inSection = false;
  size_t insertAt = std::string::npos;  // after the section's last line that is not blank
  // Each pass reads one line from pos to end; next skips the CR, LF or CR LF after it, so a lone
  // CR also ends a line.
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    size_t next = end;
    if (next < text.size() && text[next] == '\r') ++next;
    if (next < text.size() && text[next] == '\n') ++next;
    const std::string line = trimmed(text, pos, end);
    if (!line.empty() && line[0] == '[') {
      // Only the first matching section is edited: the next header after it ends the scan.
      if (inSection) break;
      const size_t close = line.find(']');
      inSection = close != std::string::npos && sameAscii(trimmed(line, 1, close), section);
      // Starting insertAt after the header lets an empty section still receive new keys directly
      // below it.
      if (inSection) insertAt = next;
    } else if (inSection) {
      const size_t eq = line.find('=');
      // Lines starting with ';' are comments and never match a key.
      if (!line.empty() && line[0] != ';' && eq != std::string::npos && sameAscii(trimmed(line, 0, eq), key)) {
        // Only the line's text is replaced; its own line ending and every other line keep their
        // bytes.
        text.replace(pos, end - pos, entry);
        return;
      }
      // Blank lines do not move insertAt, so a new key goes above the blank lines that separate
      // sections.
      if (!line.empty()) insertAt = next;
    }
    pos = next;
  }
  const bool open = !text.empty() && text.back() != '\n' && text.back() != '\r';
  // For "[a]\r\nx=1" and key y, insertAt is 8 (the text's end) and open is true, giving
  // "[a]\r\nx=1\r\ny=2\r\n".
  if (insertAt == std::string::npos) {
    text += (open ? "\r\n[" : "[") + section + "]\r\n" + entry + "\r\n";
  } else {
    // A last line without its end gets one before the new line.
    text.insert(insertAt, (insertAt == text.size() && open ? "\r\n" : "") + entry + "\r\n");
  }
}

}  // namespace

std::string setValues(std::string text, const std::string& section,
                      const std::vector<std::pair<std::string, std::string>>& values) {
  // Pairs apply in order to the updated text, so a key given twice ends up with its last value.
  for (const auto& v : values) setValue(text, section, withoutLineBreaks(v.first), withoutLineBreaks(v.second));
  return text;
}

}  // namespace profiletext
