// Fills, frames and text output.
#include "ui/framework/draw_text.h"

#include <vector>

#include "ui/framework/markup_text.h"

namespace fw {

void fillRectArgb(HDC dc, const RECT& rect, DWORD argb) {
  BYTE alpha = static_cast<BYTE>(argb >> 24);
  if (alpha == 0 || rect.right <= rect.left || rect.bottom <= rect.top) return;
  if (alpha == 0xFF) {
    HBRUSH brush = CreateSolidBrush(toColorRef(argb));
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    return;
  }
  // Translucent: blend a 1x1 bitmap of the colour.
  HDC src = CreateCompatibleDC(dc);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 1, 1);
  HGDIOBJ old = SelectObject(src, bmp);
  SetPixel(src, 0, 0, toColorRef(argb));
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha, 0};
  AlphaBlend(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, src, 0, 0, 1, 1, blend);
  SelectObject(src, old);
  DeleteObject(bmp);
  DeleteDC(src);
}

void frameRectArgb(HDC dc, const RECT& r, DWORD argb, int width) {
  fillRectArgb(dc, RECT{r.left, r.top, r.right, r.top + width}, argb);
  fillRectArgb(dc, RECT{r.left, r.bottom - width, r.right, r.bottom}, argb);
  fillRectArgb(dc, RECT{r.left, r.top + width, r.left + width, r.bottom - width}, argb);
  fillRectArgb(dc, RECT{r.right - width, r.top + width, r.right, r.bottom - width}, argb);
}

namespace {

// Marked-up text: laid out run by run on one line (or wrapped word by word when multiline).
void drawRuns(HDC dc, const RECT& rect, const std::vector<TextRun>& runs, const TextStyle& style) {
  struct Piece { std::wstring text; const TextRun* run; SIZE size; int line; };
  std::vector<Piece> pieces;
  std::vector<int> lineWidths(1, 0);
  int lineHeight = 0;
  int maxWidth = rect.right - rect.left;
  for (const TextRun& run : runs) {
    SelectObject(dc, run.underline ? style.underlinedFont : style.font);
    size_t start = 0;
    while (start < run.text.size()) {
      // Pieces are words (with their trailing space) so that wrapping can happen between them.
      size_t end = run.text.find_first_of(L" \n", start);
      end = end == std::wstring::npos ? run.text.size() : end + 1;
      std::wstring word = run.text.substr(start, end - start);
      bool newline = !word.empty() && word.back() == L'\n';
      if (newline) word.pop_back();
      SIZE size = {0, 0};
      GetTextExtentPoint32W(dc, word.c_str(), static_cast<int>(word.size()), &size);
      if (size.cy > lineHeight) lineHeight = size.cy;
      if (style.multiline && lineWidths.back() > 0 && lineWidths.back() + size.cx > maxWidth) lineWidths.push_back(0);
      pieces.push_back(Piece{word, &run, size, static_cast<int>(lineWidths.size()) - 1});
      lineWidths.back() += size.cx;
      if (newline && style.multiline) lineWidths.push_back(0);
      start = end;
    }
  }
  int total = lineHeight * static_cast<int>(lineWidths.size());
  int y = rect.top;
  if (style.valign == DT_VCENTER) y = rect.top + (rect.bottom - rect.top - total) / 2;
  else if (style.valign == DT_BOTTOM) y = rect.bottom - total;
  std::vector<int> x(lineWidths.size());
  for (size_t i = 0; i < lineWidths.size(); ++i) {
    x[i] = style.align == DT_CENTER ? rect.left + (maxWidth - lineWidths[i]) / 2
         : style.align == DT_RIGHT ? rect.right - lineWidths[i] : rect.left;
  }
  for (const Piece& p : pieces) {
    SelectObject(dc, p.run->underline ? style.underlinedFont : style.font);
    SetTextColor(dc, toColorRef(p.run->hasColor ? p.run->color : style.color));
    RECT clip = rect;
    ExtTextOutW(dc, x[p.line], y + p.line * lineHeight, ETO_CLIPPED, &clip, p.text.c_str(),
                static_cast<UINT>(p.text.size()), nullptr);
    x[p.line] += p.size.cx;
  }
}

}  // namespace

void drawStyledText(HDC dc, const RECT& rect, const std::wstring& text, const TextStyle& style) {
  if (text.empty() || rect.right <= rect.left) return;
  int oldMode = SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, style.font);
  if (style.markup) {
    drawRuns(dc, rect, parseMarkup(text), style);
  } else {
    SetTextColor(dc, toColorRef(style.color));
    UINT format = style.align | DT_NOPREFIX;
    RECT r = rect;
    if (style.multiline) {
      // DrawText cannot centre a wrapped block vertically: measure it first.
      RECT measure = rect;
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measure, format | DT_WORDBREAK | DT_CALCRECT);
      int h = measure.bottom - measure.top;
      if (style.valign == DT_VCENTER) r.top += (rect.bottom - rect.top - h) / 2;
      else if (style.valign == DT_BOTTOM) r.top = rect.bottom - h;
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_WORDBREAK);
    } else {
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
                format | style.valign | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
  }
  SelectObject(dc, oldFont);
  SetBkMode(dc, oldMode);
}

}  // namespace fw
