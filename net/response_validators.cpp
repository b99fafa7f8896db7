/*
 * Parses header text from download answers: a "bytes FIRST-LAST/TOTAL" Content-Range into numbers
 * or just its start, a raw "Name: value" header line into its value, and whether a validator may
 * be stored and sent back. parseContentRange and contentRangeStartsAt read the unit and the first
 * number in the same way, and readDecimal supplies each bounded number. The functions keep no
 * state.
 */
#include "net/response_validators.h"

#include <cstring>

namespace net {

bool readDecimal(const std::string& text, size_t& i, int64_t& value) {
  size_t digits = 0;
  value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    // A 19th digit fails the read, so the value stays below 10^18 and cannot overflow int64_t.
    if (digits >= 18) return false;
    value = value * 10 + (text[i] - '0');
  }
  return digits > 0;
}

bool parseContentRange(const std::string& text, ContentRange& out) {
  static const char kUnit[] = "bytes";
  size_t i = 0;
  for (; i < 5; ++i)
    if (i >= text.size() || (text[i] | 0x20) != kUnit[i]) return false;
  if (i >= text.size() || text[i] != ' ') return false;
  while (i < text.size() && text[i] == ' ') ++i;
  ContentRange r;
  if (!readDecimal(text, i, r.first) || i >= text.size() || text[i++] != '-') return false;
  if (!readDecimal(text, i, r.last) || i >= text.size() || text[i++] != '/') return false;
  if (!readDecimal(text, i, r.total)) return false;
  while (i < text.size() && text[i] == ' ') ++i;
  // Example: "bytes 0-99/200" gives 0, 99 and 200, while "bytes 0-200/200" fails because last must
  // be below total. On any failure `out` keeps its old value.
  if (i != text.size() || r.last < r.first || r.last >= r.total) return false;
  out = r;
  return true;
}

bool headerLineValue(const std::string& line, const char* name, std::string& value) {
  const size_t n = strlen(name);
  if (line.size() <= n || line[n] != ':') return false;
  for (size_t i = 0; i < n; ++i)
    if ((line[i] | 0x20) != (name[i] | 0x20)) return false;
  size_t b = n + 1;
  while (b < line.size() && line[b] == ' ') ++b;
  size_t e = line.size();
  while (e > b && (line[e - 1] == '\r' || line[e - 1] == '\n' || line[e - 1] == ' ')) --e;
  value = line.substr(b, e - b);
  // An overlong value still returns true with an empty value, so the header counts as found but
  // unusable.
  if (value.size() > kMaxValidatorLength) value.clear();
  return true;
}

bool isUsableValidator(const std::string& value) {
  if (value.empty() || value.size() > kMaxValidatorLength) return false;
  for (unsigned char c : value)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

bool contentRangeStartsAt(const std::string& contentRange, int64_t offset) {
  const std::string& t = contentRange;
  static const char kUnit[] = "bytes";
  size_t i = 0;
  for (; i < 5; ++i) {
    if (i >= t.size() || (t[i] | 0x20) != kUnit[i]) return false;
  }
  if (i >= t.size() || t[i] != ' ') return false;
  while (i < t.size() && t[i] == ' ') ++i;
  int64_t first = 0;
  size_t digits = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits) {
    if (digits >= 18) return false;  // beyond any real file; also keeps the sum below overflow
    first = first * 10 + (t[i] - '0');
  }
  return digits > 0 && i < t.size() && t[i] == '-' && first == offset;
}

}  // namespace net
