// Image descriptor parsing and the nine-grid split.
#include "ui/framework/image_descriptor.h"

#include "ui/framework/skin_source.h"
#include "ui/framework/attributes.h"

namespace fw {
namespace {
bool ordered(const RECT& r) { return r.left <= r.right && r.top <= r.bottom; }
bool nonNegative(const RECT& r) { return r.left >= 0 && r.top >= 0 && r.right >= 0 && r.bottom >= 0; }
}  // namespace

// The descriptor is built in a local and copied to `out` only on success, so `out` is unchanged
// after an error.
bool parseImageDescriptor(const std::wstring& text, ImageDescriptor& out, std::wstring& error) {
  ImageDescriptor d;
  // Without any '=', the whole text is a file name, trimmed of spaces only. Blank text gives an
  // empty descriptor and success, with no path check.
  if (text.find(L'=') == std::wstring::npos) {  // a plain file name
    size_t a = text.find_first_not_of(L" ");
    size_t b = text.find_last_not_of(L" ");
    if (a != std::wstring::npos) d.file = text.substr(a, b - a + 1);
    if (!d.file.empty() && !isSkinRelativePath(d.file)) {
      error = L"image file outside the skin: " + d.file;
      return false;
    }
    out = d;
    return true;
  }
  size_t pos = 0;
  // Each pair is key='value' or key="value", with no escapes, so a value cannot contain its own
  // quote character. Spaces may come before the '=' but not after it, and a repeated key
  // overwrites the earlier value. For example, "file='a.png' corner='6,6,6,6'" reads two pairs.
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == L' ') ++pos;
    if (pos >= text.size()) break;
    size_t eq = text.find(L'=', pos);
    if (eq == std::wstring::npos || eq + 1 >= text.size() || (text[eq + 1] != L'\'' && text[eq + 1] != L'"')) {
      error = L"expected key='value' at \"" + text.substr(pos) + L"\"";
      return false;
    }
    std::wstring key = text.substr(pos, eq - pos);
    while (!key.empty() && key.back() == L' ') key.pop_back();
    wchar_t quote = text[eq + 1];
    size_t end = text.find(quote, eq + 2);
    if (end == std::wstring::npos) {
      error = L"unterminated value of '" + key + L"'";
      return false;
    }
    std::wstring value = text.substr(eq + 2, end - eq - 2);
    // Each has* flag takes the result of the whole check, so a flag is true only for a valid
    // value; an invalid value fails the parse anyway.
    bool ok = true;
    if (key == L"file") d.file = value;
    // Image pixels and corner widths are never negative, and no rectangle is inside out.
    else if (key == L"source") ok = d.hasSource = parseRect(value, d.source) && nonNegative(d.source) && ordered(d.source);
    else if (key == L"dest") ok = d.hasDest = parseRect(value, d.dest) && ordered(d.dest);
    else if (key == L"corner") ok = parseRect(value, d.corner) && nonNegative(d.corner);
    else if (key == L"mask") ok = d.hasMask = parseColor(value, d.mask);
    else if (key == L"rtlmirror") ok = parseBool(value, d.rtlMirror);
    else {
      error = L"unknown image key '" + key + L"'";
      return false;
    }
    if (!ok) {
      error = L"bad value '" + value + L"' of '" + key + L"'";
      return false;
    }
    pos = end + 1;
  }
  // A descriptor written with keys must name a file, and the file must lie inside the skin.
  if (d.file.empty()) {
    error = L"image descriptor without file";
    return false;
  }
  if (!isSkinRelativePath(d.file)) {
    error = L"image file outside the skin: " + d.file;
    return false;
  }
  out = d;
  return true;
}

// Example: a src of 0,0,20,28 with corner 6,6,6,6, drawn to a dst of 0,0,100,40 with the same
// dstCorner, splits its columns at 0,6,14,20 to 0,6,94,100 and its rows at 0,6,22,28 to 0,6,34,40,
// giving nine parts in row order. With a zero corner, only the centre part is non-empty. Parts
// whose corners overlap, and so come out inside out, are left out too.
std::vector<GridPart> nineGrid(const RECT& src, const RECT& dst, const RECT& corner, const RECT& dstCorner) {
  // Column and row edges of source and destination: outer edge, inner edge after the corner, ...
  const LONG sx[4] = {src.left, src.left + corner.left, src.right - corner.right, src.right};
  const LONG sy[4] = {src.top, src.top + corner.top, src.bottom - corner.bottom, src.bottom};
  const LONG dx[4] = {dst.left, dst.left + dstCorner.left, dst.right - dstCorner.right, dst.right};
  const LONG dy[4] = {dst.top, dst.top + dstCorner.top, dst.bottom - dstCorner.bottom, dst.bottom};
  std::vector<GridPart> parts;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      GridPart p{{sx[col], sy[row], sx[col + 1], sy[row + 1]}, {dx[col], dy[row], dx[col + 1], dy[row + 1]}};
      if (p.src.right > p.src.left && p.src.bottom > p.src.top && p.dst.right > p.dst.left &&
          p.dst.bottom > p.dst.top) {
        parts.push_back(p);
      }
    }
  }
  return parts;
}

}  // namespace fw
