// Text and colour drawing into the off-screen bitmap: ARGB fills and frames, plain or marked-up
// text with alignment and reading order. UI thread (GDI objects of the caller).
#pragma once
#include <windows.h>

#include <string>

namespace fw {

struct TextStyle {
  HFONT font = nullptr;
  HFONT underlinedFont = nullptr;
  DWORD color = 0xFF000000;  // 0xAARRGGBB
  UINT align = DT_LEFT;
  UINT valign = DT_VCENTER;
  bool multiline = false;
  bool markup = false;  // "<u>", "<c #..>" tags
  bool rightToLeft = false;  // right-to-left reading order; marked-up runs are placed from the right
};

inline COLORREF toColorRef(DWORD argb) {
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

void fillRectArgb(HDC dc, const RECT& rect, DWORD argb);
void frameRectArgb(HDC dc, const RECT& rect, DWORD argb, int width);
void drawStyledText(HDC dc, const RECT& rect, const std::wstring& text, const TextStyle& style);

}  // namespace fw
