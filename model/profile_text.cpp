#include "model/profile_text.h"

namespace profiletext {
namespace {

template <typename Text>
struct Line {
  Text content;
  Text end;  // CR LF, LF, CR, or nothing on a last line without one
};

template <typename Text>
std::vector<Line<Text>> splitLines(const Text& text) {
  std::vector<Line<Text>> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    Line<Text> line;
    line.content = text.substr(pos, end - pos);
    size_t next = end;
    if (next < text.size() && text[next] == '\r') ++next;
    if (next < text.size() && text[next] == '\n') ++next;
    line.end = text.substr(end, next - end);
    lines.push_back(line);
    pos = next;
  }
  return lines;
}

template <typename Text>
Text trimmed(const Text& text) {
  size_t first = 0, last = text.size();
  while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
  return text.substr(first, last - first);
}

template <typename Text>
bool sameAscii(const Text& a, const Text& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = x - 'A' + 'a';
    if (y >= 'A' && y <= 'Z') y = y - 'A' + 'a';
    if (x != y) return false;
  }
  return true;
}

template <typename Text>
Text withoutLineBreaks(Text text) {
  Text kept;
  for (auto c : text)
    if (c != '\r' && c != '\n') kept.push_back(c);
  return kept;
}

template <typename Text>
Text crlf() {
  Text t;
  t.push_back('\r');
  t.push_back('\n');
  return t;
}

template <typename Text>
bool isHeader(const Text& content) {
  const Text t = trimmed(content);
  return !t.empty() && t[0] == '[';
}

template <typename Text>
bool isHeaderOf(const Text& content, const Text& section) {
  const Text t = trimmed(content);
  if (t.empty() || t[0] != '[') return false;
  const size_t close = t.find(']');
  return close != Text::npos && sameAscii(trimmed(t.substr(1, close - 1)), section);
}

// The key of a "key=value" line, or empty for comments and other lines.
template <typename Text>
Text keyOf(const Text& content) {
  const Text t = trimmed(content);
  const size_t eq = t.find('=');
  if (t.empty() || t[0] == ';' || eq == Text::npos) return Text();
  return trimmed(t.substr(0, eq));
}

template <typename Text>
void setValue(std::vector<Line<Text>>& lines, const Text& section, const Text& key, const Text& value) {
  Text entry = key;
  entry.push_back('=');
  entry += value;
  size_t header = 0;
  while (header < lines.size() && !isHeaderOf(lines[header].content, section)) ++header;
  if (header == lines.size()) {
    if (!lines.empty() && lines.back().end.empty()) lines.back().end = crlf<Text>();
    Text name;
    name.push_back('[');
    name += section;
    name.push_back(']');
    lines.push_back({name, crlf<Text>()});
    lines.push_back({entry, crlf<Text>()});
    return;
  }
  size_t last = header;  // the section's last line that is not blank
  for (size_t i = header + 1; i < lines.size() && !isHeader(lines[i].content); ++i) {
    if (sameAscii(keyOf(lines[i].content), key)) {
      lines[i].content = entry;
      return;
    }
    if (!trimmed(lines[i].content).empty()) last = i;
  }
  if (lines[last].end.empty()) lines[last].end = crlf<Text>();
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last) + 1, Line<Text>{entry, crlf<Text>()});
}

}  // namespace

template <typename Text>
Text setValues(const Text& text, const Text& section, const std::vector<std::pair<Text, Text>>& values) {
  std::vector<Line<Text>> lines = splitLines(text);
  for (const auto& v : values) setValue(lines, section, withoutLineBreaks(v.first), withoutLineBreaks(v.second));
  Text out;
  for (const Line<Text>& line : lines) {
    out += line.content;
    out += line.end;
  }
  return out;
}

template std::string setValues(const std::string&, const std::string&,
                               const std::vector<std::pair<std::string, std::string>>&);
template std::wstring setValues(const std::wstring&, const std::wstring&,
                                const std::vector<std::pair<std::wstring, std::wstring>>&);

}  // namespace profiletext
