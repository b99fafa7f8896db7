#include "net/response_validators.h"

namespace net {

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
