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

// One piece of marked-up text on one line: a whole run (a link phrase, a coloured number) unless the
// run had to wrap, then one word of it.
struct Piece {
  std::wstring text;
  const TextRun* run;
  SIZE size;
  int line;
};

// Breaks the runs into pieces on lines. A run stays one piece, drawn in one call, so that its words
// keep their logical order in either reading direction; only a run that does not fit on a line of
// its own is split into words (with their trailing space), and only when the text may wrap.
std::vector<Piece> breakRuns(HDC dc, const std::vector<TextRun>& runs, const TextStyle& style, int maxWidth,
                             std::vector<int>& lineWidths, int& lineHeight) {
  std::vector<Piece> pieces;
  lineWidths.assign(1, 0);
  lineHeight = 0;
  auto measure = [dc, &lineHeight](const std::wstring& text) {
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (size.cy > lineHeight) lineHeight = size.cy;
    return size;
  };
  auto place = [&](const std::wstring& text, const TextRun& run, SIZE size) {
    if (style.multiline && lineWidths.back() > 0 && lineWidths.back() + size.cx > maxWidth) lineWidths.push_back(0);
    pieces.push_back(Piece{text, &run, size, static_cast<int>(lineWidths.size()) - 1});
    lineWidths.back() += size.cx;
  };
  for (const TextRun& run : runs) {
    SelectObject(dc, run.underline ? style.underlinedFont : style.font);
    size_t start = 0;
    while (start <= run.text.size()) {
      size_t end = run.text.find(L'\n', start);
      const bool newline = end != std::wstring::npos;
      if (!newline) end = run.text.size();
      std::wstring segment;
      for (size_t i = start; i < end; ++i) {
        if (run.text[i] != L'\r') segment += run.text[i];
      }
      if (!segment.empty()) {
        SIZE size = measure(segment);
        if (!style.multiline || size.cx <= maxWidth) {
          place(segment, run, size);
        } else {
          size_t word = 0;
          while (word < segment.size()) {
            size_t next = segment.find(L' ', word);
            next = next == std::wstring::npos ? segment.size() : next + 1;
            std::wstring piece = segment.substr(word, next - word);
            place(piece, run, measure(piece));
            word = next;
          }
        }
      }
      if (!newline) break;
      if (style.multiline) lineWidths.push_back(0);
      start = end + 1;
    }
  }
  return pieces;
}

// Marked-up text: pieces laid out line by line, from the left or, right to left, from the right.
void drawRuns(HDC dc, const RECT& rect, const std::vector<TextRun>& runs, const TextStyle& style) {
  const int maxWidth = rect.right - rect.left;
  std::vector<int> lineWidths;
  int lineHeight = 0;
  const std::vector<Piece> pieces = breakRuns(dc, runs, style, maxWidth, lineWidths, lineHeight);
  int total = lineHeight * static_cast<int>(lineWidths.size());
  int y = rect.top;
  if (style.valign == DT_VCENTER) y = rect.top + (rect.bottom - rect.top - total) / 2;
  else if (style.valign == DT_BOTTOM) y = rect.bottom - total;
  // Where the next piece of each line starts: its left edge, or its right edge right to left.
  std::vector<int> x(lineWidths.size());
  for (size_t i = 0; i < lineWidths.size(); ++i) {
    x[i] = style.align == DT_CENTER ? rect.left + (maxWidth - lineWidths[i]) / 2
         : style.align == DT_RIGHT ? rect.right - lineWidths[i] : rect.left;
    if (style.rightToLeft) x[i] += lineWidths[i];
  }
  const UINT options = ETO_CLIPPED | (style.rightToLeft ? ETO_RTLREADING : 0);
  for (const Piece& p : pieces) {
    SelectObject(dc, p.run->underline ? style.underlinedFont : style.font);
    SetTextColor(dc, toColorRef(p.run->hasColor ? p.run->color : style.color));
    RECT clip = rect;
    int& cursor = x[static_cast<size_t>(p.line)];
    if (style.rightToLeft) cursor -= p.size.cx;
    ExtTextOutW(dc, cursor, y + p.line * lineHeight, options, &clip, p.text.c_str(), static_cast<UINT>(p.text.size()),
                nullptr);
    if (!style.rightToLeft) cursor += p.size.cx;
  }
}

}  // namespace

void drawStyledText(HDC dc, const RECT& rect, const std::wstring& text, const TextStyle& style) {
  if (text.empty() || rect.right <= rect.left) return;
  int oldMode = SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, style.font);
  std::vector<TextRun> runs;
  if (style.markup) runs = parseMarkup(text);
  // Marked-up text without a tag (a message box's text) is plain text: the system wraps it and
  // orders words of both directions within each line.
  const bool plain = !style.markup || (runs.size() == 1 && !runs[0].underline && !runs[0].hasColor);
  if (!plain) {
    drawRuns(dc, rect, runs, style);
  } else if (!style.markup || !runs.empty()) {
    const std::wstring& t = style.markup ? runs[0].text : text;
    SetTextColor(dc, toColorRef(style.color));
    UINT format = style.align | DT_NOPREFIX | (style.rightToLeft ? DT_RTLREADING : 0);
    RECT r = rect;
    if (style.multiline) {
      // DrawText cannot centre a wrapped block vertically: measure it first.
      RECT measure = rect;
      DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &measure, format | DT_WORDBREAK | DT_CALCRECT);
      int h = measure.bottom - measure.top;
      if (style.valign == DT_VCENTER) r.top += (rect.bottom - rect.top - h) / 2;
      else if (style.valign == DT_BOTTOM) r.top = rect.bottom - h;
      DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &r, format | DT_WORDBREAK);
    } else {
      DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &r, format | style.valign | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
  }
  SelectObject(dc, oldFont);
  SetBkMode(dc, oldMode);
}

}  // namespace fw
