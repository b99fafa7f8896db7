// Rich text of labels and buttons with "showhtml": "<u>", "<u #rrggbb>", "</u>", "<c #rrggbb>",
// "</c>"; anything else is literal. Also turns the table's "\r\n" escapes into line breaks. Pure.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace fw {

struct TextRun {
  std::wstring text;
  bool underline = false;
  bool hasColor = false;
  DWORD color = 0;  // 0xAARRGGBB
};

std::vector<TextRun> parseMarkup(const std::wstring& text);
std::wstring plainOfMarkup(const std::wstring& text);  // the text without its tags
std::wstring expandEscapes(const std::wstring& text);   // backslash-r / backslash-n -> CR / LF

}  // namespace fw
