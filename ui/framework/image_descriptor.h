// Image descriptors of the layouts: "file='common\btn.png' source='0,0,20,28' corner='6,6,6,6'"
// or a plain file name; and the one nine-grid computation. Pure functions; any thread.
// "rtlmirror='true'" marks an image that points a direction: right-to-left windows draw it mirrored.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace fw {

struct ImageDescriptor {
  std::wstring file;
  bool hasSource = false;
  RECT source = {0, 0, 0, 0};  // part of the image (l,t,r,b in image pixels)
  bool hasDest = false;
  RECT dest = {0, 0, 0, 0};    // part of the control (relative, unscaled)
  RECT corner = {0, 0, 0, 0};  // fixed borders that are not stretched
  bool hasMask = false;
  DWORD mask = 0;              // colour drawn transparent
  bool rtlMirror = false;      // points a direction: mirrored in right-to-left windows
  bool empty() const { return file.empty(); }
};

// Parses a descriptor; false with `error` set for unknown keys, unterminated quotes or bad numbers.
bool parseImageDescriptor(const std::wstring& text, ImageDescriptor& out, std::wstring& error);

// One source/destination rectangle pair of a nine-grid draw.
struct GridPart {
  RECT src;
  RECT dst;
};

// Splits `src` and `dst` by `corner` (left, top, right, bottom widths; `dstCorner` the same scaled for
// the destination) into up to nine pairs; empty parts are left out.
std::vector<GridPart> nineGrid(const RECT& src, const RECT& dst, const RECT& corner, const RECT& dstCorner);

}  // namespace fw
