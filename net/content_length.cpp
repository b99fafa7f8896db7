/*
 * Trims surrounding blanks, then accumulates decimal digits. Any other character, or a value past
 * INT64_MAX, gives -1.
 */
#include "net/content_length.h"

#include <cstdint>

namespace utility {

int64_t parseContentLength(const std::wstring& text) {
  size_t begin = text.find_first_not_of(L" \t");
  if (begin == std::wstring::npos) return -1;
  size_t end = text.find_last_not_of(L" \t") + 1;
  int64_t value = 0;
  for (size_t i = begin; i < end; ++i) {
    const wchar_t c = text[i];
    if (c < L'0' || c > L'9') return -1;
    const int digit = c - L'0';
    // The bound is checked before multiplying, so value * 10 + digit never overflows.
    if (value > (INT64_MAX - digit) / 10) return -1;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace utility
