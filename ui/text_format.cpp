/*
 * Scans the format once, copying characters and expanding only "%s" and "%%"; arguments are used
 * in order.
 */
#include "ui/text_format.h"

#include <vector>

namespace ui {

std::wstring formatText(const std::wstring& format, std::initializer_list<std::wstring> args) {
  std::vector<std::wstring> values(args);
  size_t next = 0;
  std::wstring out;
  out.reserve(format.size() + 16);
  for (size_t i = 0; i < format.size(); ++i) {
    // A trailing lone "%" or "%d" is copied as written; with one argument "a", "%s-%s" gives "a-".
    if (format[i] == L'%' && i + 1 < format.size()) {
      if (format[i + 1] == L's') {
        if (next < values.size()) out += values[next];
        ++next;
        ++i;
        continue;
      }
      if (format[i + 1] == L'%') {
        out += L'%';
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

}  // namespace ui
