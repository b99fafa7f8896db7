/*
 * Keeps the installed skin source behind a file-level pointer that falls back to a static empty
 * source, so skinSource() always returns a usable object. isSkinRelativePath rejects drives,
 * rooted paths and any ".." component.
 */
#include "ui/framework/skin_source.h"

namespace fw {
namespace {

class EmptySkinSource : public SkinSource {
 public:
  bool readOverride(const std::wstring&, std::string&) override { return false; }
  bool readEmbedded(const std::wstring&, std::string&) override { return false; }
  std::wstring text(const std::wstring& textOrReference) override { return textOrReference; }
};

EmptySkinSource emptySource;
SkinSource* current = &emptySource;

}  // namespace

void setSkinSource(SkinSource* source) { current = source ? source : &emptySource; }
SkinSource& skinSource() { return *current; }

bool isSkinRelativePath(const std::wstring& name) {
  if (name.empty() || name.find(L':') != std::wstring::npos || name[0] == L'\\' || name[0] == L'/') return false;
  size_t start = 0;
  // Splits on either separator. The "<=" also checks the empty component after a trailing
  // separator. For "img/../a.png" the second component is "..", so the result is false, while
  // "a..b" passes.
  while (start <= name.size()) {
    size_t end = name.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = name.size();
    if (name.compare(start, end - start, L"..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace fw
